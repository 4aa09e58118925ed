// The division of a lot: exact cuts of shapes whose answer is known in closed form, a concave
// lot that one line cuts into three, a U refused between its jumps, the millimetre rounding,
// the neighbour that takes the new corner into its side; the classes' area limits.
#include "division/division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/land_area.h"
#include "core/parcel_list.h"
#include "core/precision_class.h"
#include "sima_export/sima_writer.h"
#include "tests/division/division_fixtures.h"
#include "tests/support/test_support.h"

namespace kelvara::testing {
namespace {

using division::Mode;

std::string testing_trace(unsigned seed, double area, Mode mode) {
  std::ostringstream text;
  text << "seed " << seed << " area " << area << " mode " << static_cast<int>(mode);
  return text.str();
}

division::Request ask(const char* lot, Mode mode, const char* first, const char* second,
                      double area) {
  division::Request r;
  r.lot = lot;
  r.mode = mode;
  r.first = first;
  r.second = second;
  if (area > 0) r.area = area;
  return r;
}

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
      // Next to the exact corner, or a few millimetres along the side where the places next to
      // it miss the area (the trapezoid's slanted sides).
      EXPECT_LE(nearest, 0.006) << want.north << "," << want.east;
    }
    // The pieces cover the lot: their areas add up to it, but for what a corner standing off a
    // slanted side (up to a millimetre) gives to or takes from the neighbour across it.
    double sum = 0;
    for (const auto& p : d.pieces) sum += p.area;
    EXPECT_NEAR(sum, d.lot_area, 0.01);
  }
}

TEST(Division, OneLineCutsAnLIntoThreeConnectedParts) {
  const auto loaded = load_lines(sima_lines(kLPts, {{"7", {1, 2, 3, 4, 5, 6}}}));
  division::Request r = ask("7", Mode::kParallel, "X1", "X2", 60.0);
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
  division::Request r = ask("8", Mode::kParallel, "X1", "X2", 30.0);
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
      division::Request r = ask("101", mode, "K1", "K2", area);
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
  division::Request r = ask("101", Mode::kParallel, "K1", "K2", 150.0);
  r.names = {"101-1", "101-2"};
  r.point_prefix = "Q";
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

// Lots of the plane system's size on the millimetre: a skewed quadrilateral turned by an angle,
// sides of 20 to 100 m, far from the origin, each with a neighbour across the side P2-P3.
struct SkewLot {
  std::vector<Pt> pts;
  std::vector<Lot> lots;
  std::vector<std::string> names;  // owns the names pts point to
};

SkewLot skew_lot(unsigned seed) {
  std::uint64_t state = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  const double turn = next() * 3.14159265358979;
  const double w = 20 + next() * 80;
  const double h = 20 + next() * 60;
  const std::vector<std::pair<double, double>> shape = {{0, 0},
                                                        {next() * 3, w},
                                                        {h + next() * 4, w - next() * 5},
                                                        {h - next() * 3, next() * 4},
                                                        {next() * 3 + 15, w + 20},
                                                        {h + 10, w + 18}};
  SkewLot lot;
  lot.names = {"P1", "P2", "P3", "P4", "P5", "P6"};
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const auto [a, b] = shape[i];
    const double x = -41234.567 + a * std::cos(turn) - b * std::sin(turn);
    const double y = 18765.432 + a * std::sin(turn) + b * std::cos(turn);
    lot.pts.push_back(
        {lot.names[i].c_str(), std::round(x * 1000) / 1000, std::round(y * 1000) / 1000});
  }
  lot.lots = {{"9", {1, 2, 3, 4}}, {"10", {2, 5, 6, 3}}};
  return lot;
}

double side_distance(const geometry::Point& p, const geometry::Point& a, const geometry::Point& b) {
  const double dn = b.north - a.north, de = b.east - a.east;
  const double t = std::clamp(
      ((p.north - a.north) * dn + (p.east - a.east) * de) / (dn * dn + de * de), 0.0, 1.0);
  return geometry::distance(p, geometry::Point{a.north + t * dn, a.east + t * de});
}

// Every new corner stands within a millimetre of a side of the lot, and every side of the
// neighbour it stands on takes it.
void expect_corners_on_sides(const SurveyStore& store, const division::Division& d) {
  const std::vector<std::int32_t> lot = division::lot_corners(store, d.parcel);
  const std::vector<std::int32_t> other = division::lot_corners(store, d.parcel == 1 ? 2 : 1);
  for (const division::NewPoint& np : d.new_points) {
    double nearest = 1e9;
    for (std::size_t i = 0; i < lot.size(); ++i) {
      nearest = std::min(nearest, side_distance(np.at, store.point(lot[i]),
                                                store.point(lot[(i + 1) % lot.size()])));
    }
    EXPECT_LE(nearest, 0.001 + 1e-9) << np.name;
    for (std::size_t i = 0; i < other.size(); ++i) {
      const std::int32_t u = other[i], v = other[(i + 1) % other.size()];
      if (side_distance(np.at, store.point(u), store.point(v)) > 0.001 + 1e-9) continue;
      const bool taken = std::any_of(d.insertions.begin(), d.insertions.end(), [&](const auto& in) {
        return in.point == np.number && in.after == u && in.before == v;
      });
      EXPECT_TRUE(taken) << np.name << " not put into the neighbour's side";
    }
  }
}

