/*
 * Builds the list of writers that the fault tests run. Each Writer pairs a name with a function
 * that takes the loaded survey, the input path and a target path, drives one output of the program
 * and reduces it to a WriteOutcome: whether it succeeded and the messages it showed. The outputs
 * are window handlers driven through scripted services, the CLI run in this process and the GIS
 * export, plus PDF and viewer outputs when their build flags are set. The writer lists are built
 * once and cached. The file also has helpers for a large and a small SIMA survey, a recursive
 * folder snapshot and finding the message that names a target.
 */
#include "tests/faults/writers.h"

#include <sstream>

#include "app/cli/cli.h"
#include "gis_export/gis_export.h"
#include "precision/precision_text.h"
#include "reports/area_list_file.h"
#include "sima_export/sima_writer.h"

#ifdef KELVARA_FAULTS_PDF
#include "pdf/report_pdf.h"
#include "platform/qt/qt_printer.h"
#include "reports/area_list_print.h"
#endif
#ifdef KELVARA_FAULTS_VIEWER
#include "platform/file_io.h"
#include "viewer/desktop/viewer_cli.h"
#include "viewer/desktop/viewer_window.h"
#endif

namespace kelvara::testing {
namespace {

// Runs the CLI in this process with captured streams. Success means exit status 0, and each line
// of standard error becomes one message, so a test can look for the line that names the target.
WriteOutcome run_cli_writer(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  WriteOutcome outcome;
  outcome.succeeded = cli::run(args, out, err) == 0;
  std::istringstream lines(err.str());
  for (std::string line; std::getline(lines, line);) outcome.messages.push_back(line);
  return outcome;
}

// The GIS export as the window runs it: the path chosen, then the outcome's message shown.
WriteOutcome export_gis_to(Loaded& l, GisFormat format, const std::string& target) {
  l.list.select_all_parcels();
  const GisOutcome outcome =
      export_gis(*l.store, l.list, MainSettings{}, GisRequest{format, 9, Datum::kJgd2011, target});
  // The GIS outcome carries a single message, which becomes the only line of the WriteOutcome.
  return WriteOutcome{outcome.written, {outcome.message}};
}

#ifdef KELVARA_FAULTS_VIEWER
// Splits text on newlines; getline yields no empty last line after a trailing newline, so "a\n"
// gives one line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// tolvexmini --render TARGET INPUT, in this process. The protection of the input is left to the
// viewer: the load before it protected the input already.
WriteOutcome render_to(const std::string& input, const std::string& target,
                       viewer::ViewerArgs::Drawing drawing) {
  file_io::protect_input("");
  viewer::ViewerArgs args;
  args.mode = viewer::ViewerArgs::Mode::kRender;
  args.file = input;
  args.output = target;
  args.drawing = drawing;
  MemoryClipboard clipboard;
  FixedClock clock;
  std::ostringstream err;
  // Success means the render returned 0; its error stream, split into lines, gives the messages.
  const bool written = viewer::run_render(args, clipboard, clock, err) == 0;
  return WriteOutcome{written, lines_of(err.str())};
}

// The viewer's window with the input opened in it, and an output started as its handler does.
template <class Output>
WriteOutcome viewer_window_writes(const std::string& input, Output output) {
  file_io::protect_input("");
  ScriptedServices s;
  viewer::ViewerWindow window(s.services());
  window.show_document(viewer::open_file(input));
  // The output callback says whether it wrote, and the messages are whatever the scripted services
  // showed.
  const bool written = output(window, s);
  return WriteOutcome{written, s.messages.shown};
}
#endif

std::vector<Writer> make_writers() {
  std::vector<Writer> writers = {
      {"SIMA export (window)",
       [](Loaded& l, const std::string&, const std::string& target) {
         ScriptedServices s;
         // The scripted file dialog answers with the target, so the handler writes there as if the
         // surveyor had chosen that path.
         s.files.answers.push_back(target);
         l.list.select_all_parcels();
         SimaExportOptions options;
         sima_make(*l.store, l.list, MainSettings{}, options, s.services());
         // sima_make returns no result, so success is inferred: it is true only if some shown
         // message starts with kSimaRegistered (rfind at position 0 is a prefix test).
         WriteOutcome outcome{false, s.messages.shown};
         for (const std::string& m : s.messages.shown)
           outcome.succeeded |= m.rfind(kSimaRegistered, 0) == 0;
         return outcome;
       }},
      {"area list file (window)",
       [](Loaded& l, const std::string&, const std::string& target) {
         ScriptedServices s;
         s.files.answers.push_back(target);
         TextFileDialog dialog;
         const bool written = write_area_list_file(*l.store, true, s.files, s.messages, dialog);
         return WriteOutcome{written, s.messages.shown};
       }},
      {"precision text (window)",
       [](Loaded& l, const std::string&, const std::string& target) {
         ScriptedServices s;
         s.files.answers.push_back(target);
         TextFileDialog dialog;
         write_precision_text(*l.store, s.services(), dialog);
         // write_precision_text also returns nothing; success here means no message was shown at
         // all, so any message counts as a failure.
         return WriteOutcome{s.messages.shown.empty(), s.messages.shown};
       }},
      {"export -o",
       [](Loaded&, const std::string& input, const std::string& target) {
         // The CLI writers get only the input path and leave the Loaded object unused, so the CLI
         // reads the survey from the file itself.
         return run_cli_writer({"export", "--all", "--force", "-o", target, input});
       }},
      {"area-list -o",
       [](Loaded&, const std::string& input, const std::string& target) {
         return run_cli_writer({"area-list", "-o", target, input});
       }},
      {"precision-text -o",
       [](Loaded&, const std::string& input, const std::string& target) {
         return run_cli_writer({"precision-text", "-o", target, input});
       }},
      {"GeoPackage (window)",
       [](Loaded& l, const std::string&, const std::string& target) {
         return export_gis_to(l, GisFormat::kGeoPackage, target);
       }},
      {"GeoJSON (window)",
       [](Loaded& l, const std::string&, const std::string& target) {
         return export_gis_to(l, GisFormat::kGeoJson, target);
       }},
      {"DXF (window)",
       [](Loaded& l, const std::string&, const std::string& target) {
         return export_gis_to(l, GisFormat::kDxf, target);
       }},
  };
#ifdef KELVARA_FAULTS_PDF
  writers.push_back(
      {"PDF (printer surface)", [](Loaded& l, const std::string&, const std::string& target) {
         ScriptedMessages messages;
         QtPrinterSurface pdf(messages, target, pdf::report_pdf_opener(system_font_finder()));
         print_area_list(*l.store, MainSettings{}, pdf);
         // Success means the printer surface did not mark itself failed; its messages come through
         // their own ScriptedMessages rather than a full ScriptedServices.
         return WriteOutcome{!pdf.failed(), messages.shown};
       }});
  writers.push_back(
      {"print list --pdf", [](Loaded&, const std::string& input, const std::string& target) {
         return run_cli_writer({"print", "list", "--pdf", target, input});
       }});
#endif
#ifdef KELVARA_FAULTS_VIEWER
  writers.push_back(
      {"tolvexmini --render PNG", [](Loaded&, const std::string& input, const std::string& target) {
         return render_to(input, target, viewer::ViewerArgs::Drawing::kPng);
       }});
  writers.push_back(
      {"tolvexmini --render PDF", [](Loaded&, const std::string& input, const std::string& target) {
         return render_to(input, target, viewer::ViewerArgs::Drawing::kPdf);
       }});
  writers.push_back(
      {"viewer PDF に保存", [](Loaded&, const std::string& input, const std::string& target) {
         // The target is queued as the dialog's answer inside the callback, after the window has
         // opened the input; success means the save returned a value.
         return viewer_window_writes(input, [&](viewer::ViewerWindow& window, ScriptedServices& s) {
           s.files.answers.push_back(target);
           return viewer::save_sheet_pdf(window.shown(), viewer::SheetOptions{}, s.services())
               .has_value();
         });
       }});
  writers.push_back(
      {"viewer export (DXF)", [](Loaded&, const std::string& input, const std::string& target) {
         return viewer_window_writes(input, [&](viewer::ViewerWindow& window, ScriptedServices& s) {
           s.files.answers.push_back(target);
           GisRequest request;
           request.format = GisFormat::kDxf;
           return viewer::export_shown_survey(window.shown(), request, s.services()).has_value();
         });
       }});
#endif
  return writers;
}

// These writers take a folder as their target, because a set of shapefiles is a folder. They are
// kept apart from file_writers so that tests with a file target never run them.
std::vector<Writer> make_folder_writers() {
  return {
      {"shapefiles (window)",
       [](Loaded& l, const std::string&, const std::string& target) {
         return export_gis_to(l, GisFormat::kShapefile, target);
       }},
      {"gis-export --format shp -o",
       [](Loaded&, const std::string& input, const std::string& target) {
         return run_cli_writer(
             {"gis-export", "--format", "shp", "--zone", "9", "--all", "-o", target, input});
       }},
  };
}

}  // namespace

const std::vector<Writer>& folder_writers() {
  // Built on the first call and kept for the rest of the process; a function-local static is
  // initialised only once, even when several threads call it.
  static const std::vector<Writer> writers = make_folder_writers();
  return writers;
}

const std::vector<Writer>& file_writers() {
  // Every caller iterates this same cached vector, so the writers must not keep state between
  // runs.
  static const std::vector<Writer> writers = make_writers();
  return writers;
}

// Lays out 3000 points on a grid of 50 per row; for example p=51 gives x "1.2" and y 1. It then
// adds 2000 lots of four boundary points each.
std::vector<std::string> large_survey_lines() {
  std::vector<std::string> lines;
  for (int p = 1; p <= 3000; ++p) {
    lines.push_back("A01," + std::to_string(p) + ",POINT-NAME-" + std::to_string(p) + "," +
                    std::to_string(p % 50) + "." + std::to_string(p % 7) + "," +
                    std::to_string(p / 50) + ",");
  }
  for (int k = 0; k < 2000; ++k) {
    // Once k passes 2899, p wraps back to 1, so later lots reuse the same corners; p+51 stays at
    // or below 2951, inside the 3000 points.
    const int p = 1 + (k % 2900);
    lines.push_back("D00," + std::to_string(k + 1) + "," + std::to_string(k + 1) + "-1,1,");
    // Corners p, p+1, p+51, p+50 are neighbours on two adjacent rows; for k=0 the lot 1-1 is
    // bounded by points 1, 2, 52 and 51.
    for (int j : {p, p + 1, p + 51, p + 50}) lines.push_back("B01," + std::to_string(j) + ",");
  }
  return lines;
}

// Three points, (0,0), (10,0) and (10,10), and one lot 1-1 bounded by them: a right triangle with
// 10-unit legs.
std::string small_survey(const TempDir& dir) {
  return write_sima(dir, "survey.SIM",
                    {"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "D00,1,1-1,1,", "B01,1,",
                     "B01,2,", "B01,3,"});
}

std::map<std::string, Entry> snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, Entry> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // symlink_status does not follow links, so a link is recorded as a link with its target text,
    // and a dangling link can still be recorded.
    const auto status = fs::symlink_status(e.path());
    Entry entry;
    if (fs::is_symlink(status)) {
      entry = {"link", fs::read_symlink(e.path()).string()};
    } else if (fs::is_fifo(status)) {
      // The bytes of a fifo or a device are never read; opening a fifo to read would wait for a
      // writer.
      entry = {"fifo", ""};
    } else if (fs::is_character_file(status)) {
      entry = {"device", ""};
    } else if (fs::is_directory(status)) {
      entry = {"folder", ""};
    } else {
      entry = {"file", read_bytes(e.path().string())};
    }
    // The permission bits are recorded too, so a chmod or a mode lost on rewrite shows up as a
    // difference between snapshots.
    entry.mode = static_cast<unsigned>(status.permissions());
    entries[e.path().lexically_relative(folder).string()] = entry;
  }
  return entries;
}

// Returns the first message that contains the target path, or an empty string if none does.
// Callers then search that message for the reason, so a reason given without the path fails the
// test.
std::string message_naming(const WriteOutcome& outcome, const std::string& target) {
  for (const std::string& m : outcome.messages) {
    if (m.find(target) != std::string::npos) return m;
  }
  return {};
}

}  // namespace kelvara::testing
