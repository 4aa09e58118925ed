#include "checks/checks.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "checks/lot_faults.h"
#include "core/numeric.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using checks::check_parcels;
using checks::CheckReport;
using checks::Finding;
using checks::FindingKind;
using checks::Orientation;
using checks::Severity;

// A SIMA file from points (number, X, Y as written) and parcels (name, boundary point numbers).
struct Pt {
  int n;
  std::string x;
  std::string y;
};
struct Lot {
  std::string name;
  std::vector<int> boundary;
};

std::vector<std::string> sima(const std::vector<Pt>& points, const std::vector<Lot>& lots) {
  std::vector<std::string> lines = {"G00,01,checks,", "A00,"};
  for (const Pt& p : points) {
    lines.push_back("A01," + std::to_string(p.n) + ",K" + std::to_string(p.n) + "," + p.x + "," +
                    p.y + ",");
  }
  lines.push_back("A99,");
  int regno = 1;
  for (const Lot& lot : lots) {
    lines.push_back("D00," + std::to_string(regno++) + "," + lot.name + ",1,");
    for (const int n : lot.boundary) {
      lines.push_back("B01," + std::to_string(n) + ",K" + std::to_string(n) + ",");
    }
    lines.push_back("D99,");
  }
  return lines;
}

// The nine points of a 20 m square cut into four 10 m squares: point 1 + 3r + c stands at
// X = 10r (north), Y = 10c (east).
std::vector<Pt> grid() {
  std::vector<Pt> points;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      points.push_back({1 + 3 * r + c, std::to_string(10 * r), std::to_string(10 * c)});
  }
  return points;
}

std::vector<Pt> with(std::vector<Pt> points, const std::vector<Pt>& more) {
  points.insert(points.end(), more.begin(), more.end());
  return points;
}

struct Checked {
  std::unique_ptr<testing::Loaded> loaded;
  CheckReport report;