// The rounding never gives up area for anything else: over many lots and every kind of cut the
// piece comes as close to the area asked as the millimetre places near the sides allow. Two new
// corners (a parallel or perpendicular cut) reach within a few thousandths of a m²; one (through
// a corner) moves the area in steps of about half the cut's length times a fraction of a
// millimetre.
TEST(Division, RoundingMeetsTheAreaOnEveryCut) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const SkewLot lot = skew_lot(seed);
    const auto loaded = load_lines(sima_lines(lot.pts, lot.lots));
    const double whole = std::fabs(parcel_signed_area(*loaded->store, 1));
    for (const double share : {0.23, 0.5, 0.71}) {
      for (const Mode mode : {Mode::kParallel, Mode::kPerpendicular, Mode::kThrough}) {
        SCOPED_TRACE(testing_trace(seed, share, mode));
        const double area = std::round(whole * share * 1e4) / 1e4;
        const division::Division d = division::divide(
            *loaded->store, ask("9", mode, "P1", mode == Mode::kThrough ? "P4" : "P2", area));
        if (d.error) continue;  // a cut through a corner that leaves the lot
        const double gap = std::fabs(d.pieces[0].area - area);
        if (mode == Mode::kThrough) {
          const double length = geometry::distance(d.cuts.at(0).first, d.cuts.at(0).second);
          EXPECT_LE(gap, 0.0003 * length) << length;
        } else {
          EXPECT_LE(gap, 0.004);
        }
        expect_corners_on_sides(*loaded->store, d);
      }
    }
  }
}

// With the land category known the piece has the 地積 asked under the register's cut: hundredths
// for 宅地 (150 is any area from 150.00 to just under 150.01), whole square metres for 畑. Where
// the millimetre places cannot give it, the refusal names the nearest 地積 on either side.
TEST(Division, TheLandCategoryGivesExactlyTheRegisteredAreaAsked) {
  struct Case {
    const char* category;
    double area;
    const char* registered;
  };
  int met = 0;
  int refused = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const SkewLot lot = skew_lot(seed);
    const auto loaded = load_lines(sima_lines(lot.pts, lot.lots));
    const double whole = std::fabs(parcel_signed_area(*loaded->store, 1));
    for (const Case& c :
         {Case{"宅地", std::floor(whole * 0.4), ""}, Case{"宅地", 150, "150.00"},
          Case{"畑", std::floor(whole * 0.6), ""}, Case{"鉱泉地", 299.99, "299.99"}}) {
      if (c.area >= whole) continue;
      const std::string want = registered_area_text(c.area, c.category);
      if (*c.registered) {
        EXPECT_EQ(want, c.registered);
      }
      for (const Mode mode : {Mode::kParallel, Mode::kPerpendicular, Mode::kThrough}) {
        SCOPED_TRACE(testing_trace(seed, c.area, mode));
        division::Request r = ask("9", mode, "P1", mode == Mode::kThrough ? "P4" : "P2", c.area);
        r.land_category = c.category;
        const division::Division d = division::divide(*loaded->store, r);
        if (!d.error) {
          ++met;
          EXPECT_EQ(registered_area_text(d.pieces[0].area, c.category), want) << d.pieces[0].area;
          continue;
        }
        if (d.error->find("1 mm 単位") == std::string::npos) continue;  // the cut leaves the lot
        ++refused;
        // 「近くで得られる地積は A m² と B m²」: A below the 地積 asked, B above it.
        const std::size_t at = d.error->find("地積は ");
        ASSERT_NE(at, std::string::npos) << *d.error;
        const double below =
            std::strtod(d.error->c_str() + at + std::string("地積は ").size(), nullptr);
        const std::size_t and_at = d.error->find(" と ", at);
        ASSERT_NE(and_at, std::string::npos) << *d.error;
        const double above =
            std::strtod(d.error->c_str() + and_at + std::string(" と ").size(), nullptr);
        EXPECT_LT(below, c.area) << *d.error;
        EXPECT_GT(above, c.area) << *d.error;
      }
    }
  }
  EXPECT_GT(met, 4 * refused) << met << " met, " << refused << " refused";
}

