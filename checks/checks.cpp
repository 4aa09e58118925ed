/*
 * Runs the geometry checks on one shared detail::Run, which holds the store, the selection,
 * per-parcel shapes, the report, a GEOS context, a plane origin and the work budget. check_parcels
 * marks the selected parcels and sizes the per-parcel tables. It then chooses the origin, places
 * points, builds shapes, checks neighbours and reports undefined points, in that order, before
 * noting a stop and sorting the findings into display order. lot_faults reuses the run for a list
 * of lots: it builds only their shapes and keeps each lot's own errors, adding findings for a
 * stopped run and a near-zero area. The rest turns severities, kinds and orientations into labels
 * and names.
 */
#include "checks/checks.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "checks/internal.h"
#include "checks/lot_faults.h"
#include "core/numeric.h"
#include "core/parcel_list.h"
#include "geometry/point.h"

namespace kelvara::checks {
namespace detail {

// The handler is registered with this object's address, so GEOS messages reach error_ of this
// instance only while it stays where it was built.
Geos::Geos() : handle_(GEOS_init_r()) {
  GEOSContext_setErrorMessageHandler_r(handle_, &Geos::on_error, this);
}

Geos::~Geos() { GEOS_finish_r(handle_); }

// A null message is stored as an empty string.
void Geos::on_error(const char* message, void* self) {
  static_cast<Geos*>(self)->error_ = message != nullptr ? message : "";
}

// Clearing error_ keeps a later failure from reporting stale text; with no message the caller
// still gets "GEOS", so a finding's parenthesis is never empty.
std::string Geos::take_error() {
  std::string e;
  e.swap(error_);
  return e.empty() ? std::string("GEOS") : e;
}

Point survey_point(const SurveyStore& store, std::int32_t point) { return store.point(point); }

bool usable_coordinates(const SurveyStore& store, std::int32_t point) {
  return geometry::usable(survey_point(store, point));
}

// One plus the coordinate count of each non-null input, times weight: inputs of 10 and 5
// coordinates with weight 3 give (1+10+5)*3 = 48. A negative count from GEOS adds nothing.
std::uint64_t Run::work_of(std::initializer_list<const GEOSGeometry*> inputs,
                           std::uint64_t weight) const {
  std::uint64_t count = 1;
  for (const GEOSGeometry* g : inputs) {
    const int n = g != nullptr ? GEOSGetNumCoordinates_r(h(), g) : 0;
    count += n > 0 ? static_cast<std::uint64_t>(n) : 0;
  }
  return count * weight;
}

// Shifts a survey point by the origin so GEOS works on small numbers; locate adds the origin back.
Point Run::plane(std::int32_t point) const {
  const Point p = survey_point(store, point);
  return Point{p.north - origin.north, p.east - origin.east};
}

// Severity follows from the kind: keyhole is a note; repeated, duplicate and gap are warnings;
// every other kind is an error. The returned reference lets callers add points or a location, and
// holds only until the next push into findings.
Finding& Run::add(FindingKind kind, std::vector<std::int32_t> parcels, std::string text) {
  Finding f;
  f.kind = kind;
  switch (kind) {
    case FindingKind::kKeyhole:
      f.severity = Severity::kNote;
      break;
    case FindingKind::kRepeatedPoint:
    case FindingKind::kDuplicatePoint:
    case FindingKind::kGap:
      f.severity = Severity::kWarning;
      break;
    default:
      f.severity = Severity::kError;
      break;
  }
  f.parcels = std::move(parcels);
  f.text = std::move(text);
  report.findings.push_back(std::move(f));
  return report.findings.back();
}

// Turns a plane point back into survey coordinates, X northing and Y easting.
void Run::locate(Finding& f, const Point& at) const {
  f.has_location = true;
  f.x = origin.north + at.north;
  f.y = origin.east + at.east;
}

void Run::geometry_failure(std::vector<std::int32_t> parcels, const std::string& what) {
  add(FindingKind::kGeometryFailure, std::move(parcels),
      what + "を検査できませんでした（" + geos.take_error() + "）");
}

// Prepares a shape's polygon at most once and caches it in the Shape; a shape without a polygon
// gives null.
const GEOSPreparedGeometry* Run::prepared(std::int32_t k) {
  Shape& s = shape(k);
  if (!s.prepared && s.polygon) {
    s.prepared = Prepared(GEOSPrepare_r(h(), s.polygon.get()), PreparedDeleter{h()});
  }
  return s.prepared.get();
}

// The ring is closed by repeating its first vertex, so n vertices become n+1 coordinates; ring
// must not be empty because front() is read. Any GEOS failure yields an empty Geom.
Geom ring_polygon(const Run& run, const std::vector<Vertex>& ring) {
  std::vector<double> xy;
  xy.reserve(ring.size() * 2 + 2);
  const auto add = [&xy](const Point& p) {
    const geometry::FileXY f = geometry::file_xy(p);
    xy.push_back(f.x);
    xy.push_back(f.y);
  };
  for (const Vertex& v : ring) add(v.at);
  add(ring.front().at);
  // The buffer holds interleaved x,y pairs with no Z or M.
  GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(
      run.h(), xy.data(), static_cast<unsigned>(ring.size() + 1), 0, 0);
  if (seq == nullptr) return run.own(nullptr);
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(run.h(), seq);
  if (shell == nullptr) return run.own(nullptr);
  return run.own(GEOSGeom_createPolygon_r(run.h(), shell, nullptr, 0));
}

Geom rectangle(const Run& run, const Box& box) {
  const geometry::FileXY low = geometry::file_xy(Point{box.min_north, box.min_east});
  const geometry::FileXY high = geometry::file_xy(Point{box.max_north, box.max_east});
  return run.own(GEOSGeom_createRectangle_r(run.h(), low.x, low.y, high.x, high.y));
}

Geom point_at(const Run& run, const Point& at) {
  const geometry::FileXY f = geometry::file_xy(at);
  return run.own(GEOSGeom_createPointFromXY_r(run.h(), f.x, f.y));
}

// An empty geometry, or any failed extent read, gives an empty Box; otherwise the box spans the
// two corners converted back from file axes.
Box box_of(const Run& run, const GEOSGeometry* g) {
  Box b;
  geometry::FileXY low;
  geometry::FileXY high;
  if (GEOSisEmpty_r(run.h(), g) == 0 && GEOSGeom_getXMin_r(run.h(), g, &low.x) == 1 &&
      GEOSGeom_getYMin_r(run.h(), g, &low.y) == 1 && GEOSGeom_getXMax_r(run.h(), g, &high.x) == 1 &&
      GEOSGeom_getYMax_r(run.h(), g, &high.y) == 1) {
    b.add(geometry::from_file_xy(low));
    b.add(geometry::from_file_xy(high));
  }
  return b;
}

// The results of the coordinate reads are not checked; on failure f keeps its default values.
Point place_of(const Run& run, const GEOSGeometry* point) {
  geometry::FileXY f;
  GEOSGeomGetX_r(run.h(), point, &f.x);
  GEOSGeomGetY_r(run.h(), point, &f.y);
  return geometry::from_file_xy(f);
}

// Shows at most `shown` numbers joined by 、 and counts the rest: {4, 7, 9, 12} with shown 2 gives
// "4、7 ほか 2 点".
std::string points_text(const std::vector<std::int32_t>& points, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < points.size() && i < shown; ++i) {
    if (i > 0) text += "、";
    text += std::to_string(points[i]);
  }
  if (points.size() > shown) text += " ほか " + std::to_string(points.size() - shown) + " 点";
  return text;
}

std::string area_text(double area) { return fmt_fixed(area, 0, 4) + " ㎡"; }

// One finding per skipped vertex of a selected parcel in range; the point number is attached only
// when it is a whole number, as round_half_even_int must give it back unchanged.
void report_undefined_points(Run& run) {
  const SurveyStore& s = run.store;
  for (const SkippedVertex& skipped : s.skipped_vertices) {
    const std::int32_t k = skipped.parcel;
    if (k < 1 || k > s.parcel_count || !run.is_selected(k)) continue;
    Finding& f = run.add(FindingKind::kUndefinedPoint, {k},
                         "座標のない点 " + plain_number_text(skipped.number) +
                             " を除いて境界を作っています。面積は正しくありません");
    if (const auto n = round_half_even_int(skipped.number); n && *n == skipped.number) {
      f.points.push_back(*n);
    }
    // Placed at the vertex before the gap the point leaves, or at the parcel's first vertex.
    const std::int32_t first = s.parcel_first[SurveyStore::idx(k)];
    const std::int32_t last = s.parcel_last[SurveyStore::idx(k)];
    // With first 10, last 14 and vertex 13 the slot is 12; vertex 10 gives 9, clamped to 10. The
    // max keeps clamp's bounds ordered for a parcel with no vertices, where slot ends above last
    // and no location is set.
    const std::int32_t slot = std::clamp(skipped.vertex - 1, first, std::max(first, last));
    if (slot <= last) {
      const std::int32_t p = s.vertex_pt[SurveyStore::idx(slot)];
      // Without usable coordinates the finding keeps has_location false.
      if (usable_coordinates(s, p)) run.locate(f, run.plane(p));
    }
  }
}

namespace {

// The plane's origin: the first usable boundary coordinate, on whole kilometres.
void choose_origin(Run& run) {
  // Vertex numbering starts at 1 and ends before vertex_next. A north of -12345.6 becomes -12000
  // and an east of 23678 becomes 24000; with no usable point the origin stays as it was.
  const SurveyStore& s = run.store;
  for (std::int32_t v = 1; v < s.vertex_next; ++v) {
    const std::int32_t p = s.vertex_pt[SurveyStore::idx(v)];
    if (p >= 1 && p <= s.max_point_no && usable_coordinates(s, p)) {
      const Point at = survey_point(s, p);
      run.origin = Point{std::round(at.north / 1000) * 1000, std::round(at.east / 1000) * 1000};
      return;
    }
  }
}

// Each finding's parcels go into display order first, since the finding key reads the first of
// them.
void sort_findings(const SurveyStore& s, std::vector<Finding>& findings) {
  const std::vector<std::int32_t> position = display_positions(s);
  const auto pos = [&](std::int32_t k) { return position[SurveyStore::idx(k)]; };
  for (Finding& f : findings) {
    std::sort(f.parcels.begin(), f.parcels.end(),
              [&](std::int32_t a, std::int32_t b) { return pos(a) < pos(b); });
  }
  // Key: first parcel's display position (0 for a finding without parcels), severity (errors
  // first), kind, then location. The stable sort keeps the order of addition for equal keys.
  const auto key = [&](const Finding& f) {
    return std::make_tuple(f.parcels.empty() ? 0 : pos(f.parcels.front()),
                           static_cast<int>(f.severity), static_cast<int>(f.kind), f.x, f.y);
  };
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const Finding& a, const Finding& b) { return key(a) < key(b); });
}

}  // namespace
}  // namespace detail