  std::string label(std::int32_t k) const {
    return std::string(trim_blanks(loaded->store->parcel_label[SurveyStore::idx(k)]));
  }
  std::vector<std::string> labels(const Finding& f) const {
    std::vector<std::string> out;
    for (const std::int32_t k : f.parcels) out.push_back(label(k));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string listing() const {
    std::ostringstream out;
    for (const Finding& f : report.findings) {
      out << checks::kind_name(f.kind) << " [";
      for (const auto& l : labels(f)) out << l << " ";
      out << "] X=" << f.x << " Y=" << f.y << " " << f.text << "\n";
    }
    return out.str();
  }
};

Checked check(const std::vector<std::string>& lines, checks::CheckOptions options = {}) {
  Checked c{testing::load_lines(lines), {}};
  c.report = check_parcels(*c.loaded->store, options);
  return c;
}

std::set<int> as_set(const std::vector<std::int32_t>& v) {
  return std::set<int>(v.begin(), v.end());
}

// One fixture a finding kind: the file, then what its single finding must be. The location is
// checked to the millimetre, or (for a point inside an overlap or a gap) to lie within bounds.
struct Bounds {
  double x_min, x_max, y_min, y_max;
};
Bounds at(double x, double y) { return Bounds{x, x, y, y}; }

struct Expected {
  FindingKind kind;
  Severity severity;
  std::vector<std::string> parcels;
  std::set<int> points;
  std::optional<Bounds> place;
  double area;  // overlap or gap, computed by hand; 0 for other kinds
};

struct KindCase {
  const char* what;
  std::vector<std::string> lines;
  Expected expect;
};

constexpr Severity kError = Severity::kError;
constexpr Severity kWarning = Severity::kWarning;

std::vector<KindCase> kind_cases() {
  using K = FindingKind;
  const std::vector<Pt> g = grid();
  // A 30 m square (21-24) round a 10 m square hole (31-34), for keyholes and containment.
  const std::vector<Pt> ring = {{21, "0", "0"},   {22, "0", "30"},  {23, "30", "30"},
                                {24, "30", "0"},  {31, "10", "10"}, {32, "20", "10"},
                                {33, "20", "20"}, {34, "10", "20"}};
  auto undefined = sima(g, {{"1", {1, 2, 5, 4}}});
  undefined.insert(undefined.end() - 3, "B01,77,K77,");  // after point 2
  return {
      {"a parcel of two points",
       sima(g, {{"1", {1, 2}}}),
       {K::kTooFewPoints, kError, {"1"}, {1, 2}, at(0, 0), 0}},
      {"a parcel without boundary records",
       sima(g, {{"1", {}}}),
       {K::kTooFewPoints, kError, {"1"}, {}, std::nullopt, 0}},
      {"a point twice in a row",
       sima(g, {{"1", {1, 2, 2, 5, 4}}}),
       {K::kRepeatedPoint, kWarning, {"1"}, {2}, at(0, 10), 0}},
      {"the first point again at the end",
       sima(g, {{"1", {1, 2, 5, 4, 1}}}),
       {K::kRepeatedPoint, kWarning, {"1"}, {1}, at(0, 0), 0}},
      {"points on one line",
       sima(g, {{"1", {1, 2, 3}}}),
       {K::kZeroArea, kError, {"1"}, {1, 2, 3}, at(0, 10), 0}},
      // Edges 2-3 and 4-1 cross at X 5, Y 5: lobes of 25 and 45 m² walked in opposite senses.
      {"a boundary that crosses itself",
       sima({{1, "0", "0"}, {2, "0", "10"}, {3, "10", "0"}, {4, "14", "14"}},
            {{"1", {1, 2, 3, 4}}}),
       {K::kSelfIntersection, kError, {"1"}, {1, 2, 3, 4}, at(5, 5), 0}},
      // Two triangles meeting at point 5, walked in the same sense: a touch, not a keyhole.
      {"a boundary through one point twice",
       sima(g, {{"1", {1, 2, 5, 6, 9, 5}}}),
       {K::kSelfIntersection, kError, {"1"}, {5}, at(10, 10), 0}},
      {"a walk out to a dead end and back",
       sima(g, {{"1", {1, 2, 3, 2, 5, 4}}}),
       {K::kSelfIntersection, kError, {"1"}, {2, 3}, at(0, 20), 0}},
      // Out along 21-31, round the hole the other way, back along 31-21: 900 - 100 m².
      {"a keyhole to a hole",
       sima(ring, {{"1", {21, 31, 32, 33, 34, 31, 21, 22, 23, 24}}}),
       {K::kKeyhole, Severity::kNote, {"1"}, {21, 31}, at(5, 5), 0}},
      // The same walk with the hole walked the same way round as the outer boundary.
      {"a keyhole to a ring that is no hole",
       sima(ring, {{"1", {21, 31, 34, 33, 32, 31, 21, 22, 23, 24}}}),
       {K::kSelfIntersection, kError, {"1"}, {21, 31}, at(5, 5), 0}},
      // Point 15 stands 1 mm from point 5; the right-hand square uses it.
      {"two numbers for one corner",
       sima(with(g, {{15, "10.001", "10"}}), {{"1", {1, 2, 5, 4}}, {"2", {2, 3, 6, 15}}}),
       {K::kDuplicatePoint, kWarning, {"1", "2"}, {5, 15}, at(10, 10), 0}},
      {"two numbers for one corner of one parcel",
       sima(with(g, {{12, "0", "10"}}), {{"1", {1, 2, 12, 5, 4}}}),
       {K::kDuplicatePoint, kWarning, {"1"}, {2, 12}, at(0, 10), 0}},
      // The second square is moved 0.5 m west over the first: 10 m x 0.5 m.
      {"two parcels that overlap",
       sima(with(g, {{12, "0", "9.5"}, {13, "0", "19.5"}, {15, "10", "9.5"}, {16, "10", "19.5"}}),
            {{"1", {1, 2, 5, 4}}, {"2", {12, 13, 16, 15}}}),
       {K::kOverlap, kError, {"1", "2"}, {2, 5, 12, 15}, Bounds{0, 10, 9.5, 10}, 5.0}},
      {"a parcel inside another",
       sima(ring, {{"1", {21, 22, 23, 24}}, {"2", {31, 32, 33, 34}}}),
       {K::kOverlap, kError, {"1", "2"}, {31, 32, 33, 34}, Bounds{10, 20, 10, 20}, 100.0}},
      {"the same parcel twice",
       sima(g, {{"1", {1, 2, 5, 4}}, {"1-2", {2, 5, 4, 1}}}),
       {K::kOverlap, kError, {"1", "1-2"}, {1, 2, 4, 5}, Bounds{0, 10, 0, 10}, 100.0}},
      // The second square starts 2 cm east of the first: 10 m x 0.02 m between them.
      {"a strip left between two parcels",
       sima(with(g, {{12, "0", "10.02"}, {15, "10", "10.02"}}),
            {{"1", {1, 2, 5, 4}}, {"2", {12, 3, 6, 15}}}),
       {K::kGap, kWarning, {"1", "2"}, {2, 5, 12, 15}, Bounds{0, 10, 10, 10.02}, 0.2}},
      // The second square bends its shared side 3 cm east at X 5: a triangle of 10 x 0.03 / 2.
      {"a sliver where one side bends",
       sima(with(g, {{14, "5", "10.03"}}), {{"1", {1, 2, 5, 4}}, {"2", {2, 3, 6, 5, 14}}}),
       {K::kGap, kWarning, {"1", "2"}, {2, 5, 14}, Bounds{0, 10, 10, 10.03}, 0.15}},
      {"a boundary point without coordinates",
       undefined,
       {K::kUndefinedPoint, kError, {"1"}, {77}, at(0, 10), 0}},
      // (A number beyond what the tables hold, 1e400, is not loaded at all: an undefined point.)
      {"a coordinate beyond any map",
       sima(with(g, {{10, "1e20", "5"}}), {{"1", {1, 2, 10}}}),
       {K::kBadCoordinate, kError, {"1"}, {10}, at(0, 0), 0}},
  };
}

TEST(Checks, EachKindIsFoundWithItsParcelsPointsAndPlace) {
  for (const KindCase& c : kind_cases()) {
    SCOPED_TRACE(c.what);
    const Expected& e = c.expect;
    const Checked r = check(c.lines);
    ASSERT_EQ(r.report.findings.size(), 1u) << r.listing();
    const Finding& f = r.report.findings.front();
    EXPECT_EQ(f.kind, e.kind) << r.listing();
    EXPECT_EQ(f.severity, e.severity);
    EXPECT_EQ(r.labels(f), e.parcels);
    EXPECT_EQ(as_set(f.points), e.points);
    EXPECT_FALSE(f.text.empty());
    ASSERT_EQ(f.has_location, e.place.has_value());
    if (e.place) {
      EXPECT_GE(f.x, e.place->x_min - 5e-4) << f.x;
      EXPECT_LE(f.x, e.place->x_max + 5e-4) << f.x;
      EXPECT_GE(f.y, e.place->y_min - 5e-4) << f.y;
      EXPECT_LE(f.y, e.place->y_max + 5e-4) << f.y;
    }
    EXPECT_NEAR(f.area, e.area, 1e-6);
  }
}

TEST(Checks, ACleanMapHasNoFindingAndEveryParcelItsOrientation) {
  // Four squares sharing their corners; the north-west one is walked clockwise.
  const Checked r = check(
      sima(grid(),
           {{"1", {1, 2, 5, 4}}, {"2", {2, 3, 6, 5}}, {"3", {4, 7, 8, 5}}, {"4", {5, 6, 9, 8}}}));
  EXPECT_TRUE(r.report.findings.empty()) << r.listing();
  EXPECT_EQ(r.report.parcels_checked, 4);
  ASSERT_EQ(r.report.orientation.size(), 5u);
  EXPECT_EQ(r.report.orientation[1], Orientation::kCounterClockwise);
  EXPECT_EQ(r.report.orientation[3], Orientation::kClockwise);
  EXPECT_STREQ(checks::orientation_label(Orientation::kClockwise), "右回り");

  // Neither is a gap: a corner of the second square on the first one's side (a T-junction), nor
  // two parcels leaving one corner 10 degrees apart with open land between them.
  const Checked t =
      check(sima(with(grid(), {{14, "5", "10"}, {20, "10", "-5"}, {21, "10", "-1.763"}}),
                 {{"1", {1, 2, 5, 4}}, {"2", {2, 3, 6, 5, 14}}, {"3", {1, 20, 21}}}));
  EXPECT_TRUE(t.report.findings.empty()) << t.listing();

  // A generated district of 600 points: shared corners everywhere, nothing to report.
  auto district = testing::load_path(std::string(KELVARA_TEST_DATA) + "/district-600.SIM");
  const CheckReport d = check_parcels(*district->store);
  EXPECT_GT(d.parcels_checked, 50);
  EXPECT_TRUE(d.findings.empty());
}

TEST(Checks, KeyholesLeaveTheAreaRightAndCountAsNotes) {
  // The fixture of the keyhole case, with a neighbour filling the hole: no overlap, no gap.
  const std::vector<Pt> ring = {{21, "0", "0"},   {22, "0", "30"},  {23, "30", "30"},
                                {24, "30", "0"},  {31, "10", "10"}, {32, "20", "10"},
                                {33, "20", "20"}, {34, "10", "20"}};
  const Checked r =
      check(sima(ring, {{"1", {21, 31, 32, 33, 34, 31, 21, 22, 23, 24}}, {"2", {31, 34, 33, 32}}}));
  ASSERT_EQ(r.report.findings.size(), 1u) << r.listing();
  EXPECT_EQ(r.report.findings[0].kind, FindingKind::kKeyhole);
  EXPECT_DOUBLE_EQ(r.loaded->store->parcel_area[1], 800);
  EXPECT_EQ(r.report.orientation[1], Orientation::kCounterClockwise);
}

TEST(Checks, TheRealFileHasTwoKeyholesAndNothingElse) {
  if (!std::filesystem::exists(testing::realdata_path())) {
    GTEST_SKIP() << "the real survey file is not beside the project: " << testing::realdata_path();
  }
  auto loaded = testing::load_path(testing::realdata_path());
  const CheckReport r = check_parcels(*loaded->store);
  ASSERT_EQ(r.findings.size(), 2u);
  std::set<std::set<int>> edges;
  for (const Finding& f : r.findings) {
    EXPECT_EQ(f.kind, FindingKind::kKeyhole);
    EXPECT_EQ(f.severity, Severity::kNote);
    EXPECT_EQ(f.parcels, std::vector<std::int32_t>{4});
    edges.insert(as_set(f.points));
  }
  EXPECT_EQ(edges, (std::set<std::set<int>>{{1891, 1892}, {2241, 2242}}));
  for (std::int32_t k = 1; k <= 4; ++k)
    EXPECT_NE(r.orientation[SurveyStore::idx(k)], Orientation::kNone);
}

TEST(Checks, ASelectionReportsItsParcelsAndTheirNeighbours) {
  // Parcel 1 overlaps parcel 2; parcel 2 also has a point twice.
  const auto lines = sima(
      with(grid(), {{12, "0", "9.5"}, {13, "0", "19.5"}, {15, "10", "9.5"}, {16, "10", "19.5"}}),
      {{"1", {1, 2, 5, 4}}, {"2", {12, 13, 13, 16, 15}}, {"3", {7, 8, 9}}});
  checks::CheckOptions only_first;
  only_first.parcels = std::vector<std::int32_t>{1};
  const Checked r = check(lines, only_first);
  EXPECT_EQ(r.report.parcels_checked, 1);
  ASSERT_EQ(r.report.findings.size(), 1u) << r.listing();
  EXPECT_EQ(r.report.findings[0].kind, FindingKind::kOverlap);
  // A larger threshold drops the 5 m² overlap.
  checks::CheckOptions loose;
  loose.min_overlap_area = 6;
  EXPECT_EQ(check(lines, loose).report.findings.size(), 2u);  // the repeat and the zero area
}

// What keeps a lot off a filed sheet and out of a division: the errors of its own boundary and
// an area under 0.01 m² (its 地積 would be 0.00 ㎡); not an overlap with a neighbour, nor a
// warning such as a point written twice.
TEST(Checks, LotFaultsAreTheLotsOwnErrorsAndAnAreaOfNextToNothing) {
  const auto lines = sima(with(grid(), {{12, "0", "9.5"},
                                        {13, "0", "19.5"},
                                        {15, "10", "9.5"},
                                        {16, "10", "19.5"},
                                        {20, "100", "100"},
                                        {21, "100", "100.2"},
                                        {22, "99.901", "100"},
                                        {23, "99.900", "100"}}),
                          {{"1", {1, 2, 5, 4}},
                           {"2", {12, 13, 13, 16, 15}},
                           {"3", {7, 8, 9}},
                           {"4", {20, 21, 22}},
                           {"5", {20, 21, 23}}});
  const auto loaded = testing::load_lines(lines);
  const std::vector<Finding> faults = checks::lot_faults(*loaded->store, {5, 4, 3, 2, 1});
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].parcels, std::vector<std::int32_t>{4});  // 0.0099 m²
  EXPECT_EQ(faults[0].kind, FindingKind::kZeroArea);
  EXPECT_EQ(
      checks::finding_line(faults[0]),
      "面積ゼロ: 面積が 0.009900 ㎡ しかありません（0.01 ㎡ 未満では地積が 0.00 ㎡ になります）");
  EXPECT_EQ(faults[1].parcels, std::vector<std::int32_t>{3});  // on one line
  EXPECT_EQ(faults[1].kind, FindingKind::kZeroArea);
  EXPECT_TRUE(checks::lot_faults(*loaded->store, {1, 2, 5}).empty());
}

