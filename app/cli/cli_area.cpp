#include "app/cli/cli_commands.h"

namespace kelvara::cli {

int cmd_area_list(Context& ctx) {
  ctx.err << "kelvara-cli: this command is not available yet\n";
  return kFailed;
}

int cmd_clip(Context& ctx) {
  ctx.err << "kelvara-cli: this command is not available yet\n";
  return kFailed;
}

}  // namespace kelvara::cli