CheckReport check_parcels(const SurveyStore& store, const CheckOptions& options) {
  detail::Run run(store, options);
  // Tables are indexed by parcel number, so they get parcel_count+1 entries; entry 0 is unused and
  // forced false below.
  const auto parcels = SurveyStore::idx(std::max(store.parcel_count, 0)) + 1;
  run.selected.assign(parcels, !options.parcels.has_value());
  if (options.parcels) {
    // Out-of-range indices are ignored and duplicates only set the same entry again.
    for (const std::int32_t k : *options.parcels) {
      if (k >= 1 && k <= store.parcel_count) run.selected[SurveyStore::idx(k)] = true;
    }
  }
  run.selected[0] = false;
  run.shapes.resize(parcels);
  run.report.orientation.assign(parcels, Orientation::kNone);
  run.report.parcels_checked =
      static_cast<std::int32_t>(std::count(run.selected.begin(), run.selected.end(), true));

  // vertex_next-1 is the number of vertices used; the max keeps an empty store at the base
  // allowance.
  run.budget = options.work_budget.value_or(
      detail::kBaseWork +
      detail::kWorkPerVertex * static_cast<std::uint64_t>(std::max(store.vertex_next - 1, 0)));

  // plane() and locate() read the origin, so it is chosen before any geometry is placed.
  detail::choose_origin(run);
  detail::place_points(run);
  detail::build_shapes(run);
  detail::check_neighbours(run);
  detail::report_undefined_points(run);
  if (run.stopped) {
    run.report.complete = false;
    // The cancel flag is read after the run; if it is set, a stop is reported as cancelled even
    // when the budget also ran out.
    const bool cancelled = options.cancel != nullptr && options.cancel->load();
    std::vector<std::int32_t> at;
    if (run.stopped_at >= 1) at.push_back(run.stopped_at);
    run.add(FindingKind::kGeometryFailure, std::move(at),
            cancelled ? "検査を途中で止めました。ここから先は検査していません"
                      : "形が込み入っていて検査の作業量が上限を超えたため、ここから先は"
                        "検査していません");
  }
  run.report.work = run.spent;
  run.report.budget = run.budget;
  // Sorting comes last so the stop finding takes its place among the others by parcel.
  detail::sort_findings(store, run.report.findings);
  return std::move(run.report);
}

