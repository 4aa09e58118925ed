/*
 * Two commands, each refused first by its window gate: area-list writes the area list to -o or
 * standard output, and clip copies the selected parcels' list to the scripted clipboard and prints
 * it.
 */
#include "app/cli/cli_commands.h"
#include "core/gates.h"
#include "reports/area_list_file.h"
#include "reports/clipboard_copy.h"

namespace kelvara::cli {

int cmd_area_list(Context& ctx) {
  if (!ctx.passes(Gate::kAllParcels)) return kFailed;
  return write_output(ctx, ctx.options.output.value_or("-"),
                      area_list_file_text(ctx.store, ctx.settings.name_order));
}

int cmd_clip(Context& ctx) {
  if (!ctx.passes(Gate::kSimaSelected)) return kFailed;
  copy_area_list(ctx.store, ctx.list, ctx.settings.name_order, ctx.platform.clipboard);
  ctx.out << ctx.platform.clipboard.text();
  return kDone;
}

}  // namespace kelvara::cli
