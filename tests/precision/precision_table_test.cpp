#include "precision/precision_table.h"

#include <gtest/gtest.h>

#include "platform/utf8.h"
#include "precision/tally.h"
#include "tests/precision/parcels.h"
#include "tests/reports/print_playback.h"

namespace kelvara {
namespace {

using testing::store_of;

const std::string kRule = "line 　　　　　　　　" + std::string(52, '-');

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Columns of a fixed-pitch line: ASCII takes one, every other character of these lines two.
std::size_t columns(const std::string& text) {
  std::size_t cols = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::next(text, i);
    cols += c < 0x80 ? 1 : 2;
  }
  return cols;
}

std::vector<std::string> lines_of(const std::vector<std::string>& ops, std::size_t from,
                                  std::size_t to) {
  return std::vector<std::string>(ops.begin() + static_cast<std::ptrdiff_t>(from),
                                  ops.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(PrecisionTable, OnePageWithItsLinesAndFonts) {
  auto store =
      store_of({{"1", 100.5}, {"2", 200.25}, {"道", 50}, {"村道1", 12.3456789}, {"200001", 7}});
  PrecisionSettings settings;
  settings.year = "令和8年";
  settings.city = "市";
  settings.district = "中央地区の一部";
  settings.outer = "400.5m";
  settings.date = "令和8年 12月 13日";
  settings.writer = "山田測量　山田";
  settings.checker = "";
  RecordingPrinter printer;
  print_precision_table(*store, settings, printer);

  std::vector<std::string> expected = {"font-name ＭＳ 明朝", "font-size 20"};
  for (int i = 0; i < 8; ++i) expected.push_back("line");
  const std::vector<std::string> rest = {
      "line 　　　　　　地積測定精度管理表（世界測地系）",
      "font-size 13",
      "line",
      "line",
      "line 　　　　　　　　地区名　　令和8年　市中央地区の一部",
      kRule,
      "line 　　　　　　　　地　目　　　筆　数　　　　　面積（㎡）　　　　備考",
      kRule,
      "line 　　　　　　　　通常地目　　     2" + blanks(10) + "300.7500000",
      "line 　　　　　　　　道　　　　　     1" + blanks(11) + "50.0000000",
      "line 　　　　　　　　村　　　　　     1" + blanks(11) + "12.3456789",
      kRule,
      "line 　　　　　　　　　　合計　　     5" + blanks(10) + "363.0956789",
      "line",
      "line 　　　　　　　　外周面積の合計" + blanks(4 + 10) + "400.5000000",
      kRule,
      "line 　　　　　　　　　　較差　　" + blanks(6 + 11) + "37.4043211",
      "line",
      "line",
      "line 　　　　　　　　作成年月日　　　　　　　令和8年 12月 13日",
      "line",
      "line 　　　　　　　　記入者　　　　　　　　　山田測量　山田",
      "line",
      "line 　　　　　　　　点検者＝主任技術者　　　",
      "end",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(printer.ops, expected);

  // Labels fill columns 17 to 28, counts end at column 34 under 筆　数, areas at column 55.
  const std::string heading = printer.ops[16].substr(5);
  EXPECT_EQ(columns(heading.substr(0, heading.find("筆　数"))), 28u);
  for (std::size_t i : {18u, 19u, 20u, 22u}) {
    const std::string text = printer.ops[i].substr(5);
    EXPECT_EQ(columns(text.substr(0, text.size() - 6 - 21)), 28u) << text;
  }
  for (std::size_t i : {18u, 19u, 20u, 22u, 24u, 26u}) {
    EXPECT_EQ(columns(printer.ops[i].substr(5)), 55u) << printer.ops[i];
  }
}

TEST(PrecisionTable, NoRowsMergedRowsAndANegativeDifference) {
  PrecisionSettings settings;  // every text empty: no outer area gives 0
  RecordingPrinter empty;
  print_precision_table(*store_of({}), settings, empty);
  EXPECT_EQ(lines_of(empty.ops, 17, 22),
            (std::vector<std::string>{
                kRule, kRule, "line 　　　　　　　　　　合計　　     0" + blanks(12) + "0.0000000",
                "line", "line 　　　　　　　　外周面積の合計" + blanks(4 + 12) + "0.0000000"}));
  EXPECT_EQ(empty.ops[23], "line 　　　　　　　　　　較差　　" + blanks(6 + 12) + "0.0000000");

  auto store = store_of({{"道1", 10}, {"国道1", 5}, {"水1", 1}, {"河川1", 2}});
  settings.outer = "12";
  settings.merge_roads = true;
  settings.merge_rivers = true;
  RecordingPrinter merged;
  print_precision_table(*store, settings, merged);
  EXPECT_EQ(lines_of(merged.ops, 17, 22),
            (std::vector<std::string>{
                kRule, "line 　　　　　　　　道　　　　　     2" + blanks(11) + "15.0000000",
                "line 　　　　　　　　水　　　　　     2" + blanks(12) + "3.0000000", kRule,
                "line 　　　　　　　　　　合計　　     4" + blanks(11) + "18.0000000"}));
  EXPECT_EQ(merged.ops[25], "line 　　　　　　　　　　較差　　" + blanks(6 + 11) + "-6.0000000");
}

// Every slot of the table in use: lot numbers in each range of ten thousands and the keyword
// categories, so that the table is as long as it gets.
std::unique_ptr<SurveyStore> longest_table() {
  std::vector<testing::LotEntry> lots;
  for (int n = 0; n < 20; ++n) lots.push_back({std::to_string(n * 10000 + 1), 10.0 + n});
  for (const char* keyword : {"道1", "水1", "国道1", "県道1", "市道1", "河川1", "未定1", "農道1"})
    lots.push_back({keyword, 3});
  return store_of(lots);
}

// A landscape page is too short for the table's top margin, title and 20 rows: the empty lines
// above the title give way, so every line, down to the checker, stands inside the printable
// area of one page; a page shorter still goes on to a second page instead of past the edge.
TEST(PrecisionTable, EveryLineInsideTheLandscapePage) {
  auto store = longest_table();
  ASSERT_EQ(tally_categories(*store, TallyVariant::kTable, false, false).output_rows().size(), 20u);
  PrecisionSettings settings;
  settings.writer = "山田";
  settings.checker = "佐藤";
  struct Page {
    PageMetrics metrics;
    int pages;
  };
  const Page pages[] = {
      {{4.0, 297.0, 289.0, 210.0, "A4"}, 1},  // portrait: as always
      {{4.0, 210.0, 202.0, 297.0, "A4"}, 1},  // landscape
      {{4.0, 148.0, 140.0, 210.0, "A5"}, 2},  // A5 landscape: too short even without margin
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.metrics.paper_height_mm);
    RecordingPrinter printer;
    printer.metrics = page.metrics;
    print_precision_table(*store, settings, printer);
    const testing::Playback pb = testing::play(printer.ops);
    EXPECT_EQ(pb.pages, page.pages);
    EXPECT_EQ(pb.ends, 1);
    const double bottom = page.metrics.printable_height_mm * 1440 / 25.4;
    for (const testing::PlacedLine& line : pb.lines)
      EXPECT_LE(line.y + line.size * 20, bottom) << line.text;
    ASSERT_FALSE(pb.lines.empty());
    EXPECT_EQ(pb.lines.back().text, "　　　　　　　　点検者＝主任技術者　　　佐藤");
    EXPECT_EQ(pb.lines.size(), 33u);  // title, 31 lines of the table, checker: none lost
  }
  // On the portrait page the table keeps its eight empty lines above the title.
  RecordingPrinter portrait;
  print_precision_table(*store, settings, portrait);
  EXPECT_EQ(testing::play(portrait.ops).lines.front().y, 8 * 400);
}

// A long town and district name is never cut and never runs past the right edge: set in a
// smaller face when that is enough, else continued on further lines under the start of the
// name; the rest of the table keeps the body face.
TEST(PrecisionTable, TheDistrictLineFitsThePage) {
  auto store = store_of({{"1", 100}});
  struct Case {
    int district_characters;
    int size;   // of the district line
    int lines;  // it takes
  };
  for (const Case& c : {Case{20, 13, 1}, Case{30, 11, 1}, Case{80, 13, 3}}) {
    SCOPED_TRACE(c.district_characters);
    PrecisionSettings settings;
    settings.year = "令和8年";
    settings.city = "市";
    for (int i = 0; i < c.district_characters; ++i) settings.district += "区";
    RecordingPrinter printer;
    print_precision_table(*store, settings, printer);
    const testing::Playback pb = testing::play(printer.ops);
    std::string joined;
    int lines = 0;
    const double right = (210.0 - 2 * 4.0) * 1440 / 25.4;  // printable width in twips
    for (const testing::PlacedLine& line : pb.lines) {
      EXPECT_LE(static_cast<double>(columns(line.text)) * line.size * 10, right) << line.text;
      if (line.text.find("区") == std::string::npos) {
        EXPECT_TRUE(line.text.empty() || line.size == 13 || line.size == 20) << line.text;
        continue;
      }
      ++lines;
      EXPECT_EQ(line.size, c.size);
      std::string text = line.text;
      while (text.starts_with("　")) text.erase(0, 3);
      if (text.starts_with("地区名")) text.erase(0, std::string("地区名　　令和8年　市").size());
      joined += text;
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(joined, settings.district);
  }
}

}  // namespace
}  // namespace kelvara
