// drawing-info: the template of the information file of the drawing for the registry. It needs
// the drawing's model alone (toml++ is a header library), not its PDF and TIFF writers.
#include "app/cli/cli_commands.h"
#include "drawing/info.h"
#include "drawing/layout.h"

namespace kelvara::cli {

bool lots_known(Context& ctx, const std::vector<std::string>& unknown) {
  for (const std::string& lot : unknown) {
    ctx.message("地番「" + lot + "」の筆は " + ctx.options.file + " にありません");
  }
  return unknown.empty();
}

bool free_to_write(Context& ctx, const std::optional<std::string>& path) {
  if (!path || ctx.options.force || !file_io::exists(*path)) return true;
  ctx.message(*path + " は既存ファイルです。上書きするには --force を指定してください");
  return false;
}

int cmd_drawing_info(Context& ctx) {
  const Options& o = ctx.options;
  const drawing::SurveyLots lots = drawing::survey_input(ctx.store, o.lots);
  if (!lots_known(ctx, lots.unknown)) return kFailed;
  const std::string& path = *o.output;
  if (path != "-" && !free_to_write(ctx, path)) return kFailed;
  // TOML is UTF-8, on standard output as in the file.
  const std::string text = drawing::info_template(lots.input);
  if (path == "-") {
    ctx.out << text;
    return flush_standard_output(ctx.out, ctx.err) ? kDone : kFailed;
  }
  const auto existing = o.force ? file_io::Existing::kReplace : file_io::Existing::kKeep;
  if (const auto error = file_io::write_whole_file(path, text, existing)) {
    ctx.message(file_io::write_failure(path, *error));
    return kFailed;
  }
  return kDone;
}

}  // namespace kelvara::cli
