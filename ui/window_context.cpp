/*
 * Deletes the dialogs still alive; a cleared QPointer yields nullptr, which delete ignores.
 */
#include "ui/window_context.h"

#include "ui/print_dialog.h"
#include "ui/report_settings_dialog.h"
#include "ui/sima_option_dialog.h"

namespace kelvara {

WindowDialogs::~WindowDialogs() {
  delete sima_options.data();
  delete print.data();
  delete report_settings.data();
}

}  // namespace kelvara
