#include "reports/range_coordinates.h"

#include <gtest/gtest.h>

#include <random>

#include "core/marks.h"
#include "core/numeric.h"
#include "core/ordering.h"
#include "core/range_search.h"
#include "tests/reports/print_playback.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::play;

const std::string kHeading = "番 号 　  名　称　　　　　          Ｘ　　　     Ｙ";
const std::string kNothing = "近くの座標を検索しましたが、範囲内には見つかりませんでした";

// Parcel "1" (row 0) is the square 1-2-3-4 of 10 m; parcel "2" (row 1) is 9-10-11 and shares
// point 3. Point 6 lies exactly 5 m from point 1, point 7 just inside 5 m, point 8 far away,
// point 12 near both 1 and 2; point 9 is a vertex of parcel 2 close to point 3.
// clang-format off
std::unique_ptr<testing::Loaded> district() {
  return testing::load_lines({
      "A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,0,10,",
      "A01,6,K6,-3,-4,", "A01,7,K7,-3,-3.999,", "A01,8,K8,100,100,", "A01,9,K9,12,12,",
      "A01,10,K10,50,50,", "A01,11,K11,50,60,", "A01,12,ABCDEFGHIJKLMN,5,-1,",
      "D00,1,1,1,", "B01,1,x,", "B01,2,x,", "B01,3,x,", "B01,4,x,",
      "D00,2,2,1,", "B01,9,x,", "B01,10,x,", "B01,11,x,", "B01,3,x,"});
}
// clang-format on

struct RangeRun {
  bool printed = false;
  std::vector<std::string> ops;
  std::vector<std::string> messages;
};

RangeRun run(testing::Loaded& l, const std::string& range, bool exclude,
             std::int32_t height = 289) {
  MainSettings settings;
  settings.range_text = range;
  settings.exclude_parcel_points = exclude;
  RecordingPrinter printer;
  printer.metrics = {0, static_cast<double>(height), static_cast<double>(height)};
  ScriptedMessages messages;
  RangeRun r;
  r.printed = print_range_coordinates(*l.store, l.list, settings, printer, messages);
  r.ops = printer.ops;
  r.messages = messages.shown;
  return r;
}

// The point numbers of the printed lines, in order.
std::vector<int> listed(const RangeRun& r) {
  std::vector<int> out;
  for (const auto& line : play(r.ops).lines) {
    if (line.text != kHeading) out.push_back(std::stoi(line.text.substr(0, 5)));
  }
  return out;
}

TEST(RangeCoordinates, EveryOperationOfAShortList) {
  auto l = district();
  l->select_rows({0});
  const RangeRun r = run(*l, "5", true);
  EXPECT_TRUE(r.printed);
  EXPECT_TRUE(r.messages.empty());
  std::vector<std::string> want = {
      "font-size 12", "font-name ＭＳ 明朝", "font-size 12", "y 1000", "line",
      "x 2000",       "line " + kHeading,    "font-size 2",  "line",   "font-size 13"};
  const std::string blanks = "　　　　　　　　　　";  // the name filled to 12 characters
  for (const std::string& line : {"    1  Ｋ１" + blanks + "         0.000         0.000",
                                  "    2  Ｋ２" + blanks + "        10.000         0.000",
                                  "    3  Ｋ３" + blanks + "        10.000        10.000",
                                  "    4  Ｋ４" + blanks + "         0.000        10.000",
                                  "    7  Ｋ７" + blanks + "        -3.000        -3.999"}) {
    for (const char* op : {"x 2000", "font-size 12"}) want.push_back(op);
    want.push_back("line " + line);
    for (const char* op : {"font-size 2", "line", "font-size 13"}) want.push_back(op);
  }
  want.push_back("end");
  EXPECT_EQ(r.ops, want);
}

