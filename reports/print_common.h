#pragma once
// What the printed reports share beside their face (kReportFace, with the printer surface): the
// page measurement (prtsize), the thin blank line under each data line (printer_gap) and the
// number of lines a page holds.
#include <cstdint>

#include "core/gates.h"
#include "platform/printer_surface.h"

namespace kelvara {

// Size of the text lines of the area reports, in points.
inline constexpr int kReportFontSize = 12;
// Left edge of every line of the area reports, and top edge of their first line, in twips.
inline constexpr int kReportLeft = 2000;
inline constexpr int kReportTop = 1000;

// The printable height of the current printer's page in whole millimetres, from its top
// offset, paper height and printable height, each rounded to the nearest millimetre with a
// half going to the even neighbour. Metrics that are no numbers give 0.
std::int32_t prtsize(PrinterSurface& printer);

// A 2-point empty line under the line just printed (with it about 5 mm for a 12-point line);
// leaves the size at 13, so the next text line must set its size again.
void printer_gap(PrinterSurface& printer);

// The line count at which a report of that kind starts a new page, for a printable height of
// height_mm: every data line with its gap takes 5 mm, and the page heading counts 2 lines.
// The precision table prints one page and has no capacity (0).
std::int32_t page_capacity(ReportKind report_kind, std::int32_t height_mm);

}  // namespace kelvara
