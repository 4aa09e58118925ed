#include "drawing/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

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
      if (s.role == Role::kOther) continue;  // a leader runs to its label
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
    const Layout layout = lay_out(lots.input, info, {0, portrait, false});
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

TEST(DrawingLayout, MissingItemsAreListedByName) {
  DrawingInput input;
  input.lots.push_back(lot_of("1", {{0, 0}, {0, 10}, {-10, 10}}));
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
  };
  EXPECT_TRUE(missing_items(input, info_for(input)).empty());
  for (const Case& c : cases) {
    DrawingInfo info = info_for(input);
    c.blank(info);
    const std::vector<std::string> missing = missing_items(input, info);
    ASSERT_EQ(missing.size(), 1u) << c.item;
    EXPECT_NE(missing[0].find(c.item), std::string::npos) << missing[0];
  }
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

}  // namespace
}  // namespace kelvara::drawing
