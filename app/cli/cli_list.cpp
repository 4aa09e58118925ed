#include "app/cli/cli_commands.h"
#include "platform/cp932.h"
#include "platform/text_file.h"

namespace kelvara::cli {

int cmd_list(Context& ctx) {
  for (const std::string& row : ctx.rows) ctx.out << row << '\n';
  return kDone;
}

int write_output(Context& ctx, const std::string& path, const std::string& utf8_text,
                 file_io::Existing existing) {
  if (path == "-") {
    ctx.out << encode_cp932(utf8_text).bytes;
    return flush_standard_output(ctx.out, ctx.err) ? kDone : kFailed;
  }
  if (const auto error = write_text_file(path, utf8_text, existing)) {
    ctx.message(*error);
    return kFailed;
  }
  return kDone;
}

}  // namespace kelvara::cli