TEST(Checks, DamagedDataGivesFindingsNeverACrash) {
  const Checked r =
      check({"A01,1,K1,0,0,",     "A01,2,K2,0,10,", "A01,3,K3,10,10,", "A01,4,K4,1e20,-1e20,",
             "A01,5,K5,10,-0.0,",
             "B01,1,K1,",  // before any parcel: belongs to none
             "D00,1,none,1,",     "D00,2,one,1,",   "B01,1,K1,",       "D00,3,two,1,",
             "B01,1,K1,",         "B01,99,K99,",    "B01,2,K2,",       "D00,4,huge,1,",
             "B01,1,K1,",         "B01,4,K4,",      "B01,3,K3,",       "D00,5,ok,1,",
             "B01,1,K1,",         "B01,2,K2,",      "B01,3,K3,",       "B01,5,K5,"});
  std::multiset<std::string> kinds;
  for (const Finding& f : r.report.findings) kinds.insert(checks::kind_name(f.kind));
  EXPECT_EQ(kinds, (std::multiset<std::string>{"too-few-points", "too-few-points", "too-few-points",
                                               "undefined-point", "bad-coordinate"}))
      << r.listing();
  EXPECT_EQ(r.report.orientation[5], Orientation::kCounterClockwise);
}

// Forty copies of one square: every pair overlaps. With a bound of 100 pairs the checks between
// parcels stop with a finding instead of measuring all 780.
TEST(Checks, ADistrictOfStackedParcelsIsCutShortWithAFinding) {
  std::vector<Lot> lots;
  for (int i = 1; i <= 40; ++i) lots.push_back({std::to_string(i), {1, 2, 5, 4}});
  const auto lines = sima(grid(), lots);
  EXPECT_EQ(check(lines).report.findings.size(), 780u);
  checks::CheckOptions bounded;
  bounded.most_pairs = 100;
  const Checked r = check(lines, bounded);
  ASSERT_FALSE(r.report.findings.empty());
  EXPECT_LE(r.report.findings.size(), 2u) << r.listing();
  EXPECT_EQ(std::count_if(r.report.findings.begin(), r.report.findings.end(),
                          [](const Finding& f) { return f.kind == FindingKind::kGeometryFailure; }),
            1);
}

