#include "reports/print_common.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvara {
namespace {

TEST(Prtsize, RoundsEachLengthToWholeMillimetres) {
  struct Case {
    PageMetrics metrics;
    std::int32_t height;
  } cases[] = {
      {{4.2, 297.0, 288.6}, 289},    // top 4, bottom round(297 - 292.6) = 4
      {{4.0, 297.0, 289.0}, 289},    // the PDF entry's A4 page with 4 mm margins
      {{3.53, 297.0, 289.94}, 290},  // top 4, bottom round(3.06) = 3
      {{2.5, 297.0, 292.0}, 292},    // top 2 (a half goes to the even 2), bottom 3
      {{3.5, 297.0, 289.0}, 289},    // top 4, bottom 4
      {{0.0, 60.0, 60.0}, 60},       // a page of exactly 60 mm
      {{std::nan(""), 297.0, 289.0}, 0},
  };
  for (const auto& c : cases) {
    RecordingPrinter printer;
    printer.metrics = c.metrics;
    EXPECT_EQ(prtsize(printer), c.height)
        << c.metrics.top_offset_mm << " " << c.metrics.printable_height_mm;
    EXPECT_TRUE(printer.ops.empty());
  }
}

TEST(PageCapacity, ByReportKind) {
  struct Case {
    std::int32_t height, sheet, list;
  } cases[] = {{289, 49, 52}, {290, 50, 53}, {60, 4, 7},  {59, 3, 6},  {55, 3, 6},
               {54, 2, 5},    {40, 0, 3},    {39, -1, 2}, {-1, -9, -6}};
  for (const auto& c : cases) {
    EXPECT_EQ(page_capacity(kAreaSheetReport, c.height), c.sheet) << c.height;
    EXPECT_EQ(page_capacity(kRangeCoordinatesReport, c.height), c.sheet) << c.height;
    EXPECT_EQ(page_capacity(kAreaListReport, c.height), c.list) << c.height;
    EXPECT_EQ(page_capacity(kPrecisionTableReport, c.height), 0);
  }
}

TEST(PrinterGap, ATwoPointLineThenSizeThirteen) {
  RecordingPrinter printer;
  printer_gap(printer);
  EXPECT_EQ(printer.ops, (std::vector<std::string>{"font-size 2", "line", "font-size 13"}));
}

}  // namespace
}  // namespace kelvara
