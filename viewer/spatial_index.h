#pragma once
// Which parcels and points lie in a box, without walking all of them: the survey layer's polygon
// index over the drawable parcels' bounds and an R-tree of the geometry core over the drawable
// points. Drawing a zoomed-in
// view of the largest file and finding what a click hit both go through it; unlike a grid laid
// over the whole extent, one point far away (a damaged record) does not thin it out.
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/box_tree.h"
#include "viewer/drawing_model.h"
#include "viewer/polygon_layer.h"

namespace kelvara::viewer {

class SpatialIndex {
 public:
  SpatialIndex() = default;
  explicit SpatialIndex(const DrawingModel& model);

  // Indices of the drawable parcels whose bounds meet the box, ascending, each once.
  std::vector<std::int32_t> parcels_in(const Bounds& box) const;
  // Indices of the drawable points inside the box (not in number order).
  std::vector<std::int32_t> points_in(const Bounds& box) const;

  // The parcel whose area holds the place; where parcels overlap, the smallest one.
  std::optional<std::size_t> parcel_at(const geometry::Point& at) const;
  // The drawable point nearest to the place within max_distance metres.
  std::optional<std::size_t> nearest_point(const geometry::Point& at, double max_distance) const;

 private:
  const DrawingModel* model_ = nullptr;
  PolygonIndex parcels_;
  geometry::BoxTree<std::int32_t> points_;
};

}  // namespace kelvara::viewer
