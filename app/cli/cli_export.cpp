#include "app/cli/cli_commands.h"
#include "core/gates.h"
#include "platform/text_file.h"
#include "sima_export/plot.h"
#include "sima_export/sima_options.h"
#include "sima_export/sima_writer.h"

namespace kelvara::cli {

int cmd_export(Context& ctx) {
  if (!ctx.passes(Gate::kSimaSelected)) return kFailed;
  const Options& o = ctx.options;
  // The options as the dialog would hold them after its OK; they are this export's alone.
  SimaExportOptions options;
  options.renumber = o.renumber;
  const SimaOptionCheck check =
      store_sima_options(options, o.point_start.value_or("1"), o.parcel_start.value_or("1"));
  if (!check.messages.empty()) {
    for (const std::string& text : check.messages) ctx.message(text);
    return kUsageError;
  }
  const std::string& path = *o.output;
  if (path != "-" && file_exists(path) && !o.force) {
    ctx.message(path + " は既存ファイルです。上書きするには --force を指定してください");
    return kFailed;
  }
  const SimaFileText file = sima_file_text(ctx.store, ctx.list, ctx.settings, options);
  if (file.error) {
    ctx.message(*file.error);
    return kFailed;
  }
  // Without --force the name must still be free when the file is put in place: of two exports
  // to one new name, the second is told that it lost.
  const auto existing = o.force ? file_io::Existing::kReplace : file_io::Existing::kKeep;
  if (const int status = write_output(ctx, path, file.text, existing); status != kDone) {
    return status;
  }
  ctx.message(kSimaRegistered);
  return kDone;
}

int cmd_plot_text(Context& ctx) {
  if (!ctx.passes(Gate::kSimaSelected)) return kFailed;
  ctx.out << plot_text(ctx.store, ctx.list, ctx.settings);
  return kDone;
}

}  // namespace kelvara::cli
