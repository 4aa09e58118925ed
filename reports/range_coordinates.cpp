/*
 * Prints the points in range. The range text is checked first. Then the selection's marks are
 * widened with RangePolicy::kEveryNearPoint, and every point that is marked for output is printed
 * in ascending number, with a heading at the top of each page. A refused text or an empty find
 * shows a message and returns false before a print job is prepared.
 */
#include "reports/range_coordinates.h"

#include <algorithm>

#include "core/gates.h"
#include "core/marks.h"
#include "core/numeric.h"
#include "core/range_search.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "reports/print_common.h"

namespace kelvara {
namespace {

constexpr const char* kHeading = "番 号 　  名　称　　　　　          Ｘ　　　     Ｙ";
constexpr const char* kNothingFound = "近くの座標を検索しましたが、範囲内には見つかりませんでした";

std::string point_line(const SurveyStore& store, std::int32_t p) {
  const auto i = SurveyStore::idx(p);
  return fmt_fixed(p, 5, 0) + "  " + to_wide(utf8::take_padded(store.pt_name[i], 12)) +
         fmt_fixed(store.pt_x[i], 14, 3) + fmt_fixed(store.pt_y[i], 14, 3);
}

}  // namespace

bool print_range_coordinates(const SurveyStore& store, const ListSelection& list,
                             const MainSettings& settings, PrinterSurface& printer,
                             MessageBox& messages, Progress& progress) {
  // Checked before any marks are made, so a refused text costs no search.
  if (const auto refused = check_report_range(settings.range_text)) {
    messages.show(*refused);
    return false;
  }
  PointMarks marks(store, list);
  if (!find_points_in_range(store, marks, RangePolicy::kEveryNearPoint,
                            leading_number(settings.range_text), settings.exclude_parcel_points)) {
    messages.show(kNothingFound);
    return false;
  }

  const std::int32_t capacity = page_capacity(kRangeCoordinatesReport, prtsize(printer));
  std::int32_t lines = 0;
  if (!printer.prepare_job(output_file_preset(store.loaded_file, "範囲内座標", "pdf"))) {
    return false;
  }
  printer.set_font_size(kReportFontSize);
  ProgressTask task(progress, "範囲内座標を印刷しています", store.max_point_no);
  // The step index runs from 0 to max_point_no - 1, matching the task's total of max_point_no.
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (!task.step(p - 1)) {
      printer.abort_doc();
      return false;
    }
    if (!marks.is_output_point(p)) continue;
    // A count of 0 marks a fresh page: the heading goes back to the top edge, prints a blank line
    // and the heading with its gap, and counts as 2 lines.
    if (lines == 0) {
      printer.set_font_name(kReportFace);
      printer.set_font_size(kReportFontSize);
      printer.set_current_y(kReportTop);
      printer.print_line("");
      printer.set_current_x(kReportLeft);
      printer.print_line(kHeading);
      printer_gap(printer);
      lines = 2;
    }
    printer.set_current_x(kReportLeft);
    printer.set_font_size(kReportFontSize);
    printer.print_line(point_line(store, p));
    printer_gap(printer);
    ++lines;
    // For a printable height of 250 mm the capacity is 250 / 5 - 8 = 42, so a page holds the
    // heading's 2 lines and 40 points.
    if (lines == capacity) {
      printer.new_page();
      lines = 0;
    }
  }
  task.done();
  printer.end_doc();
  return true;
}

}  // namespace kelvara
