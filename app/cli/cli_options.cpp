#include "app/cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "app/cli/cli_commands.h"
#include "core/precision_class.h"
#include "fitting/fit.h"
#include "gis_export/gis_export.h"
#include "platform/utf8.h"

namespace kelvara::cli {

const char* const kUsage =
    "usage: kelvara-cli COMMAND [OPTIONS] FILE.SIM\n"
    "       kelvara-cli map-list|map-export [OPTIONS] MAP\n"
    "       kelvara-cli map-compare [OPTIONS] FILE.SIM MAP\n"
    "       kelvara-cli fit [OPTIONS] SOURCE.SIM TARGET.SIM\n"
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
    "  gis-export --format gpkg|shp|geojson|dxf -o PATH [--zone N] [--datum jgd2011|jgd2000]\n"
    "                                        the selection and its points for GIS and CAD;\n"
    "                                        shp: PATH is a folder; geojson needs --zone\n"
    "  check [--format table|tsv] [--fail-on error|warning]\n"
    "                                        the geometry checks of the selected parcels (every\n"
    "                                        parcel without a selection); exit 3 with --fail-on\n"
    "                                        when a finding of that severity or worse is found\n"
    "  map-list [--all] [--format table|tsv] MAP\n"
    "                                        the parcels of a registry map (地図XML, or a zip\n"
    "                                        of them); --all keeps 地区外 and 別図\n"
    "  map-compare [--format table|tsv] [--fail-on exceed] [--fit rigid|helmert|affine]\n"
    "              FILE.SIM MAP\n"
    "                                        the selected parcels (every parcel without a\n"
    "                                        selection) against the map: areas, the largest\n"
    "                                        offset of a boundary point, the class's tolerance;\n"
    "                                        exit 3 with --fail-on when one is beyond it;\n"
    "                                        --fit fits the map onto the survey first\n"
    "  map-export --format sima|gpkg|shp|geojson|dxf -o PATH [--all] [--force] MAP\n"
    "                                        the map's parcels and boundary points; geojson\n"
    "                                        needs a map in a plane rectangular zone; an\n"
    "                                        existing PATH is replaced only with --force\n"
    "  drawing --lot L [--lot L2 ...] [--info PATH] [--map MAP] [--scale N] [--portrait]\n"
    "          [--draft] [--pdf PATH] [--tiff PATH] [--force]\n"
    "                                        the drawing of the lots for the registry "
    "(地積測量図)\n"
    "                                        on B4, as PDF and/or 1-bit TIFF (400 dpi, G4); the\n"
    "                                        information is read from NAME.drawing.toml unless\n"
    "                                        --info names it; nothing is written while an item\n"
    "                                        is missing, unless --draft; its [division] (from\n"
    "                                        divide) names the lot before the division\n"
    "  drawing-info --lot L [--lot L2 ...] -o PATH [--force]\n"
    "                                        a commented template of the drawing's information\n"
    "  divide --lot L (--area A | --parts N) (--parallel P1,P2 | --perpendicular P1,P2 |\n"
    "         --through P --toward Q) [--names N1,N2,...] [--point-names PREFIX]\n"
    "         [--land-category 地目] [--registered AREA] [--class 甲一…乙三] [--allow-sliver]\n"
    "         -o OUT.SIM [--force]\n"
    "                                        divides the lot (分筆): the piece of the area on\n"
    "                                        P1-P2's side, holding P1, or holding corner Q; the\n"
    "                                        survey with the pieces into OUT.SIM, their areas\n"
    "                                        on standard output; the lot before the division\n"
    "                                        and its registered area into OUT.drawing.toml\n"
    "                                        (kept and updated when there), which the drawing\n"
    "                                        of the pieces shows in its title block; with a\n"
    "                                        land category (option or information file) the\n"
    "                                        piece has exactly the 地積 asked, or nothing is\n"
    "                                        written; a piece under 0.1 m² or a new corner\n"
    "                                        within 10 mm of a point is refused unless\n"
    "                                        --allow-sliver\n"
    "  fit --model rigid|helmert|affine [--exclude NAME,...] [--format table|tsv]\n"
    "      [--apply -o OUT.SIM [--force]] SOURCE.SIM TARGET.SIM\n"
    "                                        SOURCE fitted onto TARGET through the points of\n"
    "                                        the same name: each point's residual, 要確認 when\n"
    "                                        it misses the fit of the others; --apply writes\n"
    "                                        the whole of SOURCE in TARGET's frame\n"
    "\n"
    "settings and selection (every command):\n"
    "  --regno-order  --range TEXT  --include-parcel-points  --title TEXT  --label TEXT\n"
    "  --rows LIST  --name TEXT  --all\n"
    "  (map-list and map-export read no survey: --rows and --name are refused there,\n"
    "  --all keeps 地区外 and 別図)\n";

namespace {

// A set of command forms, one bit each.
using Forms = std::uint32_t;

constexpr Forms forms(std::initializer_list<Command> commands) {
  Forms set = 0;
  for (const Command c : commands) set |= Forms{1} << static_cast<unsigned>(c);
  return set;
}
constexpr Forms kEvery = ~Forms{0};
constexpr Forms kNotMapOnly = ~forms({Command::kMapList, Command::kMapExport});
constexpr Forms kAnyPrint = forms(
    {Command::kPrintSheet, Command::kPrintRange, Command::kPrintList, Command::kPrintPrecision});

// Options that steer the scan instead of setting a field.
enum class Control { kHelp, kVersion, kEndOfOptions };

// What an option sets: a flag its bool; a value its text (the value given last counts) or its
// list (every value given, in order). A flag and a control take no value.
using Field =
    std::variant<bool Options::*, std::string Options::*, std::optional<std::string> Options::*,
                 std::vector<std::string> Options::*, Control>;

constexpr bool takes_value(const Field& field) {
  return !std::holds_alternative<bool Options::*>(field) && !std::holds_alternative<Control>(field);
}

struct OptionRule {
  std::string_view name;
  Forms forms;  // the command forms that take it
  Field field;
  std::size_t max_chars = 0;  // a value is cut to this many characters, as its box does (0: whole)
  // Checked once every argument is read, on the value given last; the refusal is the usage
  // error when the option is missing (required) or its value is not one it accepts.
  bool required = false;
  bool (*accepts)(std::string_view value) = nullptr;  // nullptr: any value
  const char* refusal = nullptr;
  // A path keeps its bytes as given; every other value stands for a one-line box of the window,
  // where a line end would start a record or an operation of its own, so it becomes a blank.
  bool path = false;
};

// Rows of one name must agree on taking a value (the scan reads the value before it knows the
// command) and be taken by different forms.
constexpr OptionRule kOptionRules[] = {
    // The main window's controls and the selection.
    {"--regno-order", kEvery, &Options::regno_order},
    {"--range", kEvery, &Options::range, 4},
    {"--include-parcel-points", kEvery, &Options::include_parcel_points},
    {"--title", kEvery, &Options::title, 20},
    {"--label", kEvery, &Options::label},
    // map-list and map-export read no survey, so there is no list to select rows or names of.
    {"--rows", kNotMapOnly, &Options::rows},
    {"--name", kNotMapOnly, &Options::names},
    {"--all", kEvery, &Options::all},
    // The outputs' answers to what the window would ask.
    {"-o",
     forms({Command::kAreaList, Command::kExport, Command::kPrecisionText, Command::kGisExport,
            Command::kMapExport, Command::kDrawingInfo, Command::kDivide}),
     &Options::output, 0, true, nullptr, "this command needs -o PATH", true},
    {"--renumber", forms({Command::kExport}), &Options::renumber},
    {"--point-start", forms({Command::kExport}), &Options::point_start},
    {"--parcel-start", forms({Command::kExport}), &Options::parcel_start},
    {"--force",
     forms({Command::kExport, Command::kMapExport, Command::kDrawing, Command::kDrawingInfo,
            Command::kDivide, Command::kFit}),
     &Options::force},
    {"--variant", forms({Command::kTally}), &Options::variant, 0, true,
     [](std::string_view v) { return v == "table" || v == "text"; },
     "tally needs --variant table or --variant text"},
    {"--merge-roads", forms({Command::kTally, Command::kPrintPrecision}), &Options::merge_roads},
    {"--merge-rivers", forms({Command::kTally, Command::kPrintPrecision}), &Options::merge_rivers},
    {"--outer", forms({Command::kPrecisionText, Command::kPrintPrecision}), &Options::outer},
    {"--ops", kAnyPrint, &Options::ops},
    {"--pdf", kAnyPrint, &Options::pdf, 0, false, nullptr, nullptr, true},
    {"--page-height", kAnyPrint, &Options::page_height},
    // The report settings of the precision print.
    {"--year", forms({Command::kPrintPrecision}), &Options::year},
    {"--city", forms({Command::kPrintPrecision}), &Options::city},
    {"--district", forms({Command::kPrintPrecision}), &Options::district},
    {"--date", forms({Command::kPrintPrecision}), &Options::date},
    {"--writer", forms({Command::kPrintPrecision}), &Options::writer},
    {"--checker", forms({Command::kPrintPrecision}), &Options::checker},
    // The GIS and CAD export.
    {"--format", forms({Command::kGisExport}), &Options::format, 0, true,
     [](std::string_view v) { return gis_format_named(v).has_value(); }, kFormatChoices},
    {"--zone", forms({Command::kGisExport}), &Options::zone, 0, false,
     [](std::string_view v) { return zone_named(v).has_value(); }, kZoneChoices},
    {"--datum", forms({Command::kGisExport}), &Options::datum, 0, false,
     [](std::string_view v) { return datum_named(v).has_value(); }, kDatumChoices},
    // The geometry checks.
    {"--format", forms({Command::kCheck}), &Options::format, 0, false,
     [](std::string_view v) { return v == "table" || v == "tsv"; },
     "check takes --format table or --format tsv"},
    {"--fail-on", forms({Command::kCheck}), &Options::fail_on, 0, false,
     [](std::string_view v) { return v == "error" || v == "warning"; },
     "check takes --fail-on error or --fail-on warning"},
    // The registry map.
    {"--format", forms({Command::kMapList, Command::kMapCompare}), &Options::format, 0, false,
     [](std::string_view v) { return v == "table" || v == "tsv"; },
     "map-list と map-compare は --format table か --format tsv をとります"},
    {"--format", forms({Command::kMapExport}), &Options::format, 0, true,
     [](std::string_view v) { return v == "sima" || gis_format_named(v).has_value(); },
     "map-export の出力形式は sima、gpkg、shp、geojson、dxf のいずれかを指定してください"},
    {"--fail-on", forms({Command::kMapCompare}), &Options::fail_on, 0, false,
     [](std::string_view v) { return v == "exceed"; }, "map-compare takes --fail-on exceed"},
    // The drawing of lots for the registry.
    {"--lot", forms({Command::kDrawing, Command::kDrawingInfo}), &Options::lots, 0, true, nullptr,
     "drawing と drawing-info には --lot で地番を指定してください"},
    {"--info", forms({Command::kDrawing}), &Options::info, 0, false, nullptr, nullptr, true},
    {"--map", forms({Command::kDrawing}), &Options::map_file, 0, false, nullptr, nullptr, true},
    {"--scale", forms({Command::kDrawing}), &Options::scale, 0, false,
     [](std::string_view v) {
       int n = 0;
       const auto res = std::from_chars(v.data(), v.data() + v.size(), n);
       return res.ec == std::errc{} && res.ptr == v.data() + v.size() && n >= 1 && n <= 100000;
     },
     "--scale には縮尺の分母を 1 から 100000 の整数で指定してください（1/250 なら 250）"},
    {"--portrait", forms({Command::kDrawing}), &Options::portrait},
    {"--draft", forms({Command::kDrawing}), &Options::draft},
    {"--pdf", forms({Command::kDrawing}), &Options::drawing_pdf, 0, false, nullptr, nullptr, true},
    {"--tiff", forms({Command::kDrawing}), &Options::drawing_tiff, 0, false, nullptr, nullptr,
     true},
    // The division of a lot.
    {"--lot", forms({Command::kDivide}), &Options::divide_lot, 0, true, nullptr,
     "divide には --lot 地番 を指定してください"},
    {"--area", forms({Command::kDivide}), &Options::divide_area},
    {"--parts", forms({Command::kDivide}), &Options::divide_parts},
    {"--parallel", forms({Command::kDivide}), &Options::parallel},
    {"--perpendicular", forms({Command::kDivide}), &Options::perpendicular},
    {"--through", forms({Command::kDivide}), &Options::through},
    {"--toward", forms({Command::kDivide}), &Options::toward},
    {"--names", forms({Command::kDivide}), &Options::piece_names},
    {"--point-names", forms({Command::kDivide}), &Options::point_names},
    {"--land-category", forms({Command::kDivide}), &Options::land_category},
    {"--registered", forms({Command::kDivide}), &Options::registered},
    {"--allow-sliver", forms({Command::kDivide}), &Options::allow_sliver},
    {"--class", forms({Command::kDivide}), &Options::precision_class, 0, false,
     [](std::string_view v) { return precision_class_named(v) != PrecisionClass::kNone; },
     "--class は 甲一、甲二、甲三、乙一、乙二、乙三 のいずれかを指定してください"},
    {"--fit", forms({Command::kMapCompare}), &Options::fit, 0, false,
     [](std::string_view v) { return fitting::model_named(v).has_value(); },
     "map-compare の --fit には rigid、helmert、affine のいずれかを指定してください"},
    // Fitting one survey onto another.
    {"--model", forms({Command::kFit}), &Options::model, 0, true,
     [](std::string_view v) { return fitting::model_named(v).has_value(); },
     "fit には --model rigid、helmert、affine のいずれかを指定してください"},
    {"--exclude", forms({Command::kFit}), &Options::exclude},
    {"--format", forms({Command::kFit}), &Options::format, 0, false,
     [](std::string_view v) { return v == "table" || v == "tsv"; },
     "fit は --format table か --format tsv をとります"},
    {"--apply", forms({Command::kFit}), &Options::apply},
    {"-o", forms({Command::kFit}), &Options::output, 0, false, nullptr, nullptr, true},
    // The scan.
    {"--help", kEvery, Control::kHelp},
    {"--version", kEvery, Control::kVersion},
    {"-h", kEvery, Control::kHelp},
    {"--", kEvery, Control::kEndOfOptions},
};

constexpr bool option_rows_agree() {
  for (const OptionRule& a : kOptionRules) {
    for (const OptionRule& b : kOptionRules) {
      if (&a == &b || a.name != b.name) continue;
      if (takes_value(a.field) != takes_value(b.field) || (a.forms & b.forms) != 0) return false;
    }
  }
  return true;
}
static_assert(option_rows_agree());

// A rule between options of one command: its usage error, or nullptr when the options agree.
using CommandCheck = const char* (*)(const Options&);

const char* one_print_target(const Options& o) {
  return o.ops == o.pdf.has_value() ? "print needs exactly one of --ops and --pdf PATH" : nullptr;
}

// The GIS files are binary or a folder of files, never standard output; GeoJSON is longitude
// and latitude, which needs the zone the coordinates belong to, and so does a datum.
const char* gis_options_agree(const Options& o) {
  if (o.output == "-")
    return "gis-export は標準出力には書き出せません。-o にファイルを指定してください";
  if (o.format == "geojson" && !o.zone) return kGeoJsonNeedsZone;
  if (o.datum && !o.zone) return "--datum は --zone と一緒に指定してください";
  return nullptr;
}

// A new command is a Command value, a row here, the rows of its own options (and its form in
// the rows of the shared ones it takes, such as -o), its function in cli_commands.h and its
// lines in kUsage.
// The files a command reads: a SIMA file, a registry map, or both (the SIMA file first).
enum class Inputs { kSima, kMap, kSimaAndMap, kTwoSima };

struct CommandRule {
  std::string_view name;
  std::string_view kind;  // the argument after the command that names the form (print), or empty
  Command command;
  int (*run)(Context&);
  CommandCheck check = nullptr;
  ReportKind report = kNoReport;  // the report that the form prints
  Inputs inputs = Inputs::kSima;
};

// A map export is a file (or a shapefile folder), never standard output.
const char* map_export_options_agree(const Options& o) {
  if (o.output == "-")
    return "map-export は標準出力には書き出せません。-o にファイルを指定してください";
  return nullptr;
}

// A drawing is written to at least one file; neither is standard output.
const char* drawing_options_agree(const Options& o) {
  if (!o.drawing_pdf && !o.drawing_tiff)
    return "drawing には --pdf PATH か --tiff PATH を指定してください";
  if (o.drawing_pdf && o.drawing_pdf == o.drawing_tiff)
    return "--pdf と --tiff には別のファイルを指定してください";
  if (o.drawing_pdf == "-" || o.drawing_tiff == "-")
    return "drawing は標準出力には書き出せません。ファイルを指定してください";
  return nullptr;
}

// A division takes one amount (an area or a number of parts) and one cut; its table goes to
// standard output, so the survey goes to a file.
const char* divide_options_agree(const Options& o) {
  if (o.divide_area.has_value() == o.divide_parts.has_value())
    return "divide には --area 面積 か --parts 数 のどちらか一つを指定してください";
  int cuts = 0;
  for (const bool given :
       {o.parallel.has_value(), o.perpendicular.has_value(), o.through.has_value()}) {
    if (given) ++cuts;
  }
  if (cuts != 1)
    return "divide には --parallel P1,P2、--perpendicular P1,P2、--through P のどれか一つを指定"
           "してください";
  if (o.divide_parts && o.through)
    return "等分（--parts）は --parallel か --perpendicular で指定してください";
  if (o.through.has_value() != o.toward.has_value())
    return "--through P には --toward Q（P の隣の角）を添えてください";
  if (o.output == "-")
    return "divide は標準出力に面積の表を書くため、SIMA ファイルは -o にファイルを指定してください";
  return nullptr;
}

// fit writes a file only with --apply, and --apply needs the file.
const char* fit_options_agree(const Options& o) {
  if (o.apply && !o.output) return "fit --apply には -o OUT.SIM が必要です";
  if (!o.apply && o.output) return "fit の -o は --apply と一緒に指定してください";
  return nullptr;
}

constexpr CommandRule kCommandRules[] = {
    {"list", "", Command::kList, cmd_list},
    {"area-list", "", Command::kAreaList, cmd_area_list},
    {"clip", "", Command::kClip, cmd_clip},
    {"export", "", Command::kExport, cmd_export},
    {"plot-text", "", Command::kPlotText, cmd_plot_text},
    {"tally", "", Command::kTally, cmd_tally},
    {"precision-text", "", Command::kPrecisionText, cmd_precision_text},
    {"print", "sheet", Command::kPrintSheet, cmd_print, one_print_target, kAreaSheetReport},
    {"print", "range", Command::kPrintRange, cmd_print, one_print_target, kRangeCoordinatesReport},
    {"print", "list", Command::kPrintList, cmd_print, one_print_target, kAreaListReport},
    {"print", "precision", Command::kPrintPrecision, cmd_print, one_print_target,
     kPrecisionTableReport},
    {"gis-export", "", Command::kGisExport, cmd_gis_export, gis_options_agree},
    {"check", "", Command::kCheck, cmd_check},
    {"map-list", "", Command::kMapList, cmd_map_list, nullptr, kNoReport, Inputs::kMap},
    {"map-compare", "", Command::kMapCompare, cmd_map_compare, nullptr, kNoReport,
     Inputs::kSimaAndMap},
    {"map-export", "", Command::kMapExport, cmd_map_export, map_export_options_agree, kNoReport,
     Inputs::kMap},
    {"drawing", "", Command::kDrawing, cmd_drawing, drawing_options_agree},
    {"drawing-info", "", Command::kDrawingInfo, cmd_drawing_info},
    {"divide", "", Command::kDivide, cmd_divide, divide_options_agree},
    {"fit", "", Command::kFit, cmd_fit, fit_options_agree, kNoReport, Inputs::kTwoSima},
};

const CommandRule* command_named(std::string_view name) {
  for (const CommandRule& c : kCommandRules) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const CommandRule* command_form(std::string_view name, std::string_view kind) {
  for (const CommandRule& c : kCommandRules) {
    if (c.name == name && c.kind == kind) return &c;
  }
  return nullptr;
}

// "sheet, range, list or precision": the kinds of a command, for its usage error.
std::string kinds_of(std::string_view name) {
  std::vector<std::string_view> kinds;
  for (const CommandRule& c : kCommandRules) {
    if (c.name == name) kinds.push_back(c.kind);
  }
  std::string text;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) text += i + 1 == kinds.size() ? " or " : ", ";
    text += kinds[i];
  }
  return text;
}

// The first row of the name (the scan needs to know only whether it takes a value).
const OptionRule* option_named(std::string_view name) {
  for (const OptionRule& r : kOptionRules) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

// The row of the name that the command takes, or nullptr.
const OptionRule* option_of(std::string_view name, Command command) {
  for (const OptionRule& r : kOptionRules) {
    if (r.name == name && (r.forms & forms({command})) != 0) return &r;
  }
  return nullptr;
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang before 17 builds the fuzz target).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void set(Options& o, const OptionRule& rule, const std::string& given) {
  const std::string line = rule.path ? given : utf8::single_line(given);
  const std::string value =
      rule.max_chars > 0 ? std::string(utf8::take(line, rule.max_chars)) : line;
  std::visit(
      Overloaded{[&](bool Options::*flag) { o.*flag = true; },
                 [&](std::string Options::*text) { o.*text = value; },
                 [&](std::optional<std::string> Options::*text) { o.*text = value; },
                 [&](std::vector<std::string> Options::*list) { (o.*list).push_back(value); },
                 [](Control) {}},
      rule.field);
}

struct GivenOption {
  std::string name;
  std::string value;
};

// The arguments in order: the options with their values, and the positional arguments.
struct Scan {
  std::vector<GivenOption> given;
  std::vector<std::string> positional;
};

// Reads every argument. False when the scan ends the parse: help, version or a usage error,
// which are then in result.
bool scan_arguments(const std::vector<std::string>& args, Scan& scan, ParseResult& result) {
  bool only_positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_positional || arg == "-" || arg.empty() || arg[0] != '-') {
      scan.positional.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    const OptionRule* rule = option_named(name);
    if (rule == nullptr) {
      result.error = "unknown option " + name;
      return false;
    }
    if (const Control* control = std::get_if<Control>(&rule->field)) {
      if (*control == Control::kEndOfOptions) {
        only_positional = true;
        continue;
      }
      (*control == Control::kHelp ? result.help : result.version) = true;
      return false;
    }
    std::string value;
    if (takes_value(rule->field)) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        result.error = "option " + name + " needs a value";
        return false;
      }
    } else if (inline_value) {
      result.error = "option " + name + " takes no value";
      return false;
    }
    scan.given.push_back(GivenOption{std::move(name), std::move(value)});
  }
  return true;
}

