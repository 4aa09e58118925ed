#include "app/cli/cli_commands.h"

namespace kelvara::cli {

int cmd_tally(Context& ctx) {
  ctx.err << "kelvara-cli: this command is not available yet\n";
  return kFailed;
}

int cmd_precision_text(Context& ctx) {
  ctx.err << "kelvara-cli: this command is not available yet\n";
  return kFailed;
}

int print_precision(Context& ctx, PrinterSurface& /*printer*/) {
  ctx.err << "kelvara-cli: this command is not available yet\n";
  return kFailed;
}

}  // namespace kelvara::cli
