#pragma once
// Working marks of the range outputs (coordinates in range, SIMA export, plot): which points
// are boundary points of the selected parcels, and which may be added near them.
#include <cstdint>

#include "core/parcel_list.h"
#include "core/survey_store.h"

namespace kelvara {

// Every vertex of every listed parcel becomes 2 (clearing the 3s of an earlier run), then
// every vertex of a selected parcel becomes 3.
void mark_boundary_points(SurveyStore& store, const ListSelection& list);

// Whether point q may be added by a range search: a loaded point (1), or a boundary point of
// an unselected parcel (2) unless those are excluded.
inline bool is_range_candidate(const SurveyStore& store, std::int32_t q,
                               bool exclude_parcel_points) {
  const std::int32_t state = store.pt_state[SurveyStore::idx(q)];
  return state == kLoaded || (state == kBoundary && !exclude_parcel_points);
}

// A point found within the range is marked for the run of one output only: once the output has
// used it, it goes back to an ordinary loaded point.
inline void release_found_point(SurveyStore& store, std::int32_t p) {
  std::int32_t& state = store.pt_state[SurveyStore::idx(p)];
  if (state == kFoundInRange) state = kLoaded;
}

// The same for every point (an output that stops before it has used the points it found).
void release_found_points(SurveyStore& store);

}  // namespace kelvara
