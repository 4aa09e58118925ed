#include "reports/print_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/scripted.h"
#include "reports/area_list_print.h"
#include "reports/area_sheet.h"
#include "reports/range_coordinates.h"
#include "tests/reports/print_playback.h"
#include "tests/support/test_support.h"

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

using Report = std::function<void(testing::Loaded&, PrinterSurface&, Progress&)>;

// The three paged area reports, over every parcel of the loaded file.
std::vector<std::pair<const char*, Report>> paged_reports() {
  MainSettings settings;
  settings.range_text = "100";
  return {
      {"sheet", [](testing::Loaded& f, PrinterSurface& p,
                   Progress& progress) { print_area_sheet(*f.store, f.list, p, progress); }},
      {"range",
       [settings](testing::Loaded& f, PrinterSurface& p, Progress& progress) {
         print_range_coordinates(*f.store, f.list, settings, p, f.messages, progress);
       }},
      {"list",
       [settings](testing::Loaded& f, PrinterSurface& p, Progress& progress) {
         print_area_list(*f.store, settings, p, progress);
       }},
  };
}

// One parcel of 120 points, points near it that no parcel uses, and 129 more parcels: several
// pages of every paged report.
std::vector<std::string> long_reports() {
  std::vector<std::string> lines;
  for (int p = 1; p <= 130; ++p)
    lines.push_back("A01," + std::to_string(p) + ",P," + std::to_string(p) + ",0,");
  lines.push_back("D00,1,1,1,");
  for (int p = 1; p <= 120; ++p) lines.push_back("B01," + std::to_string(p) + ",P,");
  for (int k = 2; k <= 130; ++k) lines.push_back("D00," + std::to_string(k) + ",x,1,");
  return lines;
}

// Stopped by the user, a report drops its job: nothing is sent, and the marks of the range
// search are back to ordinary points.
TEST(PagedReports, StopWhenTheUserStops) {
  for (const auto& [name, report] : paged_reports()) {
    SCOPED_TRACE(name);
    auto loaded = testing::load_lines(long_reports());
    loaded->list.select_all_parcels();
    ScriptedProgress progress;
    progress.stop_at = 1;
    RecordingPrinter printer;
    report(*loaded, printer, progress);
    ASSERT_EQ(progress.tasks.size(), 1u);
    EXPECT_TRUE(progress.tasks[0].finished);
    EXPECT_GT(progress.tasks[0].total, 1);
    EXPECT_EQ(progress.tasks[0].last_done, 1);
    ASSERT_FALSE(printer.ops.empty());
    EXPECT_EQ(printer.ops.back(), "abort");
    EXPECT_EQ(std::count(printer.ops.begin(), printer.ops.end(), "end"), 0);
    for (std::int32_t p = 1; p <= loaded->store->max_point_no; ++p)
      EXPECT_NE(loaded->store->pt_state[SurveyStore::idx(p)], kFoundInRange) << p;

    // Not stopped, the same report runs through to its end.
    ScriptedProgress going_on;
    RecordingPrinter whole;
    report(*loaded, whole, going_on);
    EXPECT_EQ(whole.ops.back(), "end");
    EXPECT_EQ(going_on.tasks.at(0).last_done, going_on.tasks.at(0).total - 1);
  }
}

// Ending the job writes a PDF file, which may fail and say so in a message: by then the
// progress display is closed, so that the message is not left under it (and, under some window
// systems, out of the user's reach while the progress display holds the input).
TEST(PagedReports, TheProgressIsClosedBeforeTheJobEnds) {
  struct Printer : RecordingPrinter {
    explicit Printer(const ScriptedProgress& p) : progress(p) {}
    const ScriptedProgress& progress;
    bool task_open_at_end = true;
    void end_doc() override {
      task_open_at_end = !progress.tasks.at(0).finished;
      RecordingPrinter::end_doc();
    }
  };
  for (const auto& [name, report] : paged_reports()) {
    SCOPED_TRACE(name);
    auto loaded = testing::load_lines(long_reports());
    loaded->list.select_all_parcels();
    ScriptedProgress progress;
    Printer printer(progress);
    report(*loaded, printer, progress);
    EXPECT_EQ(printer.ops.back(), "end");
    EXPECT_FALSE(printer.task_open_at_end);
  }
}

// On a portrait or a landscape page every line of a paged report stands inside the printable
// area: the page capacity follows the measured height.
TEST(PagedReports, EveryLineInsideThePage) {
  const std::vector<std::string> lines = long_reports();
  const PageMetrics pages[] = {{4.0, 297.0, 289.0, 210.0, "A4"}, {4.0, 210.0, 202.0, 297.0, "A4"}};
  for (const PageMetrics& page : pages) {
    for (const auto& [name, report] : paged_reports()) {
      SCOPED_TRACE(std::string(name) + " " + page_description(page));
      auto loaded = testing::load_lines(lines);
      loaded->list.select_all_parcels();
      RecordingPrinter printer;
      printer.metrics = page;
      report(*loaded, printer, Progress::none());
      const testing::Playback pb = testing::play(printer.ops);
      EXPECT_GT(pb.pages, 1);
      const double bottom = page.printable_height_mm * 1440 / 25.4;
      for (const testing::PlacedLine& line : pb.lines)
        ASSERT_LE(line.y + line.size * 20, bottom) << line.text;
    }
  }
}

}  // namespace
}  // namespace kelvara