TEST(RangeCoordinates, WhatIsFound) {
  struct Case {
    std::vector<int> rows;
    std::string range;
    bool exclude;
    std::vector<int> listed;  // empty: the message and nothing printed
  } cases[] = {
      // Point 6 at exactly 5 m is not found, point 7 just inside is; parcel 2's vertex 9 only
      // when vertices of other parcels may be taken. Point 3 belongs to both parcels and is
      // listed as a vertex of the selected one.
      {{0}, "5", true, {1, 2, 3, 4, 7}},
      {{0}, "5", false, {1, 2, 3, 4, 7, 9}},
      // Each point once, in ascending order, however many vertices it is near.
      {{0}, "11", true, {1, 2, 3, 4, 6, 7, 12}},
      // A second run sees only the second selection: parcel 1's points are no longer listed.
      {{1}, "11", false, {2, 3, 4, 9, 10, 11}},
      // Nothing near the selection: its own points are not printed either.
      {{1}, "11", true, {}},
      {{}, "50", false, {}},
  };
  auto l = district();
  const std::vector<std::int32_t> loaded = l->store->pt_state;
  for (const auto& c : cases) {
    l->list.clear_parcels();
    for (int row : c.rows) l->select_rows({row});
    const RangeRun r = run(*l, c.range, c.exclude);
    const std::string label = "rows " + std::to_string(c.rows.size()) + " range " + c.range;
    EXPECT_EQ(listed(r), c.listed) << label;
    EXPECT_EQ(r.printed, !c.listed.empty()) << label;
    if (c.listed.empty()) {
      EXPECT_TRUE(r.ops.empty()) << label;
      EXPECT_EQ(r.messages, std::vector<std::string>{kNothing}) << label;
    }
    // The survey keeps the marks of the load.
    EXPECT_EQ(l->store->pt_state, loaded) << label;
  }
}

// A range that searches nothing prints nothing, and the message says why and what such a range
// is for; a range that is no number says so.
TEST(RangeCoordinates, ARangeThatSearchesNothingSaysWhy) {
  const std::string zero =
      " m なので、範囲内座標は印刷しません。\n0 より大きい距離を入力してください"
      "（0 は、ＳＩＭＡテキストとプロットに画地の点だけを出力する指定です）。";
  const std::pair<const char*, std::string> cases[] = {
      {"0", "座標抽出範囲が 0" + zero},
      {" -5", "座標抽出範囲が -5" + zero},
      {"", "座標抽出範囲が 0" + zero},
      {"abc", "座標抽出範囲「abc」は数ではありません。\n距離を m 単位の数で入力してください。"},
  };
  auto l = district();
  l->select_rows({0});
  for (const auto& [range, message] : cases) {
    const RangeRun r = run(*l, range, false);
    EXPECT_FALSE(r.printed) << range;
    EXPECT_TRUE(r.ops.empty()) << range;
    EXPECT_EQ(r.messages, std::vector<std::string>{message}) << range;
  }
}

TEST(RangeCoordinates, NoMarksLeftBehind) {
  auto l = district();
  l->select_rows({0});
  ASSERT_TRUE(run(*l, "11", false).printed);
  // The run's marks are its own: the survey keeps the marks of the load (parcel 2's vertex 9,
  // found by the run, is still a boundary point).
  const auto& state = l->store->pt_state;
  EXPECT_EQ((std::vector<std::int32_t>(state.begin() + 1, state.begin() + 13)),
            (std::vector<std::int32_t>{2, 2, 2, 2, 0, 1, 1, 1, 2, 2, 2, 1}));
  // A name of more than 12 characters is cut, then widened.
  const auto pb = play(run(*l, "11", false).ops);
  EXPECT_EQ(pb.lines.back().text, "   12  ＡＢＣＤＥＦＧＨＩＪＫＬ         5.000        -1.000");
}

TEST(RangeCoordinates, PageBreaksAtTheCapacity) {
  auto l = district();
  l->select_rows({0});
  // 60 mm: a capacity of 4, two point lines a page. Seven points: four pages, the last
  // break coming just before the end adds no page of its own.
  const RangeRun seven = run(*l, "11", true, 60);
  const auto pb = play(seven.ops);
  EXPECT_EQ(pb.pages, 4);
  EXPECT_EQ(pb.texts(4), (std::vector<std::string>{kHeading, pb.lines.back().text}));
  EXPECT_EQ(std::count(seven.ops.begin(), seven.ops.end(), "page"), 3);
  // Six points fill three pages exactly; the break after the last line is followed by the end.
  l->list.clear_parcels();
  l->select_rows({1});
  const RangeRun six = run(*l, "11", false, 60);
  EXPECT_EQ(play(six.ops).pages, 3);
  EXPECT_EQ((std::vector<std::string>(six.ops.end() - 2, six.ops.end())),
            (std::vector<std::string>{"page", "end"}));
  // Below 55 mm the counter never meets the capacity: one long page.
  l->list.clear_parcels();
  l->select_rows({0});
  EXPECT_EQ(play(run(*l, "11", false, 50).ops).pages, 1);
}