TEST(Division, AnAreaNoMillimetrePlacementRegistersIsRefusedWithTheNearestOnes) {
  // A triangle from K1 over a 1,000 m base: its far corner moves the area by 0.5 m² a
  // millimetre, and moving it across the side changes nothing.
  const auto loaded = load_lines(sima_lines(
      {{"K1", 0, 0}, {"K2", 0, 1000}, {"K3", 20, 1000}, {"K4", 20, 0}}, {{"1", {1, 2, 3, 4}}}));
  division::Request r = ask("1", Mode::kThrough, "K1", "K2", 150.2);
  r.land_category = "宅地";
  const division::Division d = division::divide(*loaded->store, r);
  ASSERT_TRUE(d.error);
  EXPECT_NE(d.error->find("150.20"), std::string::npos) << *d.error;
  EXPECT_NE(d.error->find("150.00 m² と 150.50 m²"), std::string::npos) << *d.error;
  r.area = 150.5;  // one the millimetre reaches
  const division::Division met = division::divide(*loaded->store, r);
  ASSERT_FALSE(met.error) << *met.error;
  EXPECT_EQ(registered_area_text(met.pieces[0].area, "宅地"), "150.50");
  r.area = 150.004;  // no 地積 of 宅地
  ASSERT_TRUE(division::divide(*loaded->store, r).error);
}

// Equal parts: each piece aims at an equal share of what is left, so no piece takes the
// rounding of all the others (piled into the last of five it reaches 0.05 m²); the later
// corners stay on the lot's sides and go into the neighbour's.
TEST(Division, PartsSpreadTheRoundingAndKeepTheirCornersOnTheSides) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    const SkewLot lot = skew_lot(seed);
    const auto loaded = load_lines(sima_lines(lot.pts, lot.lots));
    for (const Mode mode : {Mode::kParallel, Mode::kPerpendicular}) {
      division::Request r = ask("9", mode, "P1", "P2", 0);
      r.parts = 5;
      const division::Division d = division::divide(*loaded->store, r);
      if (d.error) continue;
      ASSERT_EQ(d.pieces.size(), 5u);
      double least = 1e18;
      double most = 0;
      for (const auto& piece : d.pieces) {
        least = std::min(least, piece.area);
        most = std::max(most, piece.area);
        EXPECT_NEAR(piece.area, d.lot_area / 5, 0.03);
      }
      EXPECT_LE(most - least, 0.03);
      expect_corners_on_sides(*loaded->store, d);
    }
  }
}

// What a user may not have asked for: a sliver of a piece or a new corner a hair from a corner,
// two lots of the name asked, names the SIMA file cannot hold.
TEST(Division, RefusesSliversAmbiguousLotsAndNamesTheFileCannotHold) {
  const auto loaded = load_lines(sima_lines(kTwoPts, kTwoLots));
  struct Case {
    const char* what;
    division::Request request;
    const char* says;  // nullptr: allowed
  };
  division::Request sliver = ask("101", Mode::kParallel, "K1", "K2", 599.95);
  division::Request near_corner = ask("101", Mode::kThrough, "K1", "K2", 299.925);
  division::Request emoji_name = ask("101", Mode::kParallel, "K1", "K2", 150);
  emoji_name.names = {"😀"};
  division::Request emoji_points = ask("101", Mode::kParallel, "K1", "K2", 150);
  emoji_points.point_prefix = "𠮟";
  division::Request allowed = sliver;
  allowed.allow_slivers = true;
  division::Request allowed_near = near_corner;
  allowed_near.allow_slivers = true;
  for (const Case& c :
       std::vector<Case>{{"a piece of 0.05 m²", sliver, "--allow-sliver"},
                         {"a corner 5 mm from K3", near_corner, "5 mm"},
                         {"a piece name outside Shift_JIS", emoji_name, "Shift_JIS"},
                         {"a point name outside Shift_JIS", emoji_points, "Shift_JIS"},
                         {"the sliver asked for", allowed, nullptr},
                         {"the near corner asked for", allowed_near, nullptr}}) {
    SCOPED_TRACE(c.what);
    const division::Division d = division::divide(*loaded->store, c.request);
    if (c.says == nullptr) {
      EXPECT_FALSE(d.error) << *d.error;
    } else {
      ASSERT_TRUE(d.error);
      EXPECT_NE(d.error->find(c.says), std::string::npos) << *d.error;
    }
  }
  const auto twice = load_lines(sima_lines(kTwoPts, {{"5", {1, 2, 3, 4}}, {"5", {2, 5, 6, 3}}}));
  const division::Division d =
      division::divide(*twice->store, ask("5", Mode::kParallel, "K1", "K2", 100));
  ASSERT_TRUE(d.error);
  EXPECT_NE(d.error->find("2 つあります"), std::string::npos) << *d.error;
}

// The piece holding P1 of a perpendicular cut lies on either side of the cut: from P1 toward P2
// or away from it when P1 is the lot's far end along P1-P2.
TEST(Division, PerpendicularPieceHoldsP1OnEitherSide) {
  const auto loaded = load_lines(sima_lines(kTwoPts, kTwoLots));
  const division::Division d =
      division::divide(*loaded->store, ask("101", Mode::kPerpendicular, "K2", "K5", 100));
  ASSERT_FALSE(d.error) << *d.error;
  EXPECT_NEAR(d.pieces[0].area, 100, 1e-9);
  for (const auto& np : d.new_points) EXPECT_NEAR(np.at.east, 25, 1e-9) << np.name;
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
