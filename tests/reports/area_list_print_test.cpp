#include "reports/area_list_print.h"

#include <gtest/gtest.h>

#include "tests/reports/print_playback.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::load_lines;
using testing::play;

const std::string kHeading = "番　号　   地　番　           　面　　　積　    　累　　　計";

// Parcels named 1, 2, ... n with registration numbers regno_base + k; parcel k is a 10.5 m
// high rectangle k m wide (area 10.5 k).
std::unique_ptr<testing::Loaded> parcels(int n, int regno_base = 100) {
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k) {
    const std::string w = std::to_string(k);
    const int p = 4 * k;
    lines.push_back("A01," + std::to_string(p - 3) + ",a,0,0,");
    lines.push_back("A01," + std::to_string(p - 2) + ",b," + w + ",0,");
    lines.push_back("A01," + std::to_string(p - 1) + ",c," + w + ",10.5,");
    lines.push_back("A01," + std::to_string(p) + ",d,0,10.5,");
  }
  for (int k = 1; k <= n; ++k) {
    lines.push_back("D00," + std::to_string(regno_base + k) + "," + std::to_string(k) + ",1,");
    for (int i = 3; i >= 0; --i) lines.push_back("B01," + std::to_string(4 * k - i) + ",x,");
  }
  return load_lines(lines);
}

std::vector<std::string> ops_of(const testing::Loaded& l, const MainSettings& settings,
                                std::int32_t height = 289) {
  RecordingPrinter printer;
  printer.metrics = {0, static_cast<double>(height), static_cast<double>(height)};
  print_area_list(*l.store, settings, printer);
  return printer.ops;
}

TEST(AreaListPrint, EveryOperationOfAShortList) {
  auto l = load_lines({"A01,1,a,0,0,", "A01,2,b,10,0,", "A01,3,c,10,10,", "A01,4,d,0,10,",
                       "A01,5,e,0,0.333,", "D00,8,2,1,", "B01,1,x,", "B01,2,x,", "B01,3,x,",
                       "D00,9,1-1,1,", "B01,1,x,", "B01,2,x,", "B01,5,x,"});
  l->select_rows({1});  // the selection plays no part
  MainSettings settings;
  settings.title_text = "本町地区";
  const std::vector<std::string> gap = {"font-size 2", "line", "font-size 13"};
  std::vector<std::string> want = {
      "font-name ＭＳ 明朝", "font-size 12", "y 1000", "x 2000",
      "line 本町地区",       "line",         "x 2000", "line " + kHeading};
  want.insert(want.end(), gap.begin(), gap.end());
  for (const std::string line :
       {"     1   １－１　　　　　　　      1.6650000         1.6650000",
        "     2   ２　　　　　　　　　     50.0000000        51.6650000"}) {
    want.insert(want.end(), {"x 2000", "font-size 12", "line " + line});
    want.insert(want.end(), gap.begin(), gap.end());
  }
  want.insert(want.end(), {"x 2000", "font-size 12",
                           "line 合  計                            51.6650000", "end"});
  EXPECT_EQ(ops_of(*l, settings), want);

  // In registration-number order the number column shows the registration numbers, a
  // seven-digit one whole.
  settings.name_order = false;
  auto regno = parcels(2, 1234566);
  const auto pb = play(ops_of(*regno, settings));
  EXPECT_EQ(pb.texts(1)[2].substr(0, 10), "1234567   ");
  EXPECT_EQ(pb.texts(1)[3].substr(0, 10), "1234568   ");
}

TEST(AreaListPrint, PageBreaks) {
  // 60 mm: a capacity of 7, five parcel lines a page.
  struct Case {
    int parcels;
    int pages;
    std::size_t last_page_lines;  // text lines on the last page
  } cases[] = {{4, 1, 7}, {5, 2, 1}, {6, 2, 4}, {10, 3, 1}, {11, 3, 4}};
  MainSettings settings;
  settings.title_text = "題";
  for (const auto& c : cases) {
    auto l = parcels(c.parcels);
    const auto pb = play(ops_of(*l, settings, 60));
    ASSERT_EQ(pb.pages, c.pages) << c.parcels;
    const auto last = pb.texts(c.pages);
    EXPECT_EQ(last.size(), c.last_page_lines) << c.parcels;
    EXPECT_EQ(last.back().substr(0, 8), "合  計") << c.parcels;
    for (int page = 1; page < c.pages; ++page) {
      // The title repeats on every page above the heading.
      EXPECT_EQ(pb.texts(page).size(), 7u);
      EXPECT_EQ(pb.texts(page)[0], "題");
      EXPECT_EQ(pb.texts(page)[1], kHeading);
    }
    if (c.last_page_lines == 1) {
      // A multiple of five parcels: the total stands alone at the top edge of a further page.
      EXPECT_EQ(pb.lines.back().y, 0);
      EXPECT_EQ(pb.lines.back().x, 2000);
      EXPECT_EQ(pb.lines.back().size, 12);
    }
    // The running total on the last parcel line is the total.
    const auto& total = pb.lines.back().text;
    const auto& last_parcel = pb.lines[pb.lines.size() - 2].text;
    EXPECT_EQ(last_parcel.substr(last_parcel.size() - 12), total.substr(total.size() - 12));
  }
}

TEST(AreaListPrint, EmptyTitleLeavesAnEmptyFirstLine) {
  auto l = parcels(6);
  const auto ops = ops_of(*l, MainSettings{}, 60);
  const auto pb = play(ops);
  ASSERT_EQ(pb.pages, 2);
  for (int page = 1; page <= 2; ++page) {
    const auto heading = std::find_if(pb.lines.begin(), pb.lines.end(),
                                      [page](const auto& line) { return line.page == page; });
    EXPECT_EQ(heading->text, kHeading);
    EXPECT_EQ(heading->y, 1000 + 240 + 240);
  }
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "y 1000"), 2);
}

}  // namespace
}  // namespace kelvara
