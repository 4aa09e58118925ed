// The division of a lot: exact cuts of shapes whose answer is known in closed form, a concave
// lot that one line cuts into three, a U refused between its jumps, the millimetre rounding,
// the neighbour that takes the new corner into its side; the classes' area limits.
#include "division/division.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/parcel_list.h"
#include "core/precision_class.h"
#include "sima_export/sima_writer.h"
#include "tests/division/division_fixtures.h"
#include "tests/support/test_support.h"

namespace kelvara::testing {
namespace {

using division::Mode;

struct ClosedForm {
  const char* what;
  std::vector<Pt> pts;
  std::vector<Lot> lots;
  Mode mode;
  const char* first;
  const char* second;
  double area;  // 0: parts
  int parts;
  std::vector<double> areas;                // the pieces, asked first
  std::vector<geometry::Point> new_points;  // exact places, in any order
};

TEST(Division, ClosedFormCuts) {
  const double h = 20 - std::sqrt(200.0);  // strip of 100 m² along the trapezoid's base
  const std::vector<ClosedForm> cases = {
      {"rectangle parallel to a side",
       kTwoPts,
       kTwoLots,
       Mode::kParallel,
       "K1",
       "K2",
       150,
       0,
       {150, 450},
       {{5, 0}, {5, 30}}},
      {"rectangle perpendicular, piece at P1",
       kTwoPts,
       kTwoLots,
       Mode::kPerpendicular,
       "K1",
       "K2",
       100,
       0,
       {100, 500},
       {{0, 5}, {20, 5}}},
      {"rectangle parallel to a road line off the lot",
       kTwoPts,
       kTwoLots,
       Mode::kParallel,
       "R2",
       "R1",
       240,
       0,
       {240, 360},
       {{8, 0}, {8, 30}}},
      {"trapezoid along its base",
       {{"T1", 0, 0}, {"T2", 0, 20}, {"T3", 10, 15}, {"T4", 10, 5}},
       {{"5", {1, 2, 3, 4}}},
       Mode::kParallel,
       "T1",
       "T2",
       100,
       0,
       {100, 50},
       {{h, h / 2}, {h, 20 - h / 2}}},
      {"triangle through a vertex",
       {{"A", 0, 0}, {"B", 0, 12}, {"C", 9, 0}},
       {{"6", {1, 2, 3}}},
       Mode::kThrough,
       "A",
       "B",
       18,
       0,
       {18, 36},
       {{3, 8}}},
      {"rectangle in four equal parts",
       kTwoPts,
       kTwoLots,
       Mode::kParallel,
       "K1",
       "K2",
       0,
       4,
       {150, 150, 150, 150},
       {{5, 0}, {5, 30}, {10, 0}, {10, 30}, {15, 0}, {15, 30}}},
  };
  for (const ClosedForm& c : cases) {
    SCOPED_TRACE(c.what);
    const auto loaded = load_lines(sima_lines(c.pts, c.lots));
    division::Request r;
    r.lot = c.lots.front().name;
    r.mode = c.mode;
    r.first = c.first;
    r.second = c.second;
    if (c.area > 0) r.area = c.area;
    r.parts = c.parts;
    const division::Division d = division::divide(*loaded->store, r);
    ASSERT_FALSE(d.error) << *d.error;
    ASSERT_EQ(d.pieces.size(), c.areas.size());
    for (std::size_t k = 0; k < c.areas.size(); ++k)
      EXPECT_NEAR(d.pieces[k].area, c.areas[k], 0.02);
    ASSERT_EQ(d.new_points.size(), c.new_points.size());
    for (const geometry::Point& want : c.new_points) {
      double nearest = 1e9;
      for (const auto& np : d.new_points)
        nearest = std::min(nearest, geometry::distance(np.at, want));
      EXPECT_LE(nearest, 0.0015) << want.north << "," << want.east;
    }
    // The pieces cover the lot: their areas add up to it.
    double sum = 0;
    for (const auto& p : d.pieces) sum += p.area;
    EXPECT_NEAR(sum, d.lot_area, 1e-6);
  }
}

TEST(Division, OneLineCutsAnLIntoThreeConnectedParts) {
  const auto loaded = load_lines(sima_lines(kLPts, {{"7", {1, 2, 3, 4, 5, 6}}}));
  division::Request r{"7", Mode::kParallel, "X1", "X2", 60.0, 0, {}, ""};
  const division::Division d = division::divide(*loaded->store, r);
  ASSERT_FALSE(d.error) << *d.error;
  ASSERT_EQ(d.pieces.size(), 3u);  // the middle asked for, the two arms' tips what is left
  EXPECT_NEAR(d.pieces[0].area, 60, 1e-9);
  EXPECT_NEAR(d.pieces[1].area, 2, 1e-9);
  EXPECT_NEAR(d.pieces[2].area, 2, 1e-9);
  EXPECT_EQ(d.new_points.size(), 4u);
  EXPECT_EQ(d.pieces[1].name, "②");
  EXPECT_EQ(d.pieces[2].name, "③");
}

TEST(Division, AnAreaBeyondOneConnectedPieceIsRefused) {
  // From the north the U's two arms are apart until the cut reaches its base: 21 m² in one arm,
  // then both arms and the base at once.
  const auto loaded = load_lines(sima_lines(kUPts, {{"8", {1, 2, 3, 4, 5, 6, 7, 8}}}));
  division::Request r{"8", Mode::kParallel, "X1", "X2", 30.0, 0, {}, ""};
  const division::Division d = division::divide(*loaded->store, r);
  ASSERT_TRUE(d.error);
  EXPECT_NE(d.error->find("21.000000"), std::string::npos) << *d.error;
  EXPECT_NE(d.error->find("42.000000"), std::string::npos) << *d.error;
  r.area = 20.0;  // within one arm: reached
  EXPECT_FALSE(division::divide(*loaded->store, r).error);
}

TEST(Division, NewCornersOnTheMillimetreAndTheClosestArea) {
  // A strip of the rectangle is 15 m² for each metre the two ends move together, so the
  // millimetre places reach every multiple of 0.015 m²: none is further than 0.0075 m².
  // From corner K1 to the side K2-K3 the triangle grows by 0.015 m² per millimetre too.
  const auto loaded = load_lines(sima_lines(kTwoPts, kTwoLots));
  for (const double area : {123.4567, 77.7777, 299.9951}) {
    for (const Mode mode : {Mode::kParallel, Mode::kThrough}) {
      division::Request r{"101", mode, "K1", "K2", area, 0, {}, ""};
      const division::Division d = division::divide(*loaded->store, r);
      ASSERT_FALSE(d.error) << *d.error;
      EXPECT_LE(std::fabs(d.pieces[0].area - area), 0.0075 + 1e-9) << area;
      for (const auto& np : d.new_points) {
        for (const double v : {np.at.north, np.at.east}) {
          EXPECT_NEAR(v * 1000, std::round(v * 1000), 1e-6) << np.name;
        }
      }
    }
  }
}

TEST(Division, NewCornerOnANeighboursSideJoinsItsBoundary) {
  const auto loaded = load_lines(sima_lines(kTwoPts, kTwoLots));
  division::Request r{"101", Mode::kParallel, "K1", "K2", 150.0, 0, {"101-1", "101-2"}, "Q"};
  const division::Division d = division::divide(*loaded->store, r);
  ASSERT_FALSE(d.error) << *d.error;
  ASSERT_EQ(d.insertions.size(), 1u);
  EXPECT_EQ(d.new_points[0].name, "Q1");
  EXPECT_EQ(d.new_points[0].number, 9);  // after the file's largest
  // Through the writer and back: 102 holds the new corner and keeps 400 m²; the pieces carry
  // the names given.
  SurveyStore divided = division::divided_store(*loaded->store, d);
  const SimaFileText text = sima_survey_text(divided);
  ASSERT_FALSE(text.error);
  SurveyStore back;
  ScriptedMessages messages;
  ASSERT_EQ(load_sima_text(back, text.text, "back.SIM", true, messages).status,
            LoadStatus::kLoaded);
  const std::int32_t neighbour = division::parcel_named(back, "102");
  ASSERT_NE(neighbour, 0);
  EXPECT_EQ(division::lot_corners(back, neighbour).size(), 5u);
  EXPECT_NEAR(std::fabs(parcel_signed_area(back, neighbour)), 400.0, 1e-9);
  EXPECT_NEAR(std::fabs(parcel_signed_area(back, division::parcel_named(back, "101-1"))), 150,
              1e-9);
  EXPECT_NEAR(std::fabs(parcel_signed_area(back, division::parcel_named(back, "101-2"))), 450,
              1e-9);
  EXPECT_EQ(division::point_named(back, "R1"), 7);  // points of no lot are kept
}

}  // namespace
}  // namespace kelvara::testing

