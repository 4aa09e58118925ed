#include "reports/print_common.h"

#include <limits>

#include "core/numeric.h"

namespace kelvara {
namespace {

// ⌊a / b⌋ also for a negative a (a printable height below zero never happens on a real page,
// but the metrics come from outside).
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

std::int32_t prtsize(PrinterSurface& printer) {
  const PageMetrics m = printer.page_metrics();
  const auto top = round_half_even_int(m.top_offset_mm);
  const auto paper = round_half_even_int(m.paper_height_mm);
  if (!top || !paper) return 0;
  // The bottom margin is what the paper leaves below the printable area once the top offset
  // is counted in whole millimetres.
  const auto bottom = round_half_even_int(*paper - (m.printable_height_mm + *top));
  if (!bottom) return 0;
  const std::int64_t height = std::int64_t{*paper} - *top - *bottom;
  if (height > std::numeric_limits<std::int32_t>::max() ||
      height < std::numeric_limits<std::int32_t>::min()) {
    return 0;
  }
  return static_cast<std::int32_t>(height);
}

void printer_gap(PrinterSurface& printer) {
  printer.set_font_size(2);
  printer.print_line("");
  printer.set_font_size(13);
}

std::int32_t page_capacity(ReportKind report_kind, std::int32_t height_mm) {
  switch (report_kind) {
    case kAreaSheetReport:
    case kRangeCoordinatesReport:
      return floor_div(height_mm, 5) - 8;
    case kAreaListReport:
      return floor_div(height_mm, 5) - 5;
    default:
      return 0;
  }
}

}  // namespace kelvara
