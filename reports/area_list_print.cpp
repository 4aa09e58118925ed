/*
 * Prints the area list: a title and column heading at the top of each page, then one line per
 * parcel in display order with list number, label, area and running total, and the grand total
 * after the last parcel. Progress advances per parcel, and cancelling aborts the document.
 */
#include "reports/area_list_print.h"

#include "core/numeric.h"
#include "core/parcel_list.h"
#include "platform/text_file.h"
#include "reports/print_common.h"

namespace kelvara {
namespace {

constexpr const char* kHeading = "番　号　   地　番　           　面　　　積　    　累　　　計";
constexpr const char* kTotalCaption = "合  計                  ";

}  // namespace

void print_area_list(const SurveyStore& store, const MainSettings& settings,
                     PrinterSurface& printer, Progress& progress) {
  const std::int32_t capacity = page_capacity(kAreaListReport, prtsize(printer));
  const int digits = store.area_digits;
  std::int32_t lines = 0;
  // The running total is rounded after every addition, as an area is, so that each printed
  // figure is the one a surveyor gets by adding the printed areas down the page.
  double total = 0;
  // When the job cannot be prepared, nothing is printed and no progress is shown.
  if (!printer.prepare_job(output_file_preset(store.loaded_file, "面積一覧", "pdf"))) return;
  ProgressTask task(progress, "面積一覧を印刷しています", store.parcel_count);
  for (std::int32_t n = 1; n <= store.parcel_count; ++n) {
    if (!task.step(n - 1)) {
      printer.abort_doc();
      return;
    }
    const std::int32_t q = parcel_at(store, n);
    // A line count of zero marks a fresh page, so the title and heading are printed on every page;
    // setting lines to 2 makes the header use two of the page's capacity lines.
    if (lines == 0) {
      printer.set_font_name(kReportFace);
      printer.set_font_size(kReportFontSize);
      printer.set_current_y(kReportTop);
      printer.set_current_x(kReportLeft);
      printer.print_line(settings.title_text);
      printer.print_line("");
      printer.set_current_x(kReportLeft);
      printer.print_line(kHeading);
      printer_gap(printer);
      lines = 2;
    }
    total += store.parcel_area[SurveyStore::idx(q)];
    // With two decimals, areas 10.005 and 20.004 give totals 10.01, then 30.014 rounded to 30.01.
    round_half_up(total, digits);
    printer.set_current_x(kReportLeft);
    printer.set_font_size(kReportFontSize);
    printer.print_line(fmt_fixed(list_number(store, n, settings.name_order), 6, 0) + "   " +
                       to_wide(store.parcel_label[SurveyStore::idx(q)]) +
                       fmt_fixed(store.parcel_area[SurveyStore::idx(q)], 15, digits) +
                       fmt_fixed(total, 18, digits));
    printer_gap(printer);
    ++lines;
    // After capacity lines the page is ended; the next parcel, finding lines at zero, prints the
    // header again.
    if (lines == capacity) {
      printer.new_page();
      lines = 0;
    }
  }
  printer.set_current_x(kReportLeft);
  printer.set_font_size(kReportFontSize);
  // With no parcels the loop prints nothing, and only this total line, showing zero, is printed.
  printer.print_line(kTotalCaption + fmt_fixed(total, 20, digits));
  task.done();
  printer.end_doc();
}

}  // namespace kelvara