// Takes the command (and for print its kind) from the front of the positional arguments.
const CommandRule* take_command(std::vector<std::string>& positional, std::string& error) {
  if (positional.empty()) {
    error = "no command given";
    return nullptr;
  }
  const CommandRule* command = command_named(positional.front());
  if (command == nullptr) {
    error = "unknown command " + positional.front();
    return nullptr;
  }
  positional.erase(positional.begin());
  if (command->kind.empty()) return command;
  const std::string name(command->name);
  if (positional.empty()) {
    error = name + " needs a kind: " + kinds_of(name);
    return nullptr;
  }
  command = command_form(name, positional.front());
  if (command == nullptr) {
    error = "unknown " + name + " kind " + positional.front();
    return nullptr;
  }
  positional.erase(positional.begin());
  return command;
}

// The checks that need every option: the command's rule between options, then each option
// that the command requires or whose value must be one it accepts.
const char* refusal_of(const CommandRule& command, const Options& o,
                       const std::vector<GivenOption>& given) {
  if (command.check != nullptr) {
    if (const char* error = command.check(o)) return error;
  }
  for (const OptionRule& rule : kOptionRules) {
    if (!rule.required && rule.accepts == nullptr) continue;
    if ((rule.forms & forms({o.command})) == 0) continue;
    const GivenOption* last = nullptr;
    for (const GivenOption& option : given) {
      if (option.name == rule.name) last = &option;
    }
    if ((rule.required && last == nullptr) ||
        (last != nullptr && rule.accepts != nullptr && !rule.accepts(last->value))) {
      return rule.refusal;
    }
  }
  return nullptr;
}

