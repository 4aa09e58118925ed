#include "reports/area_sheet.h"

#include <algorithm>
#include <cmath>

#include "core/land_area.h"
#include "core/numeric.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "reports/print_common.h"

namespace kelvara {
namespace {

constexpr const char* kTitle = "地  番         ";
constexpr const char* kHeading = "番　号　名　称　　　　  　  Ｘ　 　　　　 Ｙ　　　    辺　長";
constexpr const char* kAreaCaption = "  面　  　　　積             ";

// Face, size and left edge are set again before every line of the sheet.
void start_line(PrinterSurface& printer) {
  printer.set_font_name(kReportFace);
  printer.set_font_size(kReportFontSize);
  printer.set_current_x(kReportLeft);
}

void print_page_heading(const SurveyStore& store, std::int32_t q, PrinterSurface& printer) {
  printer.set_current_y(kReportTop);
  start_line(printer);
  printer.print_line(kTitle + store.parcel_label[SurveyStore::idx(q)]);
  start_line(printer);
  printer.print_line("");
  start_line(printer);
  printer.print_line(kHeading);
  printer_gap(printer);
}

// Number, name cut or filled to 12 characters, X, Y and the side, in 60 columns.
std::string point_line(const SurveyStore& store, std::int32_t p, const std::string& side) {
  const auto i = SurveyStore::idx(p);
  return fmt_fixed(p, 5, 0) + "  " + utf8::take_padded(store.pt_name[i], 12) +
         fmt_fixed(store.pt_x[i], 14, 3) + fmt_fixed(store.pt_y[i], 14, 3) +
         std::string(side.size() < 13 ? 13 - side.size() : 0, ' ') + side;
}

}  // namespace

void print_area_sheet(const SurveyStore& store, const ListSelection& list, PrinterSurface& printer,
                      Progress& progress) {
  const std::int32_t capacity = page_capacity(kAreaSheetReport, prtsize(printer));
  const std::int32_t parcels = std::min(list.row_count - 1, store.parcel_count);
  if (!printer.prepare_job(output_file_preset(store.loaded_file, "面積計算書", "pdf"))) return;
  ProgressTask task(progress, "面積計算書を印刷しています", parcels);
  for (std::int32_t r = 0; r < parcels; ++r) {
    if (!task.step(r)) {
      printer.abort_doc();
      return;
    }
    if (!list.is_selected(r)) continue;
    const std::int32_t q = parcel_of_row(store, r);
    const std::int32_t first = store.parcel_first[SurveyStore::idx(q)];
    const std::int32_t last = store.parcel_last[SurveyStore::idx(q)];
    std::int32_t lines = 0;
    for (std::int32_t k = first; k <= last; ++k) {
      if (lines == 0) {
        print_page_heading(store, q, printer);
        lines = 2;
      }
      // The side runs to the next boundary point; the last one closes the boundary back to
      // the first.
      const std::int32_t p = store.vertex_pt[SurveyStore::idx(k)];
      const std::int32_t next = store.vertex_pt[SurveyStore::idx(k == last ? first : k + 1)];
      start_line(printer);
      printer.print_line(point_line(store, p, side_length_text(store.point(p), store.point(next))));
      printer_gap(printer);
      ++lines;
      // A full page breaks, except after the last point: the area line then follows on the
      // same page, one line beyond the capacity.
      if (lines == capacity && k != last) {
        printer.new_page();
        lines = 0;
      }
    }
    start_line(printer);
    printer.print_line(kAreaCaption +
                       fmt_fixed(store.parcel_area[SurveyStore::idx(q)], 18, store.area_digits));
    printer.new_page();
  }
  task.done();
  printer.end_doc();
}

}  // namespace kelvara
