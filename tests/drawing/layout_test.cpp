#include "drawing/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "core/parcel_list.h"
#include "tests/support/test_support.h"

namespace kelvara::drawing {
namespace {

DrawingInfo full_info() {
  DrawingInfo info;
  info.district = "試験市試験町";
  info.zone = 9;
  info.surveyed = Date{2026, 11, 20};
  info.drawn = Date{2026, 11, 25};
  info.applicant = "山田太郎";
  info.author = "土地家屋調査士 鈴木一郎";
  return info;
}

// Every lot of the input gets a category so that nothing is missing.
DrawingInfo info_for(const DrawingInput& input, const char* category = "宅地") {
  DrawingInfo info = full_info();
  for (const Lot& lot : input.lots) info.land_category[lot.number] = category;
  return info;
}

Lot lot_of(const std::string& number, const std::vector<std::pair<double, double>>& xy) {
  Lot lot{number, {}};
  for (std::size_t i = 0; i < xy.size(); ++i) {
    lot.corners.push_back(Corner{"K" + std::to_string(i + 1), {xy[i].first, xy[i].second}});
  }
  return lot;
}

std::array<Pos, 4> circle_box(const Circle& c) {
  const double r = c.radius;
  return {Pos{c.centre.x - r, c.centre.y - r}, Pos{c.centre.x + r, c.centre.y - r},
          Pos{c.centre.x + r, c.centre.y + r}, Pos{c.centre.x - r, c.centre.y + r}};
}

// The thin line from a point or a lot to a label set off it.
bool is_leader(const Stroke& s) { return s.role == Role::kLeader; }

bool segments_cross(Pos a, Pos b, Pos c, Pos d) {
  const auto side = [](Pos o, Pos p, Pos q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
  };
  const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// No text overlaps another, a line (but the leader drawn to it) or a mark; every text lies on
// the page, the figure's labels in the figure's half and, on the first sheet, the tables'
// texts in the other half. Returns how many of the figure's labels there are.
std::size_t expect_clear(const Sheet& sheet, const std::string& what) {
  const Rect page{0, 0, sheet.width, sheet.height};
  std::size_t labels = 0;
  for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
    const Text& a = sheet.texts[i];
    if (a.role == Role::kDraft) continue;
    EXPECT_TRUE(page.contains(a.bounds)) << what << ": " << a.text;
    const bool figure_label = a.role == Role::kCornerLabel || a.role == Role::kSideLength ||
                              a.role == Role::kLotNumber || a.role == Role::kNeighbourNumber;
    if (figure_label) {
      ++labels;
      EXPECT_TRUE(sheet.figure.contains(a.bounds)) << what << ": " << a.text;
    }
    if (sheet.number == 1 && a.role == Role::kTable) {
      EXPECT_TRUE(sheet.tables.contains(a.bounds)) << what << ": " << a.text;
    }
    for (std::size_t j = i + 1; j < sheet.texts.size(); ++j) {
      const Text& b = sheet.texts[j];
      if (b.role == Role::kDraft || !a.bounds.meets(b.bounds)) continue;
      EXPECT_FALSE(boxes_overlap(a.corners, b.corners))
          << what << ": " << a.text << " / " << b.text;
    }
    for (const Stroke& s : sheet.strokes) {
      // A leader runs to its own label, whose anchor it ends at, and meets no other.
      if (is_leader(s) && s.points.back() == a.at) continue;
      const std::size_t n = s.points.size();
      for (std::size_t k = 0; k + 1 < n + (s.closed ? 1 : 0); ++k) {
        EXPECT_FALSE(segment_meets_box(s.points[k], s.points[(k + 1) % n], a.corners))
            << what << ": " << a.text << " on a line";
      }
    }
    if (figure_label) {
      for (const Circle& c : sheet.circles) {
        EXPECT_FALSE(boxes_overlap(circle_box(c), a.corners))
            << what << ": " << a.text << " on a mark";
      }
    }
  }
  // A leader crosses no line (but the side of the lot whose 地番 it points into) and no other
  // leader, and runs clear of every mark.
  for (const Stroke& l : sheet.strokes) {
    if (!is_leader(l)) continue;
    const Pos from = l.points.front(), to = l.points.back();
    bool to_number = false;
    for (const Text& t : sheet.texts) {
      if (t.at == to) to_number = t.role == Role::kLotNumber || t.role == Role::kNeighbourNumber;
    }
    for (const Stroke& s : sheet.strokes) {
      if (&s == &l || s.role == Role::kFrame || s.role == Role::kDraft) continue;
      if (to_number && !is_leader(s)) continue;
      const std::size_t n = s.points.size();
      for (std::size_t k = 0; k + 1 < n + (s.closed ? 1 : 0); ++k) {
        EXPECT_FALSE(segments_cross(from, to, s.points[k], s.points[(k + 1) % n]))
            << what << ": a leader to (" << to.x << ", " << to.y << ") crosses a line";
      }
    }
    for (const Circle& c : sheet.circles) {
      EXPECT_FALSE(segment_meets_box(from, to, circle_box(c)))
          << what << ": a leader to (" << to.x << ", " << to.y << ") runs over a mark";
    }
  }
  return labels;
}

std::vector<const Text*> texts_of(const Sheet& sheet, Role role) {
  std::vector<const Text*> found;
  for (const Text& t : sheet.texts) {
    if (t.role == role) found.push_back(&t);
  }
  return found;
}

bool has_text(const Sheet& sheet, const std::string& text) {
  for (const Text& t : sheet.texts) {
    if (t.text == text) return true;
  }
  return false;
}

TEST(DrawingLayout, TwentyMetresAreEightyMillimetresAtOneTo250NorthUp) {
  DrawingInput input;
  input.lots.push_back(lot_of("1", {{100, 100}, {100, 120}, {80, 120}, {80, 100}}));
  const Layout layout = lay_out(input, info_for(input), {});
  ASSERT_EQ(layout.scale, 250);
  ASSERT_EQ(layout.sheets.size(), 1u);
  const Sheet& sheet = layout.sheets[0];
  EXPECT_EQ(sheet.width, 364);
  EXPECT_EQ(sheet.height, 257);
  int sides = 0;
  for (const Stroke& s : sheet.strokes) {
    if (s.role != Role::kLot) continue;
    ++sides;
    EXPECT_NEAR(std::hypot(s.points[1].x - s.points[0].x, s.points[1].y - s.points[0].y), 80, 1e-9);
    EXPECT_LE(s.width, kMaxLineWidth);
  }
  EXPECT_EQ(sides, 4);
  // Corner K1 (north-west) lies up and left of K3 (south-east): north is up, east right.
  ASSERT_GE(sheet.circles.size(), 4u);
  const Pos k1 = sheet.circles[0].centre, k3 = sheet.circles[2].centre;
  EXPECT_NEAR(k3.x - k1.x, 80, 1e-9);
  EXPECT_NEAR(k3.y - k1.y, 80, 1e-9);
  EXPECT_TRUE(sheet.figure.contains(k1) && sheet.figure.contains(k3));
  // Each corner's name stands beside it, outside the lot.
  const auto corners = texts_of(sheet, Role::kCornerLabel);
  ASSERT_EQ(corners.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Pos at = sheet.circles[i].centre;
    const Text* label = corners[i];
    EXPECT_EQ(label->text, "K" + std::to_string(i + 1));
    const double cx = (label->bounds.left + label->bounds.right) / 2;
    const double cy = (label->bounds.top + label->bounds.bottom) / 2;
    EXPECT_LT(std::hypot(cx - at.x, cy - at.y), 6) << label->text;
  }
  EXPECT_LT(corners[0]->bounds.bottom, k1.y + 1e-9);  // K1's name above or left of K1
  EXPECT_TRUE(has_text(sheet, "20.000"));
  EXPECT_TRUE(has_text(sheet, "1/250"));
  EXPECT_TRUE(has_text(sheet, "800.000000 ㎡"));
  EXPECT_TRUE(has_text(sheet, "400.000000 ㎡"));
  EXPECT_TRUE(has_text(sheet, "400.00 ㎡"));
  expect_clear(sheet, "square");
}

// A side of √72.139541 m = 8.4934999 m is 8.493, however close to the half it comes.
TEST(DrawingLayout, SideLengthsAreRoundedExactly) {
  DrawingInput input;
  input.lots.push_back(lot_of("1", {{100, 100}, {104.390, 107.271}, {100, 120}}));
  const Layout layout = lay_out(input, info_for(input), {});
  std::vector<std::string> lengths;
  for (const Sheet& sheet : layout.sheets) {
    for (const Text* t : texts_of(sheet, Role::kSideLength)) lengths.push_back(t->text);
  }
  std::sort(lengths.begin(), lengths.end());
  // 4.39 and 12.729 give √181.3009 = 13.4648; the third side is 20.000.
  EXPECT_EQ(lengths, (std::vector<std::string>{"13.465", "20.000", "8.493"}));
}

TEST(DrawingLayout, ScaleStepsToTheFirstThatFitsAndCanBeForced) {
  struct Case {
    double side;  // metres of a square lot
    int forced;
    int expected;
  };
  for (const Case& c :
       {Case{20, 0, 250}, Case{35, 0, 250}, Case{40, 0, 300}, Case{60, 0, 500}, Case{80, 0, 600},
        Case{120, 0, 1000}, Case{300, 0, 2500}, Case{20, 500, 500}, Case{120, 250, 250}}) {
    DrawingInput input;
    input.lots.push_back(lot_of("1", {{0, 0}, {0, c.side}, {-c.side, c.side}, {-c.side, 0}}));
    LayoutOptions options;
    options.scale = c.forced;
    const Layout layout = lay_out(input, info_for(input), options);
    EXPECT_EQ(layout.scale, c.expected) << c.side;
    EXPECT_EQ(layout.scale_fits, !(c.side == 120 && c.forced == 250)) << c.side;
    // A forced scale at which the figure is cut off is no final sheet: it is listed as missing.
    const bool listed =
        std::any_of(layout.missing.begin(), layout.missing.end(),
                    [](const std::string& m) { return m.starts_with("縮尺（1/250 では"); });
    EXPECT_EQ(listed, !layout.scale_fits) << c.side;
    // Whatever the scale, the lot's lines stay in the figure's half.
    for (const Stroke& s : layout.sheets[0].strokes) {
      if (s.role != Role::kLot) continue;
      for (const Pos& p : s.points) EXPECT_TRUE(layout.sheets[0].figure.contains(p)) << c.side;
    }
  }
}

TEST(DrawingLayout, LabelsStayClearOnEveryLotOfTheFixtures) {
  for (const char* name : {"field-district.SIM", "registry-survey.SIM", "district-600.SIM"}) {
    auto loaded = testing::load_path(std::string(KELVARA_TEST_DATA) + "/" + name);
    const SurveyStore& store = *loaded->store;
    for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
      const std::string lot(trim_blanks(store.parcel_label[SurveyStore::idx(k)]));
      const SurveyLots lots = survey_input(store, {lot});
      ASSERT_EQ(lots.input.lots.size(), 1u) << lot;
      const Layout layout = lay_out(lots.input, info_for(lots.input), {});
      for (const Sheet& sheet : layout.sheets) expect_clear(sheet, std::string(name) + " " + lot);
    }
  }
}

TEST(DrawingLayout, LabelsStayClearOnALongThinLot) {
  // 100 m by 2 m, a corner every 10 m along both long sides.
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i <= 10; ++i) xy.emplace_back(0, i * 10.0);
  for (int i = 10; i >= 0; --i) xy.emplace_back(-2, i * 10.0 + (i % 2) * 0.3);
  DrawingInput input;
  input.lots.push_back(lot_of("5-1", xy));
  for (const bool portrait : {false, true}) {
    LayoutOptions options;
    options.portrait = portrait;
    const Layout layout = lay_out(input, info_for(input, "公衆用道路"), options);
    const std::size_t labels = expect_clear(layout.sheets[0], "thin");
    EXPECT_GT(labels, 10u);
    EXPECT_EQ(texts_of(layout.sheets[0], Role::kLotNumber).size(), 1u);
  }
}

