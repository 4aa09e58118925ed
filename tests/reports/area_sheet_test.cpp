#include "reports/area_sheet.h"

#include <gtest/gtest.h>

#include "tests/reports/print_playback.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::load_lines;
using testing::play;

const std::string kHeading = "番　号　名　称　　　　  　  Ｘ　 　　　　 Ｙ　　　    辺　長";
const std::vector<std::string> kLineStart = {"font-name ＭＳ 明朝", "font-size 12", "x 2000"};
const std::vector<std::string> kGap = {"font-size 2", "line", "font-size 13"};

std::vector<std::string> ops_of(const testing::Loaded& l, std::int32_t height = 289) {
  RecordingPrinter printer;
  printer.metrics = {0, static_cast<double>(height), static_cast<double>(height)};
  print_area_sheet(*l.store, l.list, printer);
  return printer.ops;
}

// A parcel of n points on a line of 10 m steps (point k at X = 10 k).
std::vector<std::string> parcel_of(int n, const std::string& d00) {
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k) {
    lines.push_back("A01," + std::to_string(k) + ",P" + std::to_string(k) + "," +
                    std::to_string(10 * k) + ",0,");
  }
  lines.push_back(d00);
  for (int k = 1; k <= n; ++k) lines.push_back("B01," + std::to_string(k) + ",P,");
  return lines;
}

TEST(AreaSheet, EveryLineOfOneParcel) {
  // Point 12 named K12 at X 1234.5, Y -567.891; the side to point 13 is 10 m.
  auto l = load_lines({"A01,12,K12,1234.5,-567.891,", "A01,13,K13,1244.5,-567.891,",
                       "A01,14,K14,1244.5,-557.891,", "D00,3,12-3,1,", "B01,12,K12,", "B01,13,K13,",
                       "B01,14,K14,"});
  l->select_rows({0});
  std::vector<std::string> want = {"y 1000"};
  const auto add = [&want](const std::vector<std::string>& ops) {
    want.insert(want.end(), ops.begin(), ops.end());
  };
  add(kLineStart);
  want.push_back("line 地  番         12-3      ");
  add(kLineStart);
  want.push_back("line");
  add(kLineStart);
  want.push_back("line " + kHeading);
  add(kGap);
  add(kLineStart);
  want.push_back("line    12  K12               1234.500      -567.891       10.000");
  add(kGap);
  add(kLineStart);
  want.push_back("line    13  K13               1244.500      -567.891       10.000");
  add(kGap);
  add(kLineStart);
  // The last side closes the boundary back to the first point.
  want.push_back("line    14  K14               1244.500      -557.891       14.142");
  add(kGap);
  add(kLineStart);
  want.push_back("line   面　  　　　積                     50.0000000");
  want.push_back("page");
  want.push_back("end");
  EXPECT_EQ(ops_of(*l), want);
}

TEST(AreaSheet, PointLineFields) {
  // Name cut to 12 characters; a closing repeat of the first point gives a 0 side; a point
  // number above 99,999 keeps every digit (the row gets longer rather than lose one).
  auto l = load_lines({"A01,1,ABCDEFGHIJKLMNOP,0,0,", "A01,123456,Ｋ１,3,4,", "D00,1,1,1,",
                       "B01,1,x,", "B01,123456,x,", "B01,1,x,"});
  l->select_rows({0});
  const auto pb = play(ops_of(*l));
  EXPECT_EQ(pb.texts(1), (std::vector<std::string>{
                             "地  番         1         ", kHeading,
                             "    1  ABCDEFGHIJKL         0.000         0.000        5.000",
                             "123456  Ｋ１                   3.000         4.000        5.000",
                             "    1  ABCDEFGHIJKL         0.000         0.000        0.000",
                             "  面　  　　　積                      0.0000000"}));
}

TEST(AreaSheet, PageBreaksAtTheCapacity) {
  // A printable height of 60 mm gives a capacity of 4: two point lines a page.
  struct Case {
    int points;
    std::vector<std::vector<std::string>> pages;  // point numbers and the area, page by page
  } cases[] = {
      {2, {{"1", "2", "area"}}},         // C - 2: points and area on one page
      {3, {{"1", "2"}, {"3", "area"}}},  // C - 1: the last point moves on
      {4, {{"1", "2"}, {"3", "4", "area"}}},
      {5, {{"1", "2"}, {"3", "4"}, {"5", "area"}}},
  };
  for (const auto& c : cases) {
    auto l = load_lines(parcel_of(c.points, "D00,1,7,1,"));
    l->select_rows({0});
    const auto pb = play(ops_of(*l, 60));
    ASSERT_EQ(pb.pages, static_cast<int>(c.pages.size())) << c.points;
    for (int page = 1; page <= pb.pages; ++page) {
      const auto texts = pb.texts(page);
      // Every page starts with the title and the heading at y 1000.
      ASSERT_GE(texts.size(), 2u);
      EXPECT_EQ(texts[0], "地  番         7         ");
      EXPECT_EQ(texts[1], kHeading);
      std::vector<std::string> got;
      for (std::size_t i = 2; i < texts.size(); ++i) {
        got.push_back(texts[i].find("面") != std::string::npos
                          ? "area"
                          : std::to_string(std::stoi(texts[i].substr(0, 5))));
      }
      EXPECT_EQ(got, c.pages[static_cast<std::size_t>(page - 1)]) << c.points << " p" << page;
    }
    EXPECT_EQ(pb.lines.front().y, 1000);
  }
}

TEST(AreaSheet, EachSelectedParcelOnItsOwnPageAndAParcelWithoutPoints) {
  auto lines = parcel_of(3, "D00,1,1,1,");
  lines.push_back("D00,2,2,1,");  // no boundary records
  lines.push_back("D00,3,3,1,");
  lines.push_back("B01,1,P,");
  auto l = load_lines(lines);
  l->select_rows({0, 1, 2});
  const auto pb = play(ops_of(*l));
  EXPECT_EQ(pb.pages, 3);
  EXPECT_EQ(pb.ends, 1);
  // The parcel without points: only its area line, at the top of a fresh page.
  ASSERT_EQ(pb.texts(2).size(), 1u);
  const auto& area = *std::find_if(pb.lines.begin(), pb.lines.end(),
                                   [](const auto& line) { return line.page == 2; });
  EXPECT_EQ(area.text, "  面　  　　　積                      0.0000000");
  EXPECT_EQ(area.x, 2000);
  EXPECT_EQ(area.y, 0);
  EXPECT_EQ(area.size, 12);
  EXPECT_EQ(area.face, "ＭＳ 明朝");
  EXPECT_EQ(pb.texts(3).front(), "地  番         3         ");
}

TEST(AreaSheet, NothingSelectedPrintsNothing) {
  auto l = load_lines(parcel_of(3, "D00,1,1,1,"));
  l->list.selected.back() = true;  // the total row alone is no selection
  EXPECT_EQ(ops_of(*l), std::vector<std::string>{"end"});
}

}  // namespace
}  // namespace kelvara
