#include <iostream>

#include "app/cli/cli_commands.h"
#include "platform/cp932.h"
#include "platform/text_file.h"

namespace kelvara::cli {

int cmd_list(Context& ctx) {
  // The whole list in one write.
  std::size_t size = 0;
  for (const std::string& row : ctx.rows) size += row.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& row : ctx.rows) {
    text += row;
    text += '\n';
  }
  ctx.out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return kDone;
}

int write_output(Context& ctx, const std::string& path, const std::string& utf8_text,
                 file_io::Existing existing) {
  if (path == "-") {
    // The file's bytes (Shift_JIS) to a pipe or a file, as documented; a console shows the text.
    const bool console = &ctx.out == &std::cout && file_io::standard_output_is_console();
    ctx.out << (console ? utf8_text : encode_cp932(utf8_text).bytes);
    return flush_standard_output(ctx.out, ctx.err) ? kDone : kFailed;
  }
  if (const auto error = write_text_file(path, utf8_text, existing)) {
    ctx.message(*error);
    return kFailed;
  }
  return kDone;
}

}  // namespace kelvara::cli
