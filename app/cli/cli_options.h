#pragma once
// Command line of kelvara-cli: a command, its options and the SIMA file. The commands and the
// options are two tables in cli_options.cpp: a row names a command (with the function that
// runs it) or an option (with the commands that take it, the field it sets and what its value
// must be), so a new command is a few new rows.
#include <optional>
#include <string>
#include <vector>

#include "core/gates.h"

namespace kelvara::cli {

struct Context;  // cli_commands.h

// The forms of a command line. Each kind of print is a form of its own, since the kinds take
// different options; the options table names the forms that take each option.
enum class Command : unsigned {
  kList,
  kAreaList,
  kClip,
  kExport,
  kPlotText,
  kTally,
  kPrecisionText,
  kPrintSheet,
  kPrintRange,
  kPrintList,
  kPrintPrecision,
  kGisExport,
  kCheck,
  kMapList,
  kMapCompare,
  kMapExport,
  kDrawing,
  kDrawingInfo,
  kDivide,
  kFit,
};

struct Options {
  Command command = Command::kList;
  int (*run)(Context&) = nullptr;  // the command's function
  ReportKind report = kNoReport;   // print: the report of the kind named
  std::string file;                // the SIMA file; empty for the commands that read only a map
  std::string map_file;            // the registry map (map-list, map-compare, map-export)

  // The main window's controls.
  bool regno_order = false;
  std::optional<std::string> range;  // cut to the box's 4 characters
  bool include_parcel_points = false;
  std::string title;  // cut to the box's 20 characters
  std::optional<std::string> label;

  // The selection.
  std::vector<std::string> rows;  // each a list such as "3", "1,4,9", "2-5"
  std::vector<std::string> names;
  bool all = false;

  // Outputs.
  std::optional<std::string> output;  // -o PATH, "-" for standard output
  bool renumber = false;
  std::optional<std::string> point_start;
  std::optional<std::string> parcel_start;
  bool force = false;
  std::string variant;  // tally: table or text
  bool merge_roads = false;
  bool merge_rivers = false;
  std::optional<std::string> outer;
  bool ops = false;
  std::optional<std::string> pdf;
  std::optional<std::string> page_height;
  std::optional<std::string> year, city, district, date, writer, checker;
  // gis-export: gpkg, shp, geojson or dxf; check, map-list, map-compare: table (the default)
  // or tsv; map-export: sima, gpkg, shp, geojson or dxf.
  std::optional<std::string> format;
  std::optional<std::string> zone, datum;  // gis-export
  std::string fail_on;                     // check: error or warning; map-compare: exceed; or empty
  // drawing and drawing-info: the lots, the information file, the registry map (map_file), the
  // scale's denominator, the sheet's orientation, a draft, and the two files.
  std::vector<std::string> lots;
  std::optional<std::string> info;
  std::optional<std::string> scale;
  bool portrait = false;
  bool draft = false;
  std::optional<std::string> drawing_pdf, drawing_tiff;
  // divide: the lot, the area or the number of parts, the cut, the pieces' and points' names,
  // the land category, the registered area and the precision class.
  std::optional<std::string> divide_lot, divide_area, divide_parts;
  std::optional<std::string> parallel, perpendicular, through, toward;
  std::optional<std::string> piece_names, point_names, land_category, registered, precision_class;
  bool allow_sliver = false;  // divide: a piece under 0.1 m² or a corner within 10 mm allowed
  // fit: the second survey (the frame to fit onto), the model, the names left out, and whether
  // to write the first survey in that frame (-o).
  std::string target_file;
  std::optional<std::string> model;
  std::vector<std::string> exclude;
  bool apply = false;
  std::optional<std::string> fit;  // map-compare: the model to fit the map onto the survey
};

struct ParseResult {
  std::optional<Options> options;  // nothing: help, version or an error
  bool help = false;
  bool version = false;
  std::string error;                  // a usage error when not empty
  std::vector<std::string> warnings;  // for standard error, one a line; the run goes on
};

// Reads the arguments after the program name. Options may stand anywhere; a value is the rest
// of "--name=value" or the next argument. After "--" every argument is positional. The first
// positional argument is the command (print takes its kind as the second), the one left is the
// SIMA file; the map commands take the map file instead, map-compare the SIMA file and the map,
// fit two SIMA files.
ParseResult parse_options(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace kelvara::cli
