#pragma once
// The print dialog prtout: chooses the printer and runs the report that the main window asked
// for (store.report_kind). open_print_dialog and close_print_dialog are in window_actions.h.
#include "ui/window_context.h"

namespace kelvara {

// Runs the report of store.report_kind (print_report) on the current printer, with the main
// window's selection and boxes as they are now.
void run_report(WindowContext& ctx);

}  // namespace kelvara
