// The SIMA export (Command6), the plot (Command12) and the export options dialog (Command13).
#include <QPointer>

#include "sima_export/plot.h"
#include "sima_export/sima_writer.h"
#include "ui/placement.h"
#include "ui/sima_option_dialog.h"
#include "ui/window_actions.h"

namespace kelvara {
namespace {

// List1 stays disabled while an output runs and is enabled again however the run ends.
class ListDisabled {
 public:
  explicit ListDisabled(WindowContext& ctx) : ctx_(ctx) {
    if (ctx_.set_list_enabled) ctx_.set_list_enabled(false);
  }
  ~ListDisabled() {
    if (ctx_.set_list_enabled) ctx_.set_list_enabled(true);
  }
  ListDisabled(const ListDisabled&) = delete;
  ListDisabled& operator=(const ListDisabled&) = delete;

 private:
  WindowContext& ctx_;
};

}  // namespace

void run_sima_export(WindowContext& ctx) {
  const ListDisabled disabled(ctx);
  sima_make(ctx.store, ctx.list_selection(), ctx.settings(), ctx.sima_options, ctx.services);
}

void run_plot(WindowContext& ctx) {
  const ListDisabled disabled(ctx);
  plot_selected_parcels(ctx.store, ctx.list_selection(), ctx.settings(), ctx.services);
}

void open_sima_options(WindowContext& ctx) {
  QPointer<SimaOptionDialog>& dialog = ctx.dialogs.sima_options;
  if (dialog == nullptr) {
    dialog = new SimaOptionDialog(ctx.sima_options, ctx.services.messages, ctx.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Beside the main window, which stays usable: never over its buttons.
    if (ctx.window != nullptr) place_beside(*dialog, *ctx.window->window());
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void close_sima_options(WindowContext& ctx) {
  if (ctx.dialogs.sima_options != nullptr) ctx.dialogs.sima_options->close();
}

}  // namespace kelvara