// An option that holds one value keeps the one given last; given more than once, that is worth
// a word (for -o, the files named first are not written).
std::vector<std::string> repeated_values(const std::vector<GivenOption>& given, Command command) {
  std::vector<std::string> warnings;
  std::vector<std::string_view> warned;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const OptionRule* rule = option_of(given[i].name, command);
    const bool one_value =
        std::holds_alternative<std::string Options::*>(rule->field) ||
        std::holds_alternative<std::optional<std::string> Options::*>(rule->field);
    if (!one_value || std::find(warned.begin(), warned.end(), given[i].name) != warned.end()) {
      continue;
    }
    const GivenOption* last = nullptr;
    int count = 0;
    for (const GivenOption& option : given) {
      if (option.name != given[i].name) continue;
      last = &option;
      ++count;
    }
    if (count < 2) continue;
    warned.push_back(given[i].name);
    warnings.push_back(given[i].name + " が 2 回以上指定されています。最後の「" + last->value +
                       "」を使います");
  }
  return warnings;
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
  ParseResult result;
  Scan scan;
  if (!scan_arguments(args, scan, result)) return result;
  const CommandRule* command = take_command(scan.positional, result.error);
  if (command == nullptr) return result;

  Options o;
  o.command = command->command;
  o.run = command->run;
  o.report = command->report;
  for (const GivenOption& option : scan.given) {
    const OptionRule* rule = option_of(option.name, o.command);
    if (rule == nullptr) {
      result.error = "option " + option.name + " is not taken by this command";
      return result;
    }
    set(o, *rule, option.value);
  }
  result.warnings = repeated_values(scan.given, o.command);
  switch (command->inputs) {
    case Inputs::kSima:
      if (scan.positional.size() != 1) {
        result.error =
            scan.positional.empty() ? "no SIMA file given" : "more than one SIMA file given";
        return result;
      }
      o.file = scan.positional.front();
      break;
    case Inputs::kMap:
      if (scan.positional.size() != 1) {
        result.error =
            scan.positional.empty() ? "no map file given" : "more than one map file given";
        return result;
      }
      o.map_file = scan.positional.front();
      break;
    case Inputs::kSimaAndMap:
      if (scan.positional.size() != 2) {
        result.error = "map-compare needs a SIMA file and a map file";
        return result;
      }
      o.file = scan.positional[0];
      o.map_file = scan.positional[1];
      break;
    case Inputs::kTwoSima:
      if (scan.positional.size() != 2) {
        result.error = "fit needs two SIMA files: SOURCE.SIM TARGET.SIM";
        return result;
      }
      o.file = scan.positional[0];
      o.target_file = scan.positional[1];
      break;
  }
  if (const char* error = refusal_of(*command, o, scan.given)) {
    result.error = error;
    return result;
  }
  result.options = std::move(o);
  return result;
}

}  // namespace kelvara::cli
