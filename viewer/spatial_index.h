#pragma once
// A uniform grid over the drawing: which parcels and points lie in a box, without walking all
// of them. Drawing a zoomed-in view of the largest file and finding what a click hit both go
// through it.
#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/drawing_model.h"

namespace kelvara::viewer {

class SpatialIndex {
 public:
  SpatialIndex() = default;
  explicit SpatialIndex(const DrawingModel& model);

  // Indices of the drawable parcels whose bounds meet the box, ascending, each once.
  std::vector<std::int32_t> parcels_in(const Bounds& box) const;
  // Indices of the drawable points inside the box, cell by cell (not in number order).
  std::vector<std::int32_t> points_in(const Bounds& box) const;

  // The parcel whose area holds the place; where parcels overlap, the smallest one.
  std::optional<std::size_t> parcel_at(const MapPoint& at) const;
  // The drawable point nearest to the place within max_distance metres.
  std::optional<std::size_t> nearest_point(const MapPoint& at, double max_distance) const;

 private:
  // Items in cells, stored as one array with an offset a cell (cell c holds
  // items[start[c] .. start[c + 1])).
  struct Grid {
    Bounds box;
    int rows = 0;
    int columns = 0;
    double cell_height = 1;
    double cell_width = 1;
    std::vector<std::size_t> start;
    std::vector<std::int32_t> items;

    void layout(const Bounds& all, std::size_t item_count);
    // The range of cells that a box covers, clamped to the grid; false when it misses it.
    bool cells(const Bounds& b, int& r0, int& r1, int& c0, int& c1) const;
    // The items of the cells that the box covers for which keep(item) holds.
    template <typename Keep>
    std::vector<std::int32_t> items_in(const Bounds& b, Keep&& keep) const;
  };

  const DrawingModel* model_ = nullptr;
  Grid parcels_;
  Grid points_;
};

}  // namespace kelvara::viewer
