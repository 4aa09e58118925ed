#include "viewer/spatial_index.h"

#include <algorithm>
#include <cmath>

namespace kelvara::viewer {
namespace {

constexpr double kItemsPerCell = 4;
constexpr int kMaxSide = 2048;  // cells along one side of the grid, at most

template <typename Each>
void fill(std::vector<std::size_t>& start, std::vector<std::int32_t>& items, std::size_t cells,
          Each&& each_item_cells) {
  // Two passes: count the items of every cell, then place them.
  std::vector<std::size_t> count(cells + 1, 0);
  each_item_cells([&](std::size_t cell, std::int32_t) { ++count[cell + 1]; });
  for (std::size_t c = 0; c < cells; ++c) count[c + 1] += count[c];
  start = count;
  items.assign(count[cells], 0);
  each_item_cells([&](std::size_t cell, std::int32_t item) { items[count[cell]++] = item; });
}

}  // namespace

void SpatialIndex::Grid::layout(const Bounds& all, std::size_t item_count) {
  box = all;
  const double h = std::max(all.height(), 1e-9);
  const double w = std::max(all.width(), 1e-9);
  const double cells = std::max(1.0, static_cast<double>(item_count) / kItemsPerCell);
  const double side = std::sqrt(h * w / cells);
  rows = std::clamp(static_cast<int>(std::ceil(h / side)), 1, kMaxSide);
  columns = std::clamp(static_cast<int>(std::ceil(w / side)), 1, kMaxSide);
  cell_height = h / rows;
  cell_width = w / columns;
}

bool SpatialIndex::Grid::cells(const Bounds& b, int& r0, int& r1, int& c0, int& c1) const {
  if (rows == 0 || !box.intersects(b)) return false;
  const auto row = [&](double x) {
    return std::clamp(static_cast<int>(std::floor((x - box.min_x) / cell_height)), 0, rows - 1);
  };
  const auto column = [&](double y) {
    return std::clamp(static_cast<int>(std::floor((y - box.min_y) / cell_width)), 0, columns - 1);
  };
  r0 = row(std::max(b.min_x, box.min_x));
  r1 = row(std::min(b.max_x, box.max_x));
  c0 = column(std::max(b.min_y, box.min_y));
  c1 = column(std::min(b.max_y, box.max_y));
  return true;
}

SpatialIndex::SpatialIndex(const DrawingModel& model) : model_(&model) {
  std::size_t parcel_count = 0;
  for (const ParcelShape& p : model.parcels) parcel_count += p.drawable ? 1 : 0;
  parcels_.layout(model.bounds, parcel_count);
  const auto cells = static_cast<std::size_t>(parcels_.rows * parcels_.columns);
  fill(parcels_.start, parcels_.items, cells, [&](auto&& put) {
    for (std::size_t i = 0; i < model.parcels.size(); ++i) {
      const ParcelShape& p = model.parcels[i];
      int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
      if (!p.drawable || !parcels_.cells(p.bounds, r0, r1, c0, c1)) continue;
      for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
          put(static_cast<std::size_t>(r * parcels_.columns + c), static_cast<std::int32_t>(i));
        }
      }
    }
  });

  points_.layout(model.bounds, model.points.size());
  const auto point_cells = static_cast<std::size_t>(points_.rows * points_.columns);
  fill(points_.start, points_.items, point_cells, [&](auto&& put) {
    for (std::size_t i = 0; i < model.points.size(); ++i) {
      const PointMark& p = model.points[i];
      int r = 0, r1 = 0, c = 0, c1 = 0;
      if (!p.drawable || !points_.cells(Bounds{p.at.x, p.at.y, p.at.x, p.at.y}, r, r1, c, c1)) {
        continue;
      }
      put(static_cast<std::size_t>(r * points_.columns + c), static_cast<std::int32_t>(i));
    }
  });
}

template <typename Keep>
std::vector<std::int32_t> SpatialIndex::Grid::items_in(const Bounds& b, Keep&& keep) const {
  std::vector<std::int32_t> found;
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  if (!cells(b, r0, r1, c0, c1)) return found;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const auto cell = static_cast<std::size_t>(r * columns + c);
      for (std::size_t k = start[cell]; k < start[cell + 1]; ++k) {
        if (keep(static_cast<std::size_t>(items[k]))) found.push_back(items[k]);
      }
    }
  }
  return found;
}

std::vector<std::int32_t> SpatialIndex::parcels_in(const Bounds& box) const {
  if (model_ == nullptr) return {};
  std::vector<std::int32_t> found = parcels_.items_in(
      box, [&](std::size_t i) { return model_->parcels[i].bounds.intersects(box); });
  // A parcel over several cells was met in each of them.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::vector<std::int32_t> SpatialIndex::points_in(const Bounds& box) const {
  if (model_ == nullptr) return {};
  return points_.items_in(box, [&](std::size_t i) { return box.contains(model_->points[i].at); });
}

std::optional<std::size_t> SpatialIndex::parcel_at(const MapPoint& at) const {
  std::optional<std::size_t> best;
  double best_area = 0;
  for (const std::int32_t i : parcels_in(Bounds{at.x, at.y, at.x, at.y})) {
    const auto k = static_cast<std::size_t>(i);
    const std::span<const MapPoint> ring = model_->ring_of(k);
    if (ring.size() < 3 || !inside_ring(ring, at)) continue;
    const Bounds& b = model_->parcels[k].bounds;
    const double size = b.width() * b.height();
    if (!best || size < best_area) {
      best = k;
      best_area = size;
    }
  }
  return best;
}

std::optional<std::size_t> SpatialIndex::nearest_point(const MapPoint& at,
                                                       double max_distance) const {
  std::optional<std::size_t> best;
  double best_distance = max_distance;
  const Bounds box{at.x - max_distance, at.y - max_distance, at.x + max_distance,
                   at.y + max_distance};
  for (const std::int32_t i : points_in(box)) {
    const auto k = static_cast<std::size_t>(i);
    const double d = distance(at, model_->points[k].at);
    if (d <= best_distance) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace kelvara::viewer