// A star of n points on a circle, each joined to the one (n - 1) / 2 places on: every edge
// crosses nearly every other, n (n - 3) / 2 crossings in all.
std::vector<std::string> star(int n) {
  std::vector<Pt> points;
  std::vector<int> boundary;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::acos(-1.0) * ((i * ((n - 1) / 2)) % n) / n;
    points.push_back({i + 1, fmt_fixed(50 * std::cos(a), 0, 3), fmt_fixed(50 * std::sin(a), 0, 3)});
    boundary.push_back(i + 1);
  }
  return sima(points, {{"1", boundary}});
}

std::size_t count_kind(const CheckReport& report, FindingKind kind) {
  return static_cast<std::size_t>(std::count_if(report.findings.begin(), report.findings.end(),
                                                [&](const Finding& f) { return f.kind == kind; }));
}

// A boundary that crosses itself a few times is repaired into an area for the checks between
// parcels; one that crosses itself thousands of times (whose repair would take hours and
// gigabytes) gets its crossings reported and one finding that it was not compared.
TEST(Checks, ABoundaryCrossingItselfEverywhereEndsInAFindingNotAHang) {
  const Checked few = check(star(15));  // 90 crossings
  EXPECT_EQ(count_kind(few.report, FindingKind::kGeometryFailure), 0u) << few.listing();
  EXPECT_GT(count_kind(few.report, FindingKind::kSelfIntersection), 0u);

  for (const int n : {201, 1001}) {
    const Checked many = check(star(n));
    EXPECT_TRUE(many.report.complete);
    EXPECT_EQ(count_kind(many.report, FindingKind::kSelfIntersection), 50u) << n;
    ASSERT_EQ(count_kind(many.report, FindingKind::kGeometryFailure), 1u) << many.listing();
    EXPECT_NE(many.report.findings.back().text.find("交差"), std::string::npos);
  }
}

