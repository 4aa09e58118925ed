// Placeholder: filled in with its dialog.
#include "ui/window_actions.h"

namespace kelvara {

void run_sima_export(WindowContext& /*ctx*/) {}
void run_plot(WindowContext& /*ctx*/) {}
void open_sima_options(WindowContext& /*ctx*/) {}
void close_sima_options() {}

}  // namespace kelvara