// Only the lots' own shapes are built; neighbours are not compared.
std::vector<Finding> lot_faults(const SurveyStore& store,
                                const std::vector<std::int32_t>& parcels) {
  CheckOptions options;
  options.parcels = parcels;
  detail::Run run(store, options);
  const auto count = SurveyStore::idx(std::max(store.parcel_count, 0)) + 1;
  run.selected.assign(count, false);
  std::vector<std::int32_t> lots;
  // Out-of-range and repeated indices are dropped; the rest keep the caller's order.
  for (const std::int32_t k : parcels) {
    if (k < 1 || k > store.parcel_count || run.selected[SurveyStore::idx(k)]) continue;
    run.selected[SurveyStore::idx(k)] = true;
    lots.push_back(k);
  }
  run.shapes.resize(count);
  run.report.orientation.assign(count, Orientation::kNone);
  run.budget = detail::kBaseWork + detail::kWorkPerVertex * static_cast<std::uint64_t>(
                                                                std::max(store.vertex_next - 1, 0));
  detail::choose_origin(run);
  detail::place_points(run);
  for (const std::int32_t k : lots) detail::build_shape(run, k);
  detail::report_undefined_points(run);

  std::vector<Finding> faults;
  bool unchecked = false;  // from the lot the run stopped at on, the shapes were not checked
  for (const std::int32_t k : lots) {
    // A lot's own faults are errors naming this lot alone.
    const auto own = [&](const Finding& f) {
      return f.severity == Severity::kError && f.parcels.size() == 1 && f.parcels.front() == k;
    };
    bool shape_fault = false;
    for (const Finding& f : run.report.findings) {
      if (!own(f)) continue;
      shape_fault = true;
      faults.push_back(f);
    }
    // The flag stays set, so the lot the run stopped at and every later lot in the list get the
    // unchecked finding.
    unchecked = unchecked || (run.stopped && run.stopped_at == k);
    if (unchecked) {
      shape_fault = true;
      run.add(FindingKind::kGeometryFailure, {k},
              "形が込み入っていて検査の作業量が上限を超えたため、検査できませんでした");
      faults.push_back(run.report.findings.back());
    }
    // A boundary without fault but with next to no area: its 地積 would be 0.00 ㎡.
    const double area = std::fabs(parcel_signed_area(store, k));
    // Only a lot without other fault is measured against kLeastLotArea. This finding keeps the
    // default error severity, has no location and does not enter run.report.
    if (!shape_fault && area < kLeastLotArea) {
      Finding f;
      f.kind = FindingKind::kZeroArea;
      f.parcels = {k};
      f.area = area;
      f.text = "面積が " + fmt_fixed(area, 0, 6) + " ㎡ しかありません（" +
               plain_number_text(kLeastLotArea) + " ㎡ 未満では地積が 0.00 ㎡ になります）";
      faults.push_back(std::move(f));
    }
  }
  return faults;
}

