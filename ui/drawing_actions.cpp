// 出力 > 地積測量図…: the selected lots of the loaded survey in the drawing dialog.
#include "core/parcel_list.h"
#include "drawing/desktop/drawing_dialog.h"
#include "ui/window_actions.h"

namespace kelvara {

void run_lot_drawing(WindowContext& ctx) {
  std::vector<std::string> lots;
  for (const std::int32_t row : ctx.list_selection().selected_parcel_rows()) {
    const std::int32_t parcel = parcel_of_row(ctx.store, row);
    lots.emplace_back(trim_blanks(ctx.store.parcel_label[SurveyStore::idx(parcel)]));
  }
  drawing::open_drawing_dialog(ctx.store, ctx.store.loaded_file, lots, ctx.services, ctx.window);
}

}  // namespace kelvara
