#pragma once
// What every command of kelvara-cli gets: the parsed options, the loaded data set with the
// parcel list and its selection, the main window's settings as the options set them, and the
// scripted platform whose messages go to standard error.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/cli_options.h"
#include "core/gates.h"
#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/sima_reader.h"
#include "core/survey_store.h"
#include "platform/file_io.h"
#include "platform/output_set.h"
#include "platform/printer_surface.h"
#include "platform/scripted.h"
#include "precision/precision_settings.h"

namespace kelvara::cli {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kFindings =
    3;  // check, map-compare --fail-on: a finding of that severity was found

struct Context {
  const Options& options;
  std::ostream& out;
  std::ostream& err;
  SurveyStore& store;
  std::vector<std::string> rows;  // the parcel list as loaded
  ListSelection list;
  MainSettings settings;
  ScriptedServices& platform;  // messages are echoed to err
  // The survey's points whose coordinates are written as no number (sima_reader.h).
  std::vector<PointWithoutNumber> without_number = {};

  // Shows a message as the window would (here: one line on standard error).
  void message(const std::string& text) { platform.messages.show(text); }

  // The check the window's button makes before this output; false after showing its refusal.
  bool passes(Gate gate) {
    if (const auto refusal = check_gate(gate, list, settings.name_order)) {
      message(*refusal);
      return false;
    }
    return true;
  }
};

// Flushes standard output and checks that everything written there arrived; otherwise says
// so on err and returns false.
bool flush_standard_output(std::ostream& out, std::ostream& err);

// Writes bytes to the file named by -o, or to standard output for "-". Returns kDone, or
// kFailed with the message on err.
// With Existing::kKeep a file that someone else creates under the name meanwhile is not
// replaced: the write fails with a message.
int write_output(Context& ctx, const std::string& path, const std::string& utf8_text,
                 file_io::Existing existing = file_io::Existing::kReplace);

// Whether every point of used (numbers of store's points, read from file) has coordinates
// written as numbers; otherwise each one that has not is told, naming it, and false.
bool coordinates_are_numbers(Context& ctx, const SurveyStore& store,
                             const std::vector<PointWithoutNumber>& without_number,
                             const std::vector<std::int32_t>& used, const std::string& file);

// Writes the files of one result all or none (platform/output_set.h). kDone, or kFailed after
// the messages naming the file that failed and saying that no file was written.
int write_together(Context& ctx, const std::vector<OutputPart>& parts);

// One function per command; each is defined in the file of its output.
int cmd_list(Context& ctx);            // cli_list.cpp
int cmd_area_list(Context& ctx);       // cli_area.cpp
int cmd_clip(Context& ctx);            // cli_area.cpp
int cmd_export(Context& ctx);          // cli_export.cpp
int cmd_plot_text(Context& ctx);       // cli_export.cpp
int cmd_tally(Context& ctx);           // cli_precision.cpp
int cmd_precision_text(Context& ctx);  // cli_precision.cpp
int cmd_print(Context& ctx);           // cli_print.cpp
int cmd_gis_export(Context& ctx);      // cli_gis.cpp
int cmd_check(Context& ctx);           // cli_check.cpp
int cmd_map_list(Context& ctx);        // cli_map.cpp
int cmd_map_compare(Context& ctx);     // cli_map.cpp
int cmd_map_export(Context& ctx);      // cli_map_export.cpp
int cmd_drawing(Context& ctx);         // cli_drawing.cpp
int cmd_drawing_info(Context& ctx);    // cli_drawing_info.cpp
int cmd_divide(Context& ctx);          // cli_divide.cpp
// What drawing and drawing-info share (cli_drawing_info.cpp): whether every lot named is in the
// survey (each one that is not is told), and whether an output may be written (one that exists
// only with --force; told otherwise).
bool lots_known(Context& ctx, const std::vector<std::string>& unknown);
bool free_to_write(Context& ctx, const std::optional<std::string>& path);
int cmd_fit(Context& ctx);  // cli_fit.cpp
// The report of that kind on the surface that cmd_print has set up, after its check
// (cli_print.cpp); print_precision is the precision table's. With nothing_fails, a report that
// printed nothing (no point in range) fails: a PDF file was asked for and none is written.
int print_kind(Context& ctx, ReportKind kind, PrinterSurface& printer, bool nothing_fails = false);
int print_precision(Context& ctx, PrinterSurface& printer);
// The report settings of print precision: each box as the settings dialog loads it, unless an
// option gives its text (cli_precision.cpp).
PrecisionSettings precision_print_settings(Context& ctx);

}  // namespace kelvara::cli