// A data set of random points around large coordinates, where the index's 32-bit floats are
// coarser than the coordinates' millimetres, with candidates placed right at the range's edge.
void fill_random(SurveyStore& store, std::mt19937& rng, double range, std::int32_t n) {
  store.reset();
  store.grow_points(n);
  std::uniform_real_distribution<double> spread(-60.0, 60.0);
  std::uniform_int_distribution<int> kind(0, 9);
  const double base_x = (rng() % 2 ? 1 : -1) * 123456.789;
  const double base_y = -98765.432;
  const double edge[] = {-range - 0.001, -range, -range + 0.001,
                         range - 0.001,  range,  range + 0.001};
  for (std::int32_t p = 1; p <= n; ++p) {
    const auto i = SurveyStore::idx(p);
    const int k = kind(rng);
    if (k == 0) continue;  // an undefined point
    double x = base_x + spread(rng);
    double y = base_y + spread(rng);
    if (k >= 8 && p > 1 && store.pt_state[i - 1] != kNoCoordinate) {
      // Beside the previous point, at or near the range along one axis.
      const double d = edge[static_cast<std::size_t>(rng() % 6)];
      x = store.pt_x[i - 1] + (k == 8 ? d : 0);
      y = store.pt_y[i - 1] + (k == 9 ? d : 0);
    }
    round_half_up(x, 3);
    round_half_up(y, 3);
    store.pt_x[i] = x;
    store.pt_y[i] = y;
    store.xsort_x[i] = static_cast<float>(x);
    store.xsort_pt[i] = p;
    store.pt_state[i] = k <= 4 ? kLoaded : (k <= 6 ? kBoundary : kSelectedBoundary);
  }
  store.max_point_no = n;
  SHELLSORTx(store);
}

TEST(RangeSearch, TheIndexFindsExactlyWhatThePairComparisonFinds) {
  auto store = std::make_unique<SurveyStore>();
  std::mt19937 rng(20261213);
  int found_runs = 0;
  for (int round = 0; round < 40; ++round) {
    const double range = std::vector<double>{0.5, 3, 5, 50}[static_cast<std::size_t>(round % 4)];
    const bool exclude = round % 3 == 0;
    fill_random(*store, rng, range, 1500);
    ASSERT_TRUE(x_index_usable(*store));
    if (round % 10 == 9) {
      // An index that does not match the points is not walked.
      std::swap(store->xsort_x[1], store->xsort_x[700]);
      ASSERT_FALSE(x_index_usable(*store));
    }
    const PointMarks before(*store);
    PointMarks index_marks = before;
    const bool by_index =
        find_points_in_range(*store, index_marks, RangePolicy::kEveryNearPoint, range, exclude);
    PointMarks pair_marks = before;
    const bool by_pairs = find_points_in_range_by_pairs(*store, pair_marks, range, exclude);
    EXPECT_EQ(by_index, by_pairs) << round;
    EXPECT_EQ(index_marks.states(), pair_marks.states()) << round;
    found_runs += by_pairs ? 1 : 0;
  }
  EXPECT_GT(found_runs, 20);
}

// A file with a coordinate that no table can hold still has a usable X index: the point is
// kept out of the load, so the search walks the index instead of comparing every pair.
TEST(RangeSearch, AnUnusableCoordinateLeavesTheIndexUsable) {
  auto l = testing::load_lines({"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,",
                                "A01,4,K4,1e300,0,", "A01,5,K5,-1e39,0,", "A01,6,K6,12,12,",
                                "D00,1,1,1,", "B01,1,", "B01,2,", "B01,3,"});
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  order_x_index(*l->store);
  EXPECT_TRUE(x_index_usable(*l->store));
  l->select_rows({0});
  const RangeRun r = run(*l, "5", true);
  EXPECT_EQ(listed(r), (std::vector<int>{1, 2, 3, 6}));
  for (const std::string& op : r.ops) EXPECT_EQ(op.find("Infinity"), std::string::npos) << op;
}

}  // namespace
}  // namespace kelvara
