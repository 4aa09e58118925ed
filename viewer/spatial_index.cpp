/*
 * Builds the point tree once from the model's drawable points and answers box, hit and
 * nearest-point queries; parcels go through PolygonIndex. In a default-constructed index model_ is
 * null, so points_in, parcel_at and nearest_point return nothing.
 */
#include "viewer/spatial_index.h"

#include <algorithm>

namespace kelvara::viewer {
SpatialIndex::SpatialIndex(const DrawingModel& model) : model_(&model), parcels_(model) {
  std::vector<geometry::BoxTree<std::int32_t>::Entry> entries;
  entries.reserve(model.points.size());
  for (std::size_t i = 0; i < model.points.size(); ++i) {
    const PointMark& p = model.points[i];
    if (p.drawable) {
      // Each drawable point goes in as a zero-size box at its place, tagged with its index in
      // model.points, so points that are not drawable never come back from a query.
      entries.emplace_back(geometry::Box::around(p.at, 0), static_cast<std::int32_t>(i));
    }
  }
  points_ = geometry::BoxTree<std::int32_t>(entries);
}

std::vector<std::int32_t> SpatialIndex::parcels_in(const Bounds& box) const {
  return parcels_.in(box);
}

std::vector<std::int32_t> SpatialIndex::points_in(const Bounds& box) const {
  if (model_ == nullptr) return {};
  return points_.query(box);
}

std::optional<std::size_t> SpatialIndex::parcel_at(const geometry::Point& at) const {
  if (model_ == nullptr) return std::nullopt;
  return parcels_.at(*model_, at);
}

std::optional<std::size_t> SpatialIndex::nearest_point(const geometry::Point& at,
                                                       double max_distance) const {
  std::optional<std::size_t> best;
  // Because best_distance starts at max_distance, a point at exactly max_distance still wins
  // through the equality branch. For example, with max 5 and one point 5 away, d == best_distance
  // and best is empty, so it is chosen.
  double best_distance = max_distance;
  // The square, 2 × max_distance on a side, is only a coarse filter; the distance test drops the
  // points in its corners.
  const Bounds box{at.north - max_distance, at.east - max_distance, at.north + max_distance,
                   at.east + max_distance};
  for (const std::int32_t i : points_in(box)) {
    const auto k = static_cast<std::size_t>(i);
    const double d = distance(at, model_->points[k].at);
    // Of points at one distance (two numbers at one place) the later one, as always.
    if (d < best_distance || (d == best_distance && (!best || k > *best))) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace kelvara::viewer
