#pragma once
// The search for points within the extraction range of the selected parcels' boundary points,
// the one search of every output that adds points around a selection. Two outputs count a
// point in range differently, and files already made depend on each, so the search has two
// named policies over one X index:
//   kEveryNearPoint: every candidate nearer than the range to a selected boundary point (the
//     coordinates-in-range report and the GIS export);
//   kIndexWalk: the points that a walk of the X index finds, with its stride and its stop,
//     which may pass over a near point where several X share one 32-bit index value (the SIMA
//     file and the plot).
// Both only read the data set: what they find is marked 4 in the run's marks.
#include <cstdint>

#include "core/marks.h"
#include "core/survey_store.h"

namespace kelvara {

enum class RangePolicy { kEveryNearPoint, kIndexWalk };

// Slots the walk of kIndexWalk skips at a time while it is still above a point's X window.
inline constexpr std::int32_t kSearchStride = 100;

// Marks with 4 every range candidate (PointMarks::is_range_candidate) that the policy finds
// within `range` metres of a point marked 3. Distances are compared strictly: a point exactly
// `range` away is not taken. A range not above 0 (or no number) finds nothing. Returns whether
// any point was found. Both search the ordered X index (order_x_index); an index that no load
// would leave (x_index_usable) is searched by the policy's reference below instead, so the
// points found are always those of the reference.
bool find_points_in_range(const SurveyStore& store, PointMarks& marks, RangePolicy policy,
                          double range, bool exclude_parcel_points);

// The reference of kEveryNearPoint: every marked point compared with every candidate.
bool find_points_in_range_by_pairs(const SurveyStore& store, PointMarks& marks, double range,
                                   bool exclude_parcel_points);

// The reference of kIndexWalk: the walk itself, slot by slot from the top of the index for each
// selected point (largest X first), striding over kSearchStride slots at a time while still
// above the point's X window, then slot by slot to the first slot below it.
bool find_points_in_range_by_walk(const SurveyStore& store, PointMarks& marks, double range,
                                  bool exclude_parcel_points);

// Whether slots 1..max_point_no of the X index hold every point with coordinates exactly once
// (a slot of 0 stands for a point number no record defined, and holds the X of slot 0), each
// with its X as a 32-bit float, finite and in descending order. A load always leaves it so;
// anything else (a data set filled by other means) is searched by the references.
bool x_index_usable(const SurveyStore& store);

}  // namespace kelvara