namespace kelvara::testing {
namespace {

TEST(PrecisionClass, AreaLimitsBesideThePointLimits) {
  struct Row {
    const char* name;
    double point;
    double area_at_100;  // (a + b × 100^(1/4)) × 10
  };
  const double q = std::sqrt(10.0);  // 100^(1/4)
  for (const Row& r : std::vector<Row>{{"甲一", 0.06, (0.025 + 0.003 * q) * 10},
                                       {"甲二", 0.20, (0.05 + 0.01 * q) * 10},
                                       {"甲三", 0.45, (0.10 + 0.02 * q) * 10},
                                       {"乙一", 0.75, (0.10 + 0.04 * q) * 10},
                                       {"乙二", 1.50, (0.25 + 0.07 * q) * 10},
                                       {"乙三", 3.00, (0.50 + 0.14 * q) * 10}}) {
    const PrecisionClass c = precision_class_named(r.name);
    EXPECT_EQ(boundary_point_tolerance(c), r.point) << r.name;
    EXPECT_NEAR(*area_tolerance(c, 100), r.area_at_100, 1e-12) << r.name;
  }
  EXPECT_NEAR(*area_tolerance(PrecisionClass::kKou2, 100), 0.816228, 1e-6);
  EXPECT_FALSE(area_tolerance(PrecisionClass::kNone, 100));
}

}  // namespace
}  // namespace kelvara::testing
