#include "app/cli/cli.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <new>

#include "app/cli/cli_commands.h"
#include "core/gates.h"
#include "core/sima_reader.h"
#include "kelvara_version.h"
#include "platform/file_io.h"

namespace kelvara::cli {
namespace {

// Applies one --rows list ("3", "1,4,9", "2-5" or a mix) to the selection.
bool select_rows(const std::string& row_list, ListSelection& list, std::int32_t parcels,
                 std::string& error) {
  std::string_view rest(row_list);
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const auto dash = item.find('-');
    const auto read = [&](std::string_view text, std::int32_t& value) {
      const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
      return res.ec == std::errc{} && res.ptr == text.data() + text.size();
    };
    std::int32_t from = 0;
    std::int32_t to = 0;
    const bool ok = dash == std::string_view::npos
                        ? read(item, from) && (to = from, true)
                        : read(item.substr(0, dash), from) && read(item.substr(dash + 1), to);
    if (!ok || from > to) {
      error = "bad row list: " + row_list;
      return false;
    }
    // The list bounds the rows too: a data set filled by a command of its own (a map) has
    // parcels that no loaded list shows.
    parcels = std::min(parcels, list.row_count);
    if (from < 1 || to > parcels) {
      error = "row outside 1 to " + std::to_string(parcels) + ": " + std::string(item);
      return false;
    }
    for (std::int32_t r = from; r <= to; ++r) list.selected[static_cast<std::size_t>(r - 1)] = true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return true;
}

// given is the caller's data set, or null for one of the command's own.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                SurveyStore* given) {
  const ParseResult parsed = parse_options(args);
  for (const std::string& warning : parsed.warnings) err << "kelvara-cli: " << warning << "\n";
  if (parsed.help) {
    out << kUsage;
    return kDone;
  }
  if (parsed.version) {
    out << "kelvara-cli " KELVARA_VERSION "\n";
    return kDone;
  }
  if (!parsed.options) {
    err << "kelvara-cli: " << parsed.error << "\n" << kUsage;
    return kUsageError;
  }
  const Options& options = *parsed.options;

  std::unique_ptr<SurveyStore> own;
  if (given == nullptr) own = std::make_unique<SurveyStore>();
  SurveyStore& store = given != nullptr ? *given : *own;
  ScriptedServices platform;
  platform.messages.echo = &err;
  MainSettings settings;
  settings.name_order = !options.regno_order;
  settings.exclude_parcel_points = !options.include_parcel_points;
  if (options.range) {
    if (const auto refused = check_range_text(*options.range)) {
      err << "kelvara-cli: " << *refused << "\n";
      return kUsageError;
    }
    settings.range_text = *options.range;
  }
  settings.title_text = options.title;
  settings.label_caption = options.label.value_or(options.file);

  // The map commands but map-compare read no survey.
  LoadOutcome loaded;
  if (!options.file.empty()) {
    loaded = load_sima_file(store, options.file, settings.name_order, platform.messages);
    if (loaded.status != LoadStatus::kLoaded) return kFailed;
  }

  Context ctx{options,     out,
              err,         store,
              loaded.rows, ListSelection::for_rows(static_cast<std::int32_t>(loaded.rows.size())),
              settings,    platform};
  ctx.without_number = std::move(loaded.without_number);
  for (const std::string& row_list : options.rows) {
    std::string error;
    if (!select_rows(row_list, ctx.list, store.parcel_count, error)) {
      err << "kelvara-cli: " << error << "\n" << kUsage;
      return kUsageError;
    }
  }
  for (const std::string& name : options.names) select_by_name(store, ctx.list, name);
  if (options.all) ctx.list.select_all_parcels();
  return options.run(ctx);
}

int run_guarded(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                SurveyStore* store) {
  int status = kFailed;
  try {
    status = run_command(args, out, err, store);
  } catch (const std::bad_alloc&) {
    err << "メモリーが足りないため、処理を中止しました。\n";
    status = kFailed;
  }
  // Whatever went to standard output must have arrived: a full disk or a closed pipe behind
  // it fails the command. (A command that failed has said why already.)
  if (status != kFailed && !flush_standard_output(out, err)) status = kFailed;
  return status;
}

}  // namespace

bool flush_standard_output(std::ostream& out, std::ostream& err) {
  if (out.good()) {
    errno = 0;
    out.flush();
  }
  if (out.good()) return true;
  // The error number of the failed write, when the stream kept it.
  const int code = errno;
  err << "標準出力に書き込めませんでした";
  if (code != 0)
    err << "（" << file_io::describe(file_io::error_from_errno(code), file_io::Access::kWrite)
        << "）";
  err << "。\n";
  return false;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return run_guarded(args, out, err, nullptr);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        SurveyStore& store) {
  return run_guarded(args, out, err, &store);
}

}  // namespace kelvara::cli
