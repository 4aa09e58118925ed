/*
 * Builds a run's marks from a copy of the data set's own: each listed parcel's vertices become
 * boundary points, then the vertices of selected parcels become selected boundary points.
 */
#include "core/marks.h"

#include <algorithm>

namespace kelvara {

PointMarks::PointMarks(const SurveyStore& store, const ListSelection& list)
    : state_(store.pt_state) {
  const auto mark_parcel = [&](std::int32_t row, PointState mark) {
    const std::int32_t q = parcel_of_row(store, row);
    for (std::int32_t k = store.parcel_first[SurveyStore::idx(q)];
         k <= store.parcel_last[SurveyStore::idx(q)]; ++k) {
      set(store.vertex_pt[SurveyStore::idx(k)], mark);
    }
  };
  const std::int32_t parcels = std::min(list.row_count - 1, store.parcel_count);
  for (std::int32_t r = 0; r < parcels; ++r) mark_parcel(r, kBoundary);
  // This is a separate pass so that a vertex shared with a later, unselected parcel keeps the
  // selected mark.
  for (std::int32_t r = 0; r < parcels; ++r) {
    if (list.is_selected(r)) mark_parcel(r, kSelectedBoundary);
  }
}

}  // namespace kelvara
