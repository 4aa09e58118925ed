#pragma once
// The print dialog prtout: chooses the printer and runs the report that the main window asked
// for (store.report_kind). open_print_dialog and close_print_dialog are in window_actions.h.
#include "ui/window_context.h"

namespace kelvara {

// Runs the report of store.report_kind on the current printer, with the main window's
// selection and boxes as they are now: 1 the area calculation sheet, 2 the coordinates in
// range, 3 the area list, 4 the precision management table; any other kind prints nothing.
void run_report(WindowContext& ctx);

}  // namespace kelvara
