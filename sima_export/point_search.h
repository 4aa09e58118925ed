#pragma once
// The points that the SIMA export and the plot hand on: the boundary points of the selected
// parcels and, within the extraction range, the points around them.
#include <cstdint>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"

namespace kelvara {

// Slots the scan skips at a time while it is still above a point's X window.
inline constexpr std::int32_t kSearchStride = 100;

// Marks every point within `range` metres of a boundary point of a selected parcel (mark 3)
// with 4, as a walk of the X index (largest X first) finds them: from the top, striding over
// kSearchStride slots at a time while still above the point's X window, then slot by slot to
// the first slot below the window. Candidates are loaded points (1) and, unless
// exclude_parcel_points, boundary points of unselected parcels (2). A range not above 0 adds
// nothing. Distances are compared strictly: a point exactly `range` away is not taken. Where
// several X values share one 32-bit index value, the stride and the stop may leave out a point
// that is nearer than the range; the files the export writes depend on exactly these points.
// The search finds each window by bisection and the points near by a grid of cells, with the
// result of the walk.
void find_points_in_range(SurveyStore& store, double range, bool exclude_parcel_points);

// The walk itself, slot by slot: the reference of the search above, and what it falls back on
// for an X index that no load would leave.
void find_points_in_range_by_walk(SurveyStore& store, double range, bool exclude_parcel_points);

// Marks the boundary points afresh (2, then 3 for the selection) and searches with the main
// window's extraction range and exclusion setting.
void mark_export_points(SurveyStore& store, const ListSelection& list,
                        const MainSettings& settings);

// Whether point p goes into the output: a boundary point of a selected parcel or a point found
// near one.
inline bool is_export_point(const SurveyStore& store, std::int32_t p) {
  const std::int32_t state = store.pt_state[SurveyStore::idx(p)];
  return state == kSelectedBoundary || state == kFoundInRange;
}

// The selected parcel rows that show a parcel, top to bottom.
std::vector<std::int32_t> selected_parcel_rows(const SurveyStore& store, const ListSelection& list);

}  // namespace kelvara
