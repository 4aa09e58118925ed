#pragma once
// One kind of layer for whatever the viewer shows as areas: the survey's parcels, the registry
// map's parcels (筆) and any overlay after them. A polygon is one or more rings of places, the
// exterior first and then its holes, all kept in one flat array so that drawing walks memory in
// order. Each polygon has its bounds, a point inside it where its label goes with the room
// around that point, and whether it can be drawn at all. The label points, the lookup of what
// lies in a box and of which polygon holds a place are made here once for every layer, so that
// a layer differs from another only in what it tells about its polygons.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "viewer/geometry.h"

namespace kelvara::geometry {
template <typename Id>
class BoxTree;
}  // namespace kelvara::geometry

namespace kelvara::viewer {

// The geometry of one polygon of a layer; a layer's own record of a polygon (a parcel with its
// lot, area and points) is made from it.
struct PolygonShape {
  std::size_t first_ring = 0;  // into the layer's rings: the exterior, then the holes
  std::size_t rings = 0;
  Bounds bounds;
  geometry::Point label_at;  // a point inside the polygon for its label
  double label_room = 0;     // metres from label_at to the nearest edge: how much text fits there
  bool drawable = false;     // it has places to draw, all of them usable
  bool operator==(const PolygonShape&) const = default;
};

// Every ring of a layer: ring r is ring_xy[ring_start[r] .. ring_start[r + 1]).
struct PolygonRings {
  std::vector<geometry::Point> ring_xy;
  std::vector<std::size_t> ring_start{0};

  std::span<const geometry::Point> ring(std::size_t r) const {
    return {ring_xy.data() + ring_start[r], ring_start[r + 1] - ring_start[r]};
  }
  // Ends the ring whose places were added to ring_xy since the last one ended.
  void end_ring() { ring_start.push_back(ring_xy.size()); }
};

// A layer of polygons: the rings and one record a polygon, of PolygonShape or a type made from
// it.
template <class Shape>
struct PolygonLayer : PolygonRings {
  std::vector<Shape> parcels;
};

// How the functions below see a layer's polygons, whatever record it keeps of them.
using ShapeOf = std::function<const PolygonShape&(std::size_t)>;

// Places the label point (and its room) of every drawable polygon, shared out over the
// processor's cores. The holes are joined to the exterior by an edge walked out and back (a
// keyhole), so that a label goes where the polygon is and never into a courtyard.
void place_labels(const PolygonRings& rings, std::size_t count,
                  const std::function<PolygonShape&(std::size_t)>& shape);
template <class Shape>
void place_labels(PolygonLayer<Shape>& layer) {
  place_labels(layer, layer.parcels.size(),
               [&layer](std::size_t i) -> PolygonShape& { return layer.parcels[i]; });
}

// Which drawable polygons of a layer lie in a box and which holds a place, without walking all
// of them: an R-tree of the geometry core over their bounds. It holds no reference to the
// layer, which may move; the layer it was made from is handed to each lookup of a place.
class PolygonIndex {
 public:
  PolygonIndex() = default;
  PolygonIndex(std::size_t count, const ShapeOf& shape);
  template <class Shape>
  explicit PolygonIndex(const PolygonLayer<Shape>& layer)
      : PolygonIndex(layer.parcels.size(),
                     [&layer](std::size_t i) -> const PolygonShape& { return layer.parcels[i]; }) {}

  // Indices of the drawable polygons whose bounds meet the box, ascending, each once.
  std::vector<std::int32_t> in(const Bounds& box) const;

  // The polygon whose area (the exterior less its holes) holds the place; where several do, the
  // one with the smallest bounds.
  std::optional<std::size_t> at(const PolygonRings& rings, const ShapeOf& shape,
                                const geometry::Point& place) const;
  template <class Shape>
  std::optional<std::size_t> at(const PolygonLayer<Shape>& layer,
                                const geometry::Point& place) const {
    return at(
        layer, [&layer](std::size_t i) -> const PolygonShape& { return layer.parcels[i]; }, place);
  }

 private:
  std::shared_ptr<const geometry::BoxTree<std::int32_t>> tree_;
};

}  // namespace kelvara::viewer