TEST(DrawingLayout, LabelsStayClearOnTheRealDistrict) {
  const std::string path = std::string(KELVARA_SHARED_DIR) + "/realdata/sample-district.SIM";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real survey beside the repository";
  auto loaded = testing::load_path(path);
  const SurveyStore& store = *loaded->store;
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    const std::string lot(trim_blanks(store.parcel_label[SurveyStore::idx(k)]));
    const SurveyLots lots = survey_input(store, {lot});
    const Layout layout = lay_out(lots.input, info_for(lots.input, "田"), {});
    expect_clear(layout.sheets[0], lot);
    EXPECT_TRUE(layout.scale_fits) << lot;
  }
}

TEST(DrawingLayout, NeighboursOfTheSurveyAreThoseThatTouch) {
  auto loaded = testing::load_path(std::string(KELVARA_TEST_DATA) + "/registry-survey.SIM");
  const SurveyLots lots = survey_input(*loaded->store, {"１－１"});  // as the list shows it
  ASSERT_TRUE(lots.unknown.empty());
  ASSERT_EQ(lots.input.lots.size(), 1u);
  EXPECT_EQ(lots.input.lots[0].number, "1-1");
  const Layout layout = lay_out(lots.input, info_for(lots.input), {});
  std::vector<std::string> numbers;
  for (const Text* t : texts_of(layout.sheets[0], Role::kNeighbourNumber))
    numbers.push_back(t->text);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"1-2", "2"}));  // 9 lies apart
  EXPECT_EQ(survey_input(*loaded->store, {"1-1", "77"}).unknown, std::vector<std::string>{"77"});
}

