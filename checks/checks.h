#pragma once
// Geometry checks of the loaded parcels, before a boundary goes on a filed sheet: each parcel's
// boundary on its own (too few points, a point repeated, no area, a boundary that crosses or
// touches itself, a keyhole to a hole) and each parcel against its neighbours (the same place
// under two point numbers, an overlap, a sliver of land left between two parcels). The
// geometry is computed by GEOS; the boundary's orientation is reported with every parcel.
//
// Locations are survey coordinates as the SIMA file holds them: X northing, Y easting.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/survey_store.h"

namespace kelvara::checks {

enum class Severity { kError, kWarning, kNote };

enum class FindingKind {
  kUndefinedPoint,    // a boundary record named a point without coordinates; the load left it out
  kBadCoordinate,     // a vertex whose coordinate is not a number or lies off any map
  kTooFewPoints,      // fewer than 3 distinct boundary points
  kRepeatedPoint,     // the same point number twice in a row
  kZeroArea,          // the coordinate-method area is zero
  kSelfIntersection,  // the boundary crosses, touches or doubles back on itself
  kKeyhole,           // an edge walked out and back that joins a hole to the outer boundary
  kDuplicatePoint,    // two point numbers at the same place (within 1 mm)
  kOverlap,           // two parcels share area
  kGap,               // a sliver of land between two neighbouring parcels
  kGeometryFailure,   // the geometry library failed on this parcel: it is not checked
};

struct Finding {
  FindingKind kind = FindingKind::kGeometryFailure;
  Severity severity = Severity::kError;
  std::vector<std::int32_t> parcels;  // parcel indices (file order), in display order
  std::vector<std::int32_t> points;   // point numbers involved
  bool has_location = false;          // false only when the parcel has no usable vertex
  double x = 0;                       // X of the location (northing)
  double y = 0;                       // Y of the location (easting)
  double area = 0;                    // overlap or gap in square metres; 0 for other kinds
  std::string text;                   // what was found, in Japanese, for a list or a table
};

enum class Orientation { kNone, kClockwise, kCounterClockwise };

struct CheckOptions {
  // Parcel indices to check; every parcel when not given. Neighbours outside the selection are
  // still looked at: an overlap or gap is reported when one of its two parcels is selected.
  std::optional<std::vector<std::int32_t>> parcels;
  double min_overlap_area = 0.01;      // m²: smaller overlaps are rounding, not a finding
  double max_gap_width = 0.10;         // m: a wider space between parcels is not a sliver
  double min_gap_area = 0.01;          // m²
  double same_point_distance = 0.001;  // m: two point numbers this close are one place
  // Pairs of parcels looked at, at most (a hundredth of them measured); beyond, the checks
  // between parcels stop with a finding. A district has a few pairs a parcel.
  std::size_t most_pairs = 1'000'000;
  // The work a run may do, in units of about a vertex handled by a geometry operation (an
  // overlay or a buffer weighs more than a comparison of two edges). Without a value it grows
  // with the data: a fixed allowance and a share per boundary vertex, far beyond what a
  // district needs, so only shapes that make the geometry explode reach it. Beyond it the
  // checks stop with a 検査不能 finding on the parcel they were at.
  std::optional<std::uint64_t> work_budget;
  // Set by the caller (from any thread) to stop the run early, as when the window that asked
  // for it closes: the run ends soon after with what it found so far and a 検査不能 finding.
  const std::atomic<bool>* cancel = nullptr;
};

struct CheckReport {
  std::vector<Finding> findings;  // in the parcel list's order, errors of a parcel first
  // Per parcel index (entry 0 unused): the boundary's sense as walked, seen on the map with
  // north up; kNone for a parcel not checked, without area or without usable coordinates.
  std::vector<Orientation> orientation;
  std::int32_t parcels_checked = 0;
  bool complete = true;      // false when the work budget or the caller stopped the run
  std::uint64_t work = 0;    // units of work spent
  std::uint64_t budget = 0;  // and the run's budget
};

// Checks the selected parcels (every parcel by default) of the loaded data set.
CheckReport check_parcels(const SurveyStore& store, const CheckOptions& options = {});

// Japanese labels for tables and lists, and short ASCII names for scripts.
const char* severity_label(Severity severity);     // エラー, 警告, 注意
const char* severity_name(Severity severity);      // error, warning, note
const char* kind_label(FindingKind kind);          // 交差, 重なり, ...
const char* kind_name(FindingKind kind);           // crossing, overlap, ...
const char* orientation_label(Orientation sense);  // 右回り, 左回り, or empty

}  // namespace kelvara::checks
