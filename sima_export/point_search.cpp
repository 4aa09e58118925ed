/*
 * Gives the SIMA export and the plot one point selection: marks widened by the kIndexWalk search,
 * and the selected rows cut down to those that show a parcel.
 */
#include "sima_export/point_search.h"

#include "core/numeric.h"
#include "core/range_search.h"

namespace kelvara {

PointMarks export_marks(const SurveyStore& store, const ListSelection& list,
                        const MainSettings& settings) {
  PointMarks marks(store, list);
  // The found-or-not result is dropped: with nothing in range, the marks still hold the
  // selection's boundary points.
  find_points_in_range(store, marks, RangePolicy::kIndexWalk, leading_number(settings.range_text),
                       settings.exclude_parcel_points);
  return marks;
}

std::vector<std::int32_t> selected_parcel_rows(const SurveyStore& store,
                                               const ListSelection& list) {
  std::vector<std::int32_t> rows = list.selected_parcel_rows();
  // A row index at or past parcel_count shows no parcel (the total row), so it is removed.
  std::erase_if(rows, [&store](std::int32_t r) { return r >= store.parcel_count; });
  return rows;
}

}  // namespace kelvara