TEST(DrawingLayout, NeighboursOfTheRegistryMapAreThoseWithinItsTolerance) {
  DrawingInput input;
  input.lots.push_back(lot_of("10", {{0, 0}, {0, 20}, {-20, 20}, {-20, 0}}));
  input.survey.push_back(Neighbour{"11", {{0, 20}, {0, 40}, {-20, 40}, {-20, 20}}});
  // East of the lot, as the survey has it (left to the survey); north, 0.2 m off (touching
  // within the map's tolerance); west, 2 m away (not touching); and the lot itself.
  input.map.push_back(Neighbour{"11", {{0.1, 20.1}, {0.1, 40}, {-20, 40}, {-20, 20.1}}});
  input.map.push_back(Neighbour{"12", {{20, 0}, {20, 20}, {0.2, 20}, {0.2, 0}}});
  input.map.push_back(Neighbour{"13", {{0, -22}, {0, -2}, {-20, -2}, {-20, -22}}});
  input.map.push_back(Neighbour{"10", {{0.1, 0}, {0.1, 20}, {-20, 20}, {-20, 0}}});
  const Layout layout = lay_out(input, info_for(input), {});
  std::vector<std::string> numbers;
  for (const Text* t : texts_of(layout.sheets[0], Role::kNeighbourNumber)) {
    numbers.push_back(t->text);
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"11", "12"}));
  expect_clear(layout.sheets[0], "map neighbours");
}

// One piece of land is named once: the map's 26番103 (or ２６番地１０３) is the survey's 26-103,
// and the map parcel of the lot drawn is that lot.
TEST(DrawingLayout, AMapParcelOfALotTheSurveyHasIsNotNamedAgain) {
  for (const char* map_number : {"26番103", "２６番地１０３", "26-103"}) {
    SCOPED_TRACE(map_number);
    DrawingInput input;
    input.lots.push_back(lot_of("26-102", {{0, 0}, {0, 20}, {-20, 20}, {-20, 0}}));
    input.survey.push_back(Neighbour{"26-103", {{0, 20}, {0, 40}, {-20, 40}, {-20, 20}}});
    input.map.push_back(Neighbour{map_number, {{0.1, 20.1}, {0.1, 40}, {-20, 40}, {-20, 20.1}}});
    input.map.push_back(Neighbour{"26番102", {{0.1, 0}, {0.1, 20}, {-20, 20}, {-20, 0}}});
    const Layout layout = lay_out(input, info_for(input), {});
    std::vector<std::string> numbers;
    for (const Text* t : texts_of(layout.sheets[0], Role::kNeighbourNumber))
      numbers.push_back(t->text);
    EXPECT_EQ(numbers, std::vector<std::string>{"26-103"});
  }
}

TEST(DrawingLayout, SeveralLotsShareOneSheetWithTheDividingLine) {
  auto loaded = testing::load_path(std::string(KELVARA_TEST_DATA) + "/registry-survey.SIM");
  const SurveyLots lots = survey_input(*loaded->store, {"1-1", "1-2"});
  DrawingInfo info = info_for(lots.input);
  info.land_category["1-2"] = "畑";
  const Layout layout = lay_out(lots.input, info, {});
  ASSERT_EQ(layout.sheets.size(), 1u);
  const Sheet& sheet = layout.sheets[0];
  int split = 0;
  for (const Stroke& s : sheet.strokes) split += s.role == Role::kSplit ? 1 : 0;
  EXPECT_EQ(split, 1);  // the side SB-SC, drawn once
  EXPECT_TRUE(has_text(sheet, "求積表（座標法）  地番 1-1"));
  EXPECT_TRUE(has_text(sheet, "求積表（座標法）  地番 1-2"));
  EXPECT_TRUE(has_text(sheet, "803.400900 ㎡"));
  EXPECT_TRUE(has_text(sheet, "401.70 ㎡"));   // 宅地: hundredths
  EXPECT_TRUE(has_text(sheet, "402 ㎡"));      // 畑 over 10 m²: whole square metres
  EXPECT_TRUE(has_text(sheet, "-36119.950"));  // coordinates to the millimetre
  EXPECT_EQ(texts_of(sheet, Role::kLotNumber).size(), 2u);
  expect_clear(sheet, "1-1 and 1-2");
}

