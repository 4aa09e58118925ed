#pragma once
// What keeps a lot off a filed sheet and out of a division: the errors of its own boundary
// that the geometry checks find (a corner the file names without coordinates, a coordinate that
// is no place, fewer than three corners, a boundary that crosses, touches or doubles back on
// itself, one that lies on a line), and an area so small that its 地積 would be 0.00 ㎡. Only
// the lots' own boundaries are checked, not their neighbours', so it costs little beside the
// drawing or the division it guards.
#include <cstdint>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "core/survey_store.h"

namespace kelvara::checks {

// An area under this (m²) gives a 地積 of 0.00 ㎡ whatever the land category.
inline constexpr double kLeastLotArea = 0.01;

// The faults of the parcels (indices in file order), each finding naming its parcel, in the
// order the parcels are given; none when every boundary may be drawn or divided.
std::vector<Finding> lot_faults(const SurveyStore& store, const std::vector<std::int32_t>& parcels);

// A finding in one line for a message or a sheet: its kind, what was found and where
// (「境界の交差: 境界の辺 1-2 と 3-4 が交差しています（X 100.000, Y 200.000）」).
std::string finding_line(const Finding& finding);

}  // namespace kelvara::checks