std::string finding_line(const Finding& finding) {
  std::string line = std::string(kind_label(finding.kind)) + ": " + finding.text;
  // The location is appended only when the finding has one.
  if (finding.has_location) {
    line += "（X " + fmt_fixed(finding.x, 0, 3) + ", Y " + fmt_fixed(finding.y, 0, 3) + "）";
  }
  return line;
}

namespace {

// Labels and names, in the order of the enumeration.
constexpr const char* kSeverityLabels[] = {"エラー", "警告", "注意"};
constexpr const char* kSeverityNames[] = {"error", "warning", "note"};

}  // namespace

// Indexes by enumerator value, so the label arrays must follow the order of Severity.
const char* severity_label(Severity severity) {
  return kSeverityLabels[static_cast<std::size_t>(severity)];
}

const char* severity_name(Severity severity) {
  return kSeverityNames[static_cast<std::size_t>(severity)];
}

namespace {

struct KindNames {
  FindingKind kind;
  const char* label;
  const char* name;
};

constexpr KindNames kKindNames[] = {
    {FindingKind::kUndefinedPoint, "座標なしの点", "undefined-point"},
    {FindingKind::kBadCoordinate, "異常な座標", "bad-coordinate"},
    {FindingKind::kTooFewPoints, "点数不足", "too-few-points"},
    {FindingKind::kRepeatedPoint, "点の重複", "repeated-point"},
    {FindingKind::kZeroArea, "面積ゼロ", "zero-area"},
    {FindingKind::kSelfIntersection, "境界の交差", "self-intersection"},
    {FindingKind::kKeyhole, "キーホール", "keyhole"},
    {FindingKind::kDuplicatePoint, "重複点の疑い", "duplicate-point"},
    {FindingKind::kOverlap, "重なり", "overlap"},
    {FindingKind::kGap, "すき間", "gap"},
    {FindingKind::kGeometryFailure, "検査不能", "geometry-failure"},
};

// A kind missing from the table falls back to the last entry, the geometry-failure names.
const KindNames& names_of(FindingKind kind) {
  for (const KindNames& k : kKindNames) {
    if (k.kind == kind) return k;
  }
  return kKindNames[std::size(kKindNames) - 1];
}

}  // namespace

const char* kind_label(FindingKind kind) { return names_of(kind).label; }
const char* kind_name(FindingKind kind) { return names_of(kind).name; }

const char* orientation_label(Orientation sense) {
  switch (sense) {
    case Orientation::kClockwise:
      return "右回り";
    case Orientation::kCounterClockwise:
      return "左回り";
    case Orientation::kNone:
      return "";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace kelvara::checks
