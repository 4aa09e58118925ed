// Placeholder: filled in with its dialog.
#include "ui/window_actions.h"

namespace kelvara {

void run_precision_table(WindowContext& /*ctx*/) {}
void run_precision_text(WindowContext& /*ctx*/) {}
void close_report_settings() {}

}  // namespace kelvara