// The pieces of a division name the lot they came from and its registered area in the title
// block, below their own 地番, in either orientation; the tables move down clear of it.
TEST(DrawingLayout, ADivisionsSheetNamesTheLotBeforeIt) {
  auto loaded = testing::load_path(std::string(KELVARA_TEST_DATA) + "/registry-survey.SIM");
  const SurveyLots lots = survey_input(*loaded->store, {"1-1", "1-2"});
  DrawingInfo info = info_for(lots.input);
  info.divided_lot = "1";
  info.divided_area = "803.40";
  for (const bool portrait : {false, true}) {
    const Layout layout = lay_out(lots.input, info, {0, portrait, false, std::nullopt});
    ASSERT_FALSE(layout.sheets.empty());
    const Sheet& sheet = layout.sheets[0];
    const auto row = [&](const std::string& label) -> const Text* {
      for (const Text& t : sheet.texts) {
        if (t.text == label) return &t;
      }
      return nullptr;
    };
    const Text* lot = row("地番");
    const Text* before = row("分筆前の地番");
    const Text* area = row("分筆前の地積");
    const Text* scale = row("縮尺");
    ASSERT_TRUE(lot && before && area && scale);
    EXPECT_LT(lot->bounds.top, before->bounds.top);
    EXPECT_LT(before->bounds.top, area->bounds.top);
    EXPECT_LT(area->bounds.top, scale->bounds.top);
    EXPECT_TRUE(has_text(sheet, "803.40 ㎡"));
    EXPECT_TRUE(has_text(sheet, "1-1、1-2"));
    expect_clear(sheet, portrait ? "division, portrait" : "division");
  }
  // Without a division the block has no such rows.
  const Layout plain = lay_out(lots.input, info_for(lots.input), {});
  EXPECT_FALSE(has_text(plain.sheets[0], "分筆前の地番"));
}

TEST(DrawingLayout, TablesContinueOnFurtherSheetsWithNoRowLostOrRepeated) {
  // A round lot of 150 corners: its tables need more than one sheet.
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 150; ++i) {
    const double a = 2 * std::numbers::pi * i / 150;
    xy.emplace_back(15 * std::cos(a), 15 * std::sin(a));
  }
  DrawingInput input;
  input.lots.push_back(lot_of("8", xy));
  const Layout layout = lay_out(input, info_for(input), {});
  ASSERT_GE(layout.sheets.size(), 2u);
  const std::size_t count = layout.sheets.size();
  std::map<std::string, int> seen;
  for (const Sheet& sheet : layout.sheets) {
    EXPECT_EQ(sheet.count, static_cast<int>(count));
    EXPECT_TRUE(
        has_text(sheet, std::to_string(count) + "枚中" + std::to_string(sheet.number) + "枚目"));
    EXPECT_TRUE(has_text(sheet, "地積測量図"));
    // A row of the area table or of the coordinates: the name, then its X (in the side lengths'
    // table two names stand together).
    for (std::size_t i = 1; i + 1 < sheet.texts.size(); ++i) {
      const Text& t = sheet.texts[i];
      if (sheet.texts[i - 1].text.starts_with("K")) continue;
      const std::string& next = sheet.texts[i + 1].text;
      if (t.role == Role::kTable && t.text.starts_with("K") && next.size() > 4 &&
          next[next.size() - 4] == '.') {
        ++seen[t.text];
      }
    }
    expect_clear(sheet, "round, sheet " + std::to_string(sheet.number));
  }
  ASSERT_EQ(seen.size(), 150u);
  for (const auto& [name, times] : seen) EXPECT_EQ(times, 2) << name;  // area table, coordinates
}

// A survey of broken lots beside a sound one: a corner the file does not have (99), a boundary
// that crosses itself, one on a line, a spike out to a corner and back, a lot of 0.000001 m²,
// and two lots of one 地番.
// clang-format off
const std::vector<std::string> kBrokenLots = {
    "G00,01,壊れた画地,",
    "A00,",
    "A01,1,P1,0.000,0.000,,",     "A01,2,P2,0.000,20.000,,",  "A01,3,P3,-20.000,20.000,,",
    "A01,4,P4,-20.000,0.000,,",   "A01,5,P5,0.000,40.000,,",
    "A01,7,P7,100.000,100.000,,", "A01,8,P8,100.000,100.002,,", "A01,9,P9,100.001,100.000,,",
    "A01,10,Q1,200.000,0.000,,",  "A01,11,Q2,200.000,20.000,,", "A01,12,Q3,180.000,20.000,,",
    "A99,",
    "D00,1,OK,1,",    "B01,1,P1,", "B01,2,P2,", "B01,3,P3,", "B01,4,P4,", "D99,",
    "D00,2,GHOST,1,", "B01,1,P1,", "B01,2,P2,", "B01,99,P99,", "B01,4,P4,", "D99,",
    "D00,3,CROSS,1,", "B01,1,P1,", "B01,3,P3,", "B01,2,P2,", "B01,4,P4,", "D99,",
    "D00,4,LINE,1,",  "B01,1,P1,", "B01,2,P2,", "B01,5,P5,", "D99,",
    "D00,5,SPIKE,1,", "B01,1,P1,", "B01,2,P2,", "B01,5,P5,", "B01,2,P2,", "B01,3,P3,",
    "B01,4,P4,", "D99,",
    "D00,6,TINY,1,",  "B01,7,P7,", "B01,8,P8,", "B01,9,P9,", "D99,",
    "D00,7,5,1,",     "B01,1,P1,", "B01,2,P2,", "B01,3,P3,", "B01,4,P4,", "D99,",
    "D00,8,5,1,",     "B01,10,Q1,", "B01,11,Q2,", "B01,12,Q3,", "D99,",
};
// clang-format on

