#include "app/cli/cli_options.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "platform/utf8.h"

namespace kelvara::cli {

const char* const kUsage =
    "usage: kelvara-cli COMMAND [OPTIONS] FILE.SIM\n"
    "       kelvara-cli --help | --version\n"
    "\n"
    "commands:\n"
    "  list                                  the parcel list\n"
    "  area-list -o PATH                     the area list file (- for standard output)\n"
    "  clip                                  the clipboard text of the selection\n"
    "  export -o PATH [--renumber] [--point-start N] [--parcel-start N] [--force]\n"
    "                                        the SIMA file of the selection\n"
    "  plot-text                             the plot text of the selection\n"
    "  tally --variant table|text [--merge-roads] [--merge-rivers]\n"
    "  precision-text [--outer TEXT] -o PATH the precision management text file\n"
    "  print sheet|range|list|precision (--ops | --pdf PATH) [--page-height MM]\n"
    "        precision: [--year T] [--city T] [--district T] [--outer T] [--date T]\n"
    "                   [--writer T] [--checker T] [--merge-roads] [--merge-rivers]\n"
    "\n"
    "settings and selection (every command):\n"
    "  --regno-order  --range TEXT  --include-parcel-points  --title TEXT  --label TEXT\n"
    "  --rows LIST  --name TEXT  --all\n";

namespace {

constexpr unsigned bit(Command c) { return 1u << static_cast<unsigned>(c); }
constexpr unsigned kEvery = 0xFFu;

struct OptionRule {
  std::string_view name;
  bool takes_value;
  unsigned commands;
};

constexpr unsigned kPrecisionCommands = bit(Command::kPrecisionText) | bit(Command::kPrint);

constexpr std::array<OptionRule, 30> kOptionRules = {{
    {"--regno-order", false, kEvery},
    {"--range", true, kEvery},
    {"--include-parcel-points", false, kEvery},
    {"--title", true, kEvery},
    {"--label", true, kEvery},
    {"--rows", true, kEvery},
    {"--name", true, kEvery},
    {"--all", false, kEvery},
    {"-o", true, bit(Command::kAreaList) | bit(Command::kExport) | bit(Command::kPrecisionText)},
    {"--renumber", false, bit(Command::kExport)},
    {"--point-start", true, bit(Command::kExport)},
    {"--parcel-start", true, bit(Command::kExport)},
    {"--force", false, bit(Command::kExport)},
    {"--variant", true, bit(Command::kTally)},
    {"--merge-roads", false, bit(Command::kTally) | bit(Command::kPrint)},
    {"--merge-rivers", false, bit(Command::kTally) | bit(Command::kPrint)},
    {"--outer", true, kPrecisionCommands},
    {"--ops", false, bit(Command::kPrint)},
    {"--pdf", true, bit(Command::kPrint)},
    {"--page-height", true, bit(Command::kPrint)},
    {"--year", true, bit(Command::kPrint)},
    {"--city", true, bit(Command::kPrint)},
    {"--district", true, bit(Command::kPrint)},
    {"--date", true, bit(Command::kPrint)},
    {"--writer", true, bit(Command::kPrint)},
    {"--checker", true, bit(Command::kPrint)},
    {"--help", false, kEvery},
    {"--version", false, kEvery},
    {"-h", false, kEvery},
    {"--", false, kEvery},
}};

std::optional<Command> command_named(std::string_view name) {
  if (name == "list") return Command::kList;
  if (name == "area-list") return Command::kAreaList;
  if (name == "clip") return Command::kClip;
  if (name == "export") return Command::kExport;
  if (name == "plot-text") return Command::kPlotText;
  if (name == "tally") return Command::kTally;
  if (name == "precision-text") return Command::kPrecisionText;
  if (name == "print") return Command::kPrint;
  return std::nullopt;
}

const OptionRule* rule_named(std::string_view name) {
  for (const OptionRule& s : kOptionRules) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// The precision print's settings are options of `print precision` only.
bool precision_only(std::string_view name) {
  return name == "--year" || name == "--city" || name == "--district" || name == "--date" ||
         name == "--writer" || name == "--checker" || name == "--merge-roads" ||
         name == "--merge-rivers" || name == "--outer";
}

void apply(Options& o, std::string_view name, const std::string& given) {
  // The texts stand for one-line boxes of the window: a line end in them becomes a blank.
  const std::string value = name == "-o" || name == "--pdf" ? given : utf8::single_line(given);
  if (name == "--regno-order")
    o.regno_order = true;
  else if (name == "--range")
    o.range = std::string(utf8::take(value, 4));
  else if (name == "--include-parcel-points")
    o.include_parcel_points = true;
  else if (name == "--title")
    o.title = std::string(utf8::take(value, 20));
  else if (name == "--label")
    o.label = value;
  else if (name == "--rows")
    o.rows.push_back(value);
  else if (name == "--name")
    o.names.push_back(value);
  else if (name == "--all")
    o.all = true;
  else if (name == "-o")
    o.output = value;
  else if (name == "--renumber")
    o.renumber = true;
  else if (name == "--point-start")
    o.point_start = value;
  else if (name == "--parcel-start")
    o.parcel_start = value;
  else if (name == "--force")
    o.force = true;
  else if (name == "--variant")
    o.variant = value;
  else if (name == "--merge-roads")
    o.merge_roads = true;
  else if (name == "--merge-rivers")
    o.merge_rivers = true;
  else if (name == "--outer")
    o.outer = value;
  else if (name == "--ops")
    o.ops = true;
  else if (name == "--pdf")
    o.pdf = value;
  else if (name == "--page-height")
    o.page_height = value;
  else if (name == "--year")
    o.year = value;
  else if (name == "--city")
    o.city = value;
  else if (name == "--district")
    o.district = value;
  else if (name == "--date")
    o.date = value;
  else if (name == "--writer")
    o.writer = value;
  else if (name == "--checker")
    o.checker = value;
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
  ParseResult result;
  Options o;
  std::vector<std::string> positional;
  std::vector<std::string> given;
  std::vector<std::string> repeated;
  std::map<std::string, std::string> last_value;
  bool only_positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_positional || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    const OptionRule* rule = rule_named(name);
    if (rule == nullptr) {
      result.error = "unknown option " + name;
      return result;
    }
    if (name == "--") {
      only_positional = true;
      continue;
    }
    if (name == "--help" || name == "-h") {
      result.help = true;
      return result;
    }
    if (name == "--version") {
      result.version = true;
      return result;
    }
    std::string value;
    if (rule->takes_value) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        result.error = "option " + name + " needs a value";
        return result;
      }
    } else if (inline_value) {
      result.error = "option " + name + " takes no value";
      return result;
    }
    // An option given again replaces its value; that is worth a word (for -o, the first file
    // named is not written).
    const bool repeatable = name == "--rows" || name == "--name";
    if (rule->takes_value && !repeatable) {
      if (std::find(given.begin(), given.end(), name) != given.end() &&
          std::find(repeated.begin(), repeated.end(), name) == repeated.end()) {
        repeated.push_back(name);
      }
      last_value[name] = value;
    }
    given.push_back(name);
    apply(o, name, value);
  }
  for (const std::string& name : repeated) {
    result.warnings.push_back(name + " が 2 回以上指定されています。最後の「" + last_value[name] +
                              "」を使います");
  }
  if (positional.empty()) {
    result.error = "no command given";
    return result;
  }
  const auto command = command_named(positional.front());
  if (!command) {
    result.error = "unknown command " + positional.front();
    return result;
  }
  o.command = *command;
  positional.erase(positional.begin());
  if (o.command == Command::kPrint) {
    if (positional.empty()) {
      result.error = "print needs a kind: sheet, range, list or precision";
      return result;
    }
    o.print_kind = positional.front();
    positional.erase(positional.begin());
    if (o.print_kind != "sheet" && o.print_kind != "range" && o.print_kind != "list" &&
        o.print_kind != "precision") {
      result.error = "unknown print kind " + o.print_kind;
      return result;
    }
  }
  for (const std::string& name : given) {
    const OptionRule* rule = rule_named(name);
    bool allowed = (rule->commands & bit(o.command)) != 0;
    if (allowed && o.command == Command::kPrint && precision_only(name)) {
      allowed = o.print_kind == "precision";
    }
    if (!allowed) {
      result.error = "option " + name + " is not taken by this command";
      return result;
    }
  }
  if (positional.size() != 1) {
    result.error = positional.empty() ? "no SIMA file given" : "more than one SIMA file given";
    return result;
  }
  o.file = positional.front();
  if (o.command == Command::kPrint && o.ops == o.pdf.has_value()) {
    result.error = "print needs exactly one of --ops and --pdf PATH";
    return result;
  }
  if (o.command == Command::kTally && o.variant != "table" && o.variant != "text") {
    result.error = "tally needs --variant table or --variant text";
    return result;
  }
  if ((o.command == Command::kAreaList || o.command == Command::kExport ||
       o.command == Command::kPrecisionText) &&
      !o.output) {
    result.error = "this command needs -o PATH";
    return result;
  }
  result.options = std::move(o);
  return result;
}

}  // namespace kelvara::cli
