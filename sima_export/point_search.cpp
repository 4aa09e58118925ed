#include "sima_export/point_search.h"

#include <algorithm>
#include <cmath>

#include "core/marks.h"
#include "core/numeric.h"

namespace kelvara {

void find_points_in_range(SurveyStore& store, double range, bool exclude_parcel_points) {
  if (!(range > 0)) return;
  const std::int32_t slots = store.max_point_no;
  const auto x_of = [&store](std::int32_t point) { return store.pt_x[SurveyStore::idx(point)]; };
  const auto point_at = [&store](std::int32_t slot) {
    return store.xsort_pt[SurveyStore::idx(slot)];
  };

  for (std::int32_t i = 1; i <= slots; ++i) {
    const std::int32_t p = point_at(i);
    if (store.pt_state[SurveyStore::idx(p)] != kSelectedBoundary) continue;
    const double px = x_of(p);
    const double py = store.pt_y[SurveyStore::idx(p)];
    // The index runs from the largest X down: the scan stops at the first point below p's
    // window. From the top it first strides over the points far above the window; the stride
    // lands on the last probed slot still above it, and the scan goes on slot by slot.
    for (std::int32_t j = 1; j <= slots; ++j) {
      std::int32_t q = point_at(j);
      if (px - x_of(q) > range) break;
      if (j == 1 && std::fabs(px - x_of(q)) > range) {
        std::int32_t k = j + kSearchStride;
        while (k <= slots && px - x_of(point_at(k)) <= -range) k += kSearchStride;
        j = std::max(k - kSearchStride, 1);
        q = point_at(j);
      }
      if (!is_range_candidate(store, q, exclude_parcel_points)) continue;
      const double dx = px - x_of(q);
      const double dy = py - store.pt_y[SurveyStore::idx(q)];
      if (std::sqrt(dx * dx + dy * dy) < range) store.pt_state[SurveyStore::idx(q)] = kFoundInRange;
    }
  }
}

void mark_export_points(SurveyStore& store, const ListSelection& list,
                        const MainSettings& settings) {
  mark_boundary_points(store, list);
  find_points_in_range(store, leading_number(settings.range_text), settings.exclude_parcel_points);
}

std::vector<std::int32_t> selected_parcel_rows(const SurveyStore& store,
                                               const ListSelection& list) {
  std::vector<std::int32_t> rows = list.selected_parcel_rows();
  std::erase_if(rows, [&store](std::int32_t r) { return r >= store.parcel_count; });
  return rows;
}

}  // namespace kelvara