// A broken lot is a fault of the pre-flight, named with what the geometry checks found, and a
// draft lists it in the margin; the sound lot has none.
TEST(DrawingLayout, BrokenLotsAreRefusedWithTheFinding) {
  auto loaded = testing::load_lines(kBrokenLots);
  const SurveyStore& store = *loaded->store;
  const SurveyLots sound = survey_input(store, {"OK"});
#ifdef KELVARA_WITH_CHECKS
  EXPECT_TRUE(sound.input.faults.empty());
  EXPECT_TRUE(missing_items(sound.input, info_for(sound.input), std::nullopt).empty());
  // The same check as the division calls it, by the parcels' places in the file.
  EXPECT_TRUE(boundary_faults(store, {1}).empty());
  // CROSS crosses itself and, a symmetric bow-tie, has no area; LINE has none.
  EXPECT_EQ(boundary_faults(store, {1, 3, 4}).size(), 3u);
  const std::pair<const char*, const char*> cases[] = {
      {"GHOST", "座標なしの点"}, {"CROSS", "境界の交差"}, {"LINE", "面積ゼロ"},
      {"SPIKE", "境界の交差"},   {"TINY", "0.000001 ㎡"}, {"5", "2 つの画地"},
  };
#else
  // Without the geometry checks no boundary is known to be sound: every sheet is a draft.
  EXPECT_EQ(sound.input.faults.size(), 1u);
  const std::pair<const char*, const char*> cases[] = {{"CROSS", "検査していません"},
                                                       {"5", "2 つの画地"}};
#endif
  for (const auto& [lot, finding] : cases) {
    const SurveyLots lots = survey_input(store, {lot});
    ASSERT_EQ(lots.input.lots.size(), 1u) << lot;
    const std::vector<std::string> missing =
        missing_items(lots.input, info_for(lots.input), std::nullopt);
    const auto named = std::find_if(missing.begin(), missing.end(), [&](const std::string& m) {
      return m.find(finding) != std::string::npos;
    });
    ASSERT_NE(named, missing.end()) << lot << ": " << (missing.empty() ? "" : missing[0]);
    EXPECT_NE(named->find(std::string("地番「") + lot + "」"), std::string::npos) << *named;
    LayoutOptions draft;
    draft.draft = true;
    const Layout layout = lay_out(lots.input, info_for(lots.input), draft);
    ASSERT_FALSE(layout.sheets.empty()) << lot;
    const auto margin = texts_of(layout.sheets[0], Role::kDraft);
    ASSERT_EQ(margin.size(), 2u);
    EXPECT_NE(margin[1]->text.find(finding), std::string::npos) << margin[1]->text;
  }
}

TEST(DrawingLayout, MissingItemsAreListedByName) {
  DrawingInput input;
  input.lots.push_back(lot_of("1", {{0, 0}, {0, 10}, {-10, 10}}));
  input.named_points.push_back(Corner{"T1", {50, 50}});
  const Date today{2026, 11, 25};
  struct Case {
    void (*blank)(DrawingInfo&);
    const char* item;
  };
  const Case cases[] = {
      {[](DrawingInfo& i) { i.author.clear(); }, "作成者"},
      {[](DrawingInfo& i) { i.applicant.clear(); }, "申請人"},
      {[](DrawingInfo& i) { i.district.clear(); }, "地番区域"},
      {[](DrawingInfo& i) { i.zone = 0; }, "座標系"},
      {[](DrawingInfo& i) { i.surveyed.reset(); }, "測量年月日"},
      {[](DrawingInfo& i) { i.drawn.reset(); }, "作成年月日"},
      {[](DrawingInfo& i) { i.land_category.clear(); }, "地番「1」の地目"},
      {[](DrawingInfo& i) { i.land_category["1"] = "宅地です"; }, "は登記の地目ではありません"},
      // Blanks, half- or full-width, are no value.
      {[](DrawingInfo& i) { i.author = "\u3000"; }, "作成者"},
      {[](DrawingInfo& i) { i.applicant = " "; }, "申請人"},
      {[](DrawingInfo& i) { i.district = "\u3000\u3000"; }, "地番区域"},
      {[](DrawingInfo& i) { i.land_category["1"] = " \u3000"; }, "地番「1」の地目"},
      // A survey after its drawing, a date far ahead of today.
      {[](DrawingInfo& i) {
         i.surveyed = Date{2026, 11, 26};
       },
       "測量年月日（令和8年11月26日は作成年月日 令和8年11月25日 より後です）"},
      {[](DrawingInfo& i) {
         i.drawn = i.surveyed = Date{2099, 1, 1};
       },
       "今日から 30 日より先"},
      {[](DrawingInfo& i) {
         i.drawn = Date{2026, 12, 26};
       },
       "作成年月日（令和8年12月26日"},
      // A control point the survey does not have would be listed without coordinates.
      {[](DrawingInfo& i) { i.control_points["T9"] = "4級基準点"; }, "基本三角点等「T9」"},
  };
  EXPECT_TRUE(missing_items(input, info_for(input), today).empty());
  for (const Case& c : cases) {
    DrawingInfo info = info_for(input);
    c.blank(info);
    const std::vector<std::string> missing = missing_items(input, info, today);
    ASSERT_GE(missing.size(), 1u) << c.item;
    EXPECT_NE(missing[0].find(c.item), std::string::npos) << missing[0];
    EXPECT_LE(missing.size(), 2u) << c.item;  // 2099 is too far ahead for both dates
  }
  // Up to 30 days ahead a date stands (a sheet dated for its filing); a known control point,
  // or one left without a name, is no fault.
  DrawingInfo ahead = info_for(input);
  ahead.drawn = Date{2026, 12, 25};
  ahead.control_points = {{"T1", "4級基準点"}, {"T8", "\u3000"}};
  EXPECT_TRUE(missing_items(input, ahead, today).empty());
  // A draft carries its mark and the list in the margin.
  DrawingInfo info = info_for(input);
  info.author.clear();
  LayoutOptions options;
  options.draft = true;
  const Layout layout = lay_out(input, info, options);
  const auto draft = texts_of(layout.sheets[0], Role::kDraft);
  ASSERT_EQ(draft.size(), 2u);
  EXPECT_EQ(draft[0]->text, "下書き");
  EXPECT_NE(draft[1]->text.find("作成者"), std::string::npos);
  EXPECT_GT(draft[1]->bounds.top, 247 - 1e-9);  // below the frame
}