// Forty copies of one square (780 overlapping pairs): a small work budget, or the caller's
// stop, ends the run early with one finding that says so, and the report says it is not whole.
TEST(Checks, TheWorkBudgetAndTheCallersStopEndTheRunWithAFinding) {
  std::vector<Lot> lots;
  for (int i = 1; i <= 40; ++i) lots.push_back({std::to_string(i), {1, 2, 5, 4}});
  const auto lines = sima(grid(), lots);
  const Checked whole = check(lines);
  EXPECT_TRUE(whole.report.complete);
  EXPECT_EQ(count_kind(whole.report, FindingKind::kGeometryFailure), 0u);

  checks::CheckOptions small;
  small.work_budget = 20'000;
  const Checked cut = check(lines, small);
  EXPECT_FALSE(cut.report.complete);
  EXPECT_EQ(count_kind(cut.report, FindingKind::kGeometryFailure), 1u) << cut.listing();
  EXPECT_LT(count_kind(cut.report, FindingKind::kOverlap), 780u);
  EXPECT_GT(count_kind(cut.report, FindingKind::kOverlap), 0u);

  std::atomic<bool> stop{true};
  checks::CheckOptions stopped;
  stopped.cancel = &stop;
  const Checked halted = check(lines, stopped);
  EXPECT_FALSE(halted.report.complete);
  ASSERT_EQ(halted.report.findings.size(), 1u) << halted.listing();
  EXPECT_EQ(halted.report.findings[0].kind, FindingKind::kGeometryFailure);
  EXPECT_NE(halted.report.findings[0].text.find("止め"), std::string::npos);
}

