// kelvara-cli built without libxml2 and libzip (the Windows cross-check): the map commands say
// so.
#include "app/cli/cli_commands.h"

namespace kelvara::cli {
namespace {
int without_map(Context& ctx) {
  ctx.message(
      "この kelvara-cli は登記所備付地図の読み込みなしで作られているため、map-list、"
      "map-compare、map-export は使えません");
  return kFailed;
}
}  // namespace

int cmd_map_list(Context& ctx) { return without_map(ctx); }
int cmd_map_compare(Context& ctx) { return without_map(ctx); }
int cmd_map_export(Context& ctx) { return without_map(ctx); }

}  // namespace kelvara::cli