// Labels crowded together: every corner's name finds a place (with a leader where it stands
// off), and no leader crosses another name, another leader, a line or a mark.
TEST(DrawingLayout, CrowdedCornersGetTheirNamesWithLeadersThatCrossNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> xy;
  };
  std::vector<Case> cases;
  // Twelve corners 0.6 m apart: a small round lot, and a row along a lot's side.
  Case round{"round of 12", {}};
  const double radius = 0.6 / (2 * std::sin(std::numbers::pi / 12));
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * std::numbers::pi * i / 12;
    round.xy.emplace_back(radius * std::cos(a), radius * std::sin(a));
  }
  cases.push_back(round);
  Case row{"row of 12", {}};
  for (int i = 0; i < 12; ++i) row.xy.emplace_back(0, i * 0.6 + (i % 2) * 0.05);
  row.xy.emplace_back(-8, 6.6);
  row.xy.emplace_back(-8, 0);
  cases.push_back(row);
  for (const Case& c : cases) {
    DrawingInput input;
    input.lots.push_back(lot_of("3", c.xy));
    input.survey.push_back(Neighbour{"4", {{0, 0}, {5, 0}, {5, 6.6}, {0, 6.6}}});
    LayoutOptions options;
    options.scale = 250;
    const Layout layout = lay_out(input, info_for(input), options);
    const Sheet& sheet = layout.sheets[0];
    expect_clear(sheet, c.what);
    EXPECT_EQ(texts_of(sheet, Role::kCornerLabel).size(), input.lots[0].corners.size()) << c.what;
  }
}

// A name that finds no place is said on the sheet, in a table of what the figure could not
// show, and in the notes.
TEST(DrawingLayout, ALabelWithNoPlaceIsListedOnTheSheet) {
  // 400 corners on a circle of 2 m at 1/250: far more names than room.
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 400; ++i) {
    const double a = 2 * std::numbers::pi * i / 400;
    xy.emplace_back(2 * std::cos(a), 2 * std::sin(a));
  }
  DrawingInput input;
  input.lots.push_back(lot_of("6", xy));
  input.survey.push_back(Neighbour{"7", {{2, 2}, {2, 9}, {-2, 9}, {-2, 2}}});
  LayoutOptions options;
  options.scale = 250;
  const Layout layout = lay_out(input, info_for(input), options);
  const std::size_t placed = texts_of(layout.sheets[0], Role::kCornerLabel).size();
  ASSERT_LT(placed, 400u);
  bool table = false;
  std::size_t listed = 0;
  for (const Sheet& sheet : layout.sheets) {
    bool in_table = false;
    for (const Text& t : sheet.texts) {
      if (t.text.starts_with("図の中に置けなかった表示")) table = in_table = true;
      // The names stand in lines, comma-separated, after the kind 点名.
      if (in_table && t.role == Role::kTable && t.text.starts_with("K")) {
        listed += static_cast<std::size_t>(std::count(t.text.begin(), t.text.end(), ',')) + 1;
      }
    }
    expect_clear(sheet, "400 corners");
  }
  EXPECT_TRUE(table);
  EXPECT_EQ(listed, 400 - placed);
  EXPECT_FALSE(layout.notes.empty());
}

// The neighbours' 地番: the survey's, on a strip too thin for the text (set beside it with a
// leader); the ones typed into the information beyond the side or the corner named; a typed
// corner the lots do not have, or no neighbour at all, is missing.
TEST(DrawingLayout, EveryNeighbourIsNamedOrTheSheetIsRefused) {
  DrawingInput input;
  input.lots.push_back(lot_of("10", {{0, 0}, {0, 20}, {-20, 20}, {-20, 0}}));
  // A strip 0.3 m wide north of the lot: 1.2 mm on the sheet.
  input.survey.push_back(Neighbour{"11", {{0, 0}, {0.3, 0}, {0.3, 20}, {0, 20}}});
  DrawingInfo info = info_for(input);
  info.neighbours["125-9"] = "K2,K3";  // east of the side K2-K3
  info.neighbours["道"] = "K4";        // beyond the south-west corner
  Layout layout = lay_out(input, info, {});
  ASSERT_EQ(layout.missing, std::vector<std::string>{});
  const Sheet& sheet = layout.sheets[0];
  expect_clear(sheet, "neighbours");
  std::map<std::string, const Text*> numbers;
  for (const Text* t : texts_of(sheet, Role::kNeighbourNumber)) numbers[t->text] = t;
  ASSERT_EQ(numbers.size(), 3u);
  const auto centre = [](const Text* t) {
    return Pos{(t->bounds.left + t->bounds.right) / 2, (t->bounds.top + t->bounds.bottom) / 2};
  };
  // The lot spans 80 mm; K2-K3 is its east side, K4 its south-west corner.
  const Pos k2 = sheet.circles[1].centre, k3 = sheet.circles[2].centre,
            k4 = sheet.circles[3].centre;
  EXPECT_GT(centre(numbers["125-9"]).x, k2.x);
  EXPECT_LT(centre(numbers["125-9"]).x, k2.x + 20);
  EXPECT_GT(centre(numbers["125-9"]).y, k2.y);
  EXPECT_LT(centre(numbers["125-9"]).y, k3.y);
  EXPECT_LT(centre(numbers["道"]).x, k4.x);
  EXPECT_GT(centre(numbers["道"]).y, k4.y);
  // The strip's 地番 stands off it with a leader that starts inside the strip.
  const Text* strip = numbers["11"];
  bool leader = false;
  for (const Stroke& s : sheet.strokes) {
    if (s.role == Role::kLeader && s.points.back() == strip->at) {
      leader = true;
      EXPECT_LT(s.points.front().y, k2.y);
      EXPECT_GT(s.points.front().y, k2.y - 1.2);
    }
  }
  EXPECT_TRUE(leader);

  struct Refused {
    std::map<std::string, std::string> typed;
    bool with_survey;
    const char* item;
  };
  for (const Refused& r :
       {Refused{{}, false, "隣接地の地番"}, Refused{{{"12", "K9"}}, true, "隣接地「12」"},
        Refused{{{"12", "K1,K3"}}, true, "隣接地「12」"}}) {
    DrawingInput plain;
    plain.lots = input.lots;
    if (r.with_survey) plain.survey = input.survey;
    DrawingInfo typed = info_for(plain);
    typed.neighbours = r.typed;
    layout = lay_out(plain, typed, {});
    ASSERT_EQ(layout.missing.size(), 1u) << r.item;
    EXPECT_NE(layout.missing[0].find(r.item), std::string::npos) << layout.missing[0];
  }
}

