// Placeholder: filled in with its dialog.
#include "ui/window_actions.h"

namespace kelvara {

void open_print_dialog(WindowContext& /*ctx*/, bool /*modal*/) {}
void close_print_dialog() {}

}  // namespace kelvara
