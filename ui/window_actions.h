#pragma once
// The outputs behind the main window's buttons, called after the window's own checks
// (check_gate) have passed. Each is defined beside the dialog it uses.
#include "ui/window_context.h"

namespace kelvara {

// print_dialog.cpp: shows the print dialog without blocking the window (the area reports), or
// modally (the precision table); its OK runs the report of ctx.report_kind.
void open_print_dialog(WindowContext& ctx, bool modal);
// Closes the window's print dialog if it is open (the main window is closing).
void close_print_dialog(WindowContext& ctx);

// sima_actions.cpp: the SIMA export (Command6), the plot (Command12), and the export options
// dialog (Command13), which does not block the window.
void run_sima_export(WindowContext& ctx);
void run_plot(WindowContext& ctx);
void open_sima_options(WindowContext& ctx);
void close_sima_options(WindowContext& ctx);

// precision_actions.cpp: the precision management table (Command11: settings dialog, then the
// print dialog) and the precision management text (Command14).
void run_precision_table(WindowContext& ctx);
void run_precision_text(WindowContext& ctx);
void close_report_settings(WindowContext& ctx);

// drawing_actions.cpp: the drawing of the selected lots for the registry (地積測量図), modal.
void run_lot_drawing(WindowContext& ctx);

}  // namespace kelvara
