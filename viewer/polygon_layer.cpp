/*
 * Places a label point inside each drawable polygon and builds an R-tree over their bounds. With
 * it, the code can find the polygons in a box and the polygon that holds a place. Label placement
 * joins the holes into one keyhole ring so that the label point avoids them. A place lookup
 * narrows the search with the tree, then counts the rings around the place.
 */
#include "viewer/polygon_layer.h"

#include <algorithm>

#include "geometry/box_tree.h"
#include "geometry/label_point.h"

namespace kelvara::viewer {

void place_labels(const PolygonRings& rings, std::size_t count,
                  const std::function<PolygonShape&(std::size_t)>& shape) {
  // Each call handles polygons first, first + step, and so on, and has its own keyhole buffer, so
  // calls running at the same time never share it.
  const auto place = [&rings, count, &shape](std::size_t first, std::size_t step) {
    std::vector<geometry::Point> keyhole;
    for (std::size_t i = first; i < count; i += step) {
      PolygonShape& p = shape(i);
      if (!p.drawable || p.rings == 0) continue;
      std::span<const geometry::Point> ring = rings.ring(p.first_ring);
      if (p.rings > 1) {
        keyhole.assign(ring.begin(), ring.end());
        const geometry::Point start = keyhole.front();
        for (std::size_t r = p.first_ring + 1; r < p.first_ring + p.rings; ++r) {
          const std::span<const geometry::Point> hole = rings.ring(r);
          if (hole.empty()) continue;
          // Out from the exterior's first place, once round the hole, then back to the hole's
          // first place. An exterior of 4 places with one hole of 3 gives 4 + 1 + 3 + 1 = 9
          // places.
          keyhole.push_back(start);
          keyhole.insert(keyhole.end(), hole.begin(), hole.end());
          keyhole.push_back(hole.front());
        }
        ring = keyhole;
      }
      const geometry::Point at = geometry::label_point(ring);
      p.label_at = at;
      // A ring of fewer than three places gets no room, so its label never fits.
      p.label_room = ring.size() < 3 ? 0 : geometry::distance_to_ring(ring, at);
    }
  };
  share_out(count, place);
}

PolygonIndex::PolygonIndex(std::size_t count, const ShapeOf& shape) {
  std::vector<geometry::BoxTree<std::int32_t>::Entry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const PolygonShape& p = shape(i);
    if (p.drawable && p.rings > 0) entries.emplace_back(p.bounds, static_cast<std::int32_t>(i));
  }
  tree_ = std::make_shared<const geometry::BoxTree<std::int32_t>>(entries);
}

std::vector<std::int32_t> PolygonIndex::in(const Bounds& box) const {
  // A default-made index has no tree and finds nothing.
  if (!tree_) return {};
  std::vector<std::int32_t> found = tree_->query(box);
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::size_t> PolygonIndex::at(const PolygonRings& rings, const ShapeOf& shape,
                                            const geometry::Point& place) const {
  std::optional<std::size_t> best;
  double best_area = 0;
  // A box of no size at the place finds every polygon whose bounds contain it.
  for (const std::int32_t i : in(Bounds{place.north, place.east, place.north, place.east})) {
    const auto k = static_cast<std::size_t>(i);
    const PolygonShape& p = shape(k);
    // Inside the exterior and in none of the holes: an odd count of rings around the place. A
    // ring of fewer than three places is a line and holds nothing.
    bool inside = false;
    for (std::size_t r = p.first_ring; r < p.first_ring + p.rings; ++r) {
      const std::span<const geometry::Point> ring = rings.ring(r);
      if (ring.size() >= 3 && inside_ring(ring, place)) inside = !inside;
    }
    if (!inside) continue;
    const double size = p.bounds.width() * p.bounds.height();
    // Strictly smaller only, so on a tie the lowest index found first stays.
    if (!best || size < best_area) {
      best = k;
      best_area = size;
    }
  }
  return best;
}

}  // namespace kelvara::viewer
