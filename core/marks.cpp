#include "core/marks.h"

#include <algorithm>

namespace kelvara {
namespace {

void mark_parcel(SurveyStore& store, std::int32_t row, std::int32_t mark) {
  const std::int32_t q = parcel_of_row(store, row);
  for (std::int32_t k = store.parcel_first[SurveyStore::idx(q)];
       k <= store.parcel_last[SurveyStore::idx(q)]; ++k) {
    store.pt_state[SurveyStore::idx(store.vertex_pt[SurveyStore::idx(k)])] = mark;
  }
}

}  // namespace

void mark_boundary_points(SurveyStore& store, const ListSelection& list) {
  const std::int32_t parcels = std::min(list.row_count - 1, store.parcel_count);
  for (std::int32_t r = 0; r < parcels; ++r) mark_parcel(store, r, kBoundary);
  for (std::int32_t r = 0; r < parcels; ++r) {
    if (list.is_selected(r)) mark_parcel(store, r, kSelectedBoundary);
  }
}

void release_found_points(SurveyStore& store) {
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) release_found_point(store, p);
}

}  // namespace kelvara
