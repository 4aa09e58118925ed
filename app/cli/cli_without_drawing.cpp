// kelvara-cli built without the PDF writer and libtiff (the Windows cross-check): drawing says
// so (drawing-info, which needs neither, works).
#include "app/cli/cli_commands.h"

namespace kelvara::cli {
namespace {
int without_drawing(Context& ctx) {
  ctx.message(
      "この kelvara-cli は地積測量図の出力なしで作られているため、drawing と drawing-info "
      "は使えません");
  return kFailed;
}
}  // namespace

int cmd_drawing(Context& ctx) { return without_drawing(ctx); }

}  // namespace kelvara::cli