// The budget that grows with the data leaves ordinary districts whole: the same findings as
// without any bound.
TEST(Checks, OrdinaryDistrictsAreCheckedWholeWithinTheDefaultBudget) {
  for (const std::string& path :
       {std::string(KELVARA_TEST_DATA) + "/district-600.SIM", testing::field_district_path()}) {
    const auto loaded = testing::load_path(path);
    const CheckReport bounded = check_parcels(*loaded->store);
    checks::CheckOptions unbounded;
    unbounded.work_budget = std::numeric_limits<std::uint64_t>::max();
    const CheckReport free = check_parcels(*loaded->store, unbounded);
    EXPECT_TRUE(bounded.complete) << path;
    ASSERT_EQ(bounded.findings.size(), free.findings.size()) << path;
    for (std::size_t i = 0; i < free.findings.size(); ++i) {
      EXPECT_EQ(bounded.findings[i].text, free.findings[i].text) << path;
    }
    EXPECT_LT(bounded.work, bounded.budget / 10) << path;
  }
}

// GEOS failures (here: every operation interrupted) become findings on the parcels.
TEST(Checks, AGeometryLibraryFailureIsReportedOnTheParcel) {
  const auto lines = sima(
      with(grid(), {{12, "0", "9.5"}, {13, "0", "19.5"}, {15, "10", "9.5"}, {16, "10", "19.5"}}),
      {{"1", {1, 2, 5, 4}}, {"2", {12, 13, 16, 15}}});
  GEOS_interruptRegisterCallback([] { GEOS_interruptRequest(); });
  const Checked r = check(lines);
  GEOS_interruptRegisterCallback(nullptr);
  GEOS_interruptCancel();
  ASSERT_FALSE(r.report.findings.empty());
  for (const Finding& f : r.report.findings) {
    EXPECT_EQ(f.kind, FindingKind::kGeometryFailure) << r.listing();
    EXPECT_EQ(f.severity, Severity::kError);
  }
  EXPECT_EQ(check(lines).report.findings.at(0).kind, FindingKind::kOverlap);
}

}  // namespace
}  // namespace kelvara