// Two neighbours that share a side: it is one dashed line (two strokes in opposite senses
// would fill each other's gaps and read as solid).
TEST(DrawingLayout, ASideTwoNeighboursShareIsDrawnOnce) {
  DrawingInput input;
  input.lots.push_back(lot_of("1", {{0, 0}, {0, 20}, {-20, 20}, {-20, 0}}));
  input.survey.push_back(Neighbour{"2", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  input.survey.push_back(Neighbour{"3", {{0, 10}, {10, 10}, {10, 20}, {0, 20}}});
  const Layout layout = lay_out(input, info_for(input), {});
  std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, int> strokes;
  for (const Stroke& s : layout.sheets[0].strokes) {
    if (s.role != Role::kNeighbour) continue;
    const std::pair<double, double> a{s.points[0].x, s.points[0].y},
        b{s.points[1].x, s.points[1].y};
    ++strokes[{std::min(a, b), std::max(a, b)}];
  }
  EXPECT_EQ(strokes.size(), 5u);  // three sides of each but the one they share
  for (const auto& [ends, count] : strokes) EXPECT_EQ(count, 1);
  EXPECT_EQ(dash_lengths(Dash::kChain), (std::vector<double>{4.0, 0.7, 0.5, 0.7}));
}

// A keyhole lot (a ring with a hole, walked in and out along one edge): the walk-in is no
// boundary, so no line and no length are drawn for it.
TEST(DrawingLayout, AKeyholeLotsWalkInIsNotDrawn) {
  DrawingInput input;
  Lot lot{"20", {}};
  const std::vector<std::pair<const char*, std::pair<double, double>>> walk = {
      {"A", {0, 0}},     {"B", {0, 30}},    {"C", {-30, 30}},  {"D", {-30, 0}},
      {"A", {0, 0}},     {"H1", {-10, 10}}, {"H4", {-20, 10}}, {"H3", {-20, 20}},
      {"H2", {-10, 20}}, {"H1", {-10, 10}}};
  for (const auto& [name, xy] : walk) lot.corners.push_back(Corner{name, {xy.first, xy.second}});
  input.lots.push_back(lot);
  input.survey.push_back(Neighbour{"21", {{0, 0}, {10, 0}, {10, 30}, {0, 30}}});
  const Layout layout = lay_out(input, info_for(input), {});
  const Sheet& sheet = layout.sheets[0];
  int sides = 0;
  for (const Stroke& s : sheet.strokes) sides += s.role == Role::kLot ? 1 : 0;
  EXPECT_EQ(sides, 8);  // four round the lot, four round the hole
  // 14.142 is the walk-in's length (A to H1).
  EXPECT_FALSE(has_text(sheet, "14.142"));
  EXPECT_TRUE(has_text(sheet, "30.000") && has_text(sheet, "10.000"));
  EXPECT_TRUE(has_text(sheet, "800.00 ㎡"));
  // The area tables: the ring's four corners and the hole's four, each corner once (and once
  // more in the coordinate list).
  for (const char* name : {"A", "H1"}) {
    int rows = 0;
    for (const Text& t : sheet.texts) rows += t.role == Role::kTable && t.text == name ? 1 : 0;
    EXPECT_EQ(rows, 2) << name;
  }
  EXPECT_TRUE(has_text(sheet, "1800.000000 ㎡"));  // the ring's double area
  EXPECT_TRUE(has_text(sheet, "1600.000000 ㎡"));  // less the hole's
  expect_clear(sheet, "keyhole");
}

// A sliver lot keeps its 地番 at a readable size: outside the lot, with a leader into it.
TEST(DrawingLayout, ASliverLotsNumberStandsOutsideWithALeader) {
  DrawingInput input;
  input.lots.push_back(lot_of("30", {{0, 0}, {0, 20}, {-0.4, 20}, {-0.4, 0}}));
  input.survey.push_back(Neighbour{"31", {{0, 0}, {10, 0}, {10, 20}, {0, 20}}});
  const Layout layout = lay_out(input, info_for(input), {});
  const Sheet& sheet = layout.sheets[0];
  const auto numbers = texts_of(sheet, Role::kLotNumber);
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_GE(numbers[0]->size, 3.5);
  bool leader = false;
  for (const Stroke& s : sheet.strokes) {
    if (s.role != Role::kLeader || s.points.back() != numbers[0]->at) continue;
    leader = true;
    // It starts inside the lot: between its north and south sides on the sheet.
    EXPECT_GT(s.points.front().y, sheet.circles[0].centre.y);
    EXPECT_LT(s.points.front().y, sheet.circles[3].centre.y);
  }
  EXPECT_TRUE(leader);
  expect_clear(sheet, "sliver");
}

// Side lengths read from the bottom or from the right of the sheet, never top to bottom, and
// the pieces of one straight side all read the same way.
TEST(DrawingLayout, SideLengthsReadFromTheBottomOrTheRight) {
  DrawingInput input;
  // The east side runs steeply down to the south-east in three pieces of one straight line.
  input.lots.push_back(
      lot_of("40", {{0, 0}, {0, 10}, {-6, 10.6}, {-12, 11.2}, {-18, 11.8}, {-18, 0}}));
  input.survey.push_back(Neighbour{"41", {{0, 0}, {5, 0}, {5, 10}, {0, 10}}});
  const Layout layout = lay_out(input, info_for(input), {});
  std::vector<double> angles;
  for (const Text* t : texts_of(layout.sheets[0], Role::kSideLength)) {
    EXPECT_GT(t->angle, -45) << t->text;
    EXPECT_LE(t->angle, 135) << t->text;
    if (t->text == "6.030") angles.push_back(t->angle);
  }
  ASSERT_EQ(angles.size(), 3u);
  EXPECT_EQ(angles[0], angles[1]);
  EXPECT_EQ(angles[1], angles[2]);
}

// The tables' half: the legend lists kinds of mark only (a corner without one is its ・), the
// control points count T4 before T10, a table that does not fit below the others goes beside
// them before a further sheet is added, and a legend split into columns keeps its headings
// apart.
TEST(DrawingLayout, TablesListMarksAndPointsInOrderAndUseTheRoomThereIs) {
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 10; ++i) {
    const double a = -2 * std::numbers::pi * i / 10;
    xy.emplace_back(12 * std::cos(a), 12 * std::sin(a));
  }
  DrawingInput input;
  input.lots.push_back(lot_of("50", xy));
  input.survey.push_back(Neighbour{"51", {{12, 0}, {30, 0}, {30, 20}, {12, 20}}});
  input.named_points = {Corner{"T10", {40, 40}}, Corner{"T4", {41, 41}}};
  DrawingInfo info = info_for(input);
  for (int i = 1; i <= 10; ++i) {
    info.markers["K" + std::to_string(i)] = i % 2 ? "コンクリート杭" : "金属標";
  }
  info.markers["K10"] = "なし";
  info.control_points = {{"T10", "4級基準点"}, {"T4", "4級基準点"}};
  for (const bool portrait : {false, true}) {
    LayoutOptions options;
    options.portrait = portrait;
    const Layout layout = lay_out(input, info, options);
    EXPECT_EQ(layout.sheets.size(), 1u) << portrait;
    const Sheet& sheet = layout.sheets[0];
    EXPECT_TRUE(has_text(sheet, "コンクリート杭") && has_text(sheet, "金属標"));
    EXPECT_TRUE(has_text(sheet, "K2,K4,K6,K8"));  // K10 has none
    int none = 0;
    std::size_t t4 = 0, t10 = 0;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
      const Text& t = sheet.texts[i];
      if (t.role != Role::kTable) continue;
      if (t.text == "なし" && i + 1 < sheet.texts.size() &&
          sheet.texts[i + 1].text.starts_with("K")) {
        ++none;  // a legend row of the kind なし (the coordinate table's なし follows a Y)
      }
      if (t.text == "T4") t4 = i;
      if (t.text == "T10") t10 = i;
    }
    EXPECT_EQ(none, 0);
    ASSERT_TRUE(t4 > 0 && t10 > 0);
    EXPECT_LT(t4, t10);
    expect_clear(sheet, portrait ? "tables, portrait" : "tables");
  }
  // Many marked corners: the legend runs into columns and continued parts, headings apart.
  std::vector<std::pair<double, double>> many;
  for (int i = 0; i < 400; ++i) {
    const double a = -2 * std::numbers::pi * i / 400;
    many.emplace_back(30 * std::cos(a), 30 * std::sin(a));
  }
  DrawingInput big;
  big.lots.push_back(lot_of("52", many));
  big.survey.push_back(Neighbour{"53", {{30, 0}, {50, 0}, {50, 20}, {30, 20}}});
  DrawingInfo marks = info_for(big);
  for (int i = 1; i <= 400; ++i) {
    marks.markers["K" + std::to_string(i)] = "標" + std::to_string(i % 40);
  }
  for (const bool portrait : {false, true}) {
    LayoutOptions options;
    options.portrait = portrait;
    const Layout layout = lay_out(big, marks, options);
    for (const Sheet& sheet : layout.sheets) {
      expect_clear(sheet, "legend, sheet " + std::to_string(sheet.number));
    }
  }
}

