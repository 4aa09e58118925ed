// The precision management outputs of the main window: the table (Command11), through the
// report settings dialog and then the modal print dialog, and the text file (Command14).
#include "platform/text_file_dialog.h"
#include "precision/precision_text.h"
#include "ui/report_settings_dialog.h"
#include "ui/window_actions.h"

namespace kelvara {

void run_precision_table(WindowContext& ctx) {
  run_precision_table(ctx, [](WindowContext& c) { open_print_dialog(c, true); });
}

void run_precision_text(WindowContext& ctx) {
  write_precision_text(ctx.store, ctx.services, ctx.dialogs.text_files);
}

void close_report_settings(WindowContext& ctx) { delete ctx.dialogs.report_settings.data(); }

}  // namespace kelvara