// A neighbour whose sides run all over the figure leaves the north arrow no free corner: its
// dashed lines give way where the arrow stands, the lot's never.
TEST(DrawingLayout, TheNorthArrowStandsClearOfEveryLine) {
  DrawingInput input;
  input.lots.push_back(lot_of("60", {{0, 0}, {0, 20}, {-20, 20}, {-20, 0}}));
  Neighbour saw{"61", {{0, 0}}};
  for (int k = -30; k <= 30; ++k)
    saw.ring.push_back(geometry::Point{k % 2 ? 120.0 : -120.0, k * 2.0});
  input.survey.push_back(saw);
  const Layout layout = lay_out(input, info_for(input), {});
  const Sheet& sheet = layout.sheets[0];
  Rect arrow{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Stroke& s : sheet.strokes) {
    if (s.role != Role::kNorthArrow) continue;
    for (const Pos& p : s.points) {
      arrow = Rect{std::min(arrow.left, p.x), std::min(arrow.top, p.y), std::max(arrow.right, p.x),
                   std::max(arrow.bottom, p.y)};
    }
  }
  ASSERT_LT(arrow.left, arrow.right);
  const std::array<Pos, 4> box = {Pos{arrow.left, arrow.top}, Pos{arrow.right, arrow.top},
                                  Pos{arrow.right, arrow.bottom}, Pos{arrow.left, arrow.bottom}};
  int neighbour_lines = 0;
  for (const Stroke& s : sheet.strokes) {
    if (s.role == Role::kNorthArrow || s.role == Role::kFrame) continue;
    neighbour_lines += s.role == Role::kNeighbour ? 1 : 0;
    for (std::size_t k = 0; k + 1 < s.points.size(); ++k) {
      EXPECT_FALSE(segment_meets_box(s.points[k], s.points[k + 1], box))
          << "a line under the arrow";
    }
  }
  EXPECT_GT(neighbour_lines, 20);
}

// Two lots of the district drawn together at 1/1000: every neighbour's 地番 is on the sheet,
// the two whose label point and nearest places are taken among them (there is room further
// inside each).
TEST(DrawingLayout, EveryNeighbourOfTheDistrictsLotsIsNamed) {
  auto loaded = testing::load_path(std::string(KELVARA_TEST_DATA) + "/district-600.SIM");
  const SurveyLots lots = survey_input(*loaded->store, {"堤1", "272-1"});
  ASSERT_EQ(lots.input.lots.size(), 2u);
  const Layout layout = lay_out(lots.input, info_for(lots.input), {});
  EXPECT_EQ(layout.missing, std::vector<std::string>{});
  std::set<std::string> numbers;
  for (const Text* t : texts_of(layout.sheets[0], Role::kNeighbourNumber)) numbers.insert(t->text);
  EXPECT_TRUE(numbers.contains("303") && numbers.contains("道3"));
  expect_clear(layout.sheets[0], "堤1 and 272-1");
}

}  // namespace
}  // namespace kelvara::drawing
