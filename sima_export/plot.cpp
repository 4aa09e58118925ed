/*
 * Builds the plot text from export_marks and the selected parcel rows, and hands it to an external
 * viewer through the clipboard. The output-marked points become A01 lines with their own numbers,
 * names and X, Y. Then each selected parcel gets a D00 line numbered from 1 and one B01 line per
 * boundary point. plot_selected_parcels checks the range text, fills the clipboard and then starts
 * the first viewer file it finds in the program folder.
 */
#include "sima_export/plot.h"

#include "core/gates.h"
#include "core/numeric.h"
#include "platform/utf8.h"
#include "sima_export/point_search.h"

namespace kelvara {
namespace {

#ifdef _WIN32
// The separator and the viewer file names follow the platform; the order of the files is the order
// in which they are tried.
constexpr char kPathSeparator = '\\';
constexpr const char* kViewerFiles[] = {"tolvex.exe", "tolvexmini.exe"};
#else
constexpr char kPathSeparator = '/';
constexpr const char* kViewerFiles[] = {"tolvex", "tolvexmini"};
#endif

// Numbers go through plain_number_text, so a coordinate such as 12.500 is written without padding
// or trailing zeros.
std::string number(double value) { return plain_number_text(value); }

}  // namespace

std::string viewer_not_found_message(const std::string& folder) {
  return std::string("プロット用のビューアー（") + kViewerFiles[0] + " または " + kViewerFiles[1] +
         "）が、フォルダー「" + folder +
         "」に見つかりません。このフォルダーにどちらかを置いてください（クリップボードにはプロット"
         "データが入っています）";
}

std::string plot_text(const SurveyStore& store, const ListSelection& list,
                      const MainSettings& settings) {
  const PointMarks marks = export_marks(store, list, settings);
  std::string text;
  text.reserve(4096);
  text += "Z00,NEW_SIMA\r\n";
  // The label is a path, which may hold line ends; they must not start records of their own.
  text += "G00,01," + utf8::single_line(settings.label_caption) + ",\r\n";
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    const std::size_t i = SurveyStore::idx(p);
    if (!marks.is_output_point(p)) continue;
    // The viewer gets the name as loaded, blanks and all.
    text += "A01,";
    text += number(p);
    text += ',';
    text += store.pt_name[i];
    text += ',';
    text += number(store.pt_x[i]);
    text += ',';
    text += number(store.pt_y[i]);
    text += ",0,\n";
  }
  // Parcels are numbered by their position in the plot, 1, 2, …, whatever their row or
  // registration number.
  std::int32_t parcel_no = 1;
  // selected_parcel_rows keeps only rows below parcel_count, so a selected total row adds no D00
  // record.
  for (const std::int32_t r : selected_parcel_rows(store, list)) {
    const std::int32_t k = parcel_of_row(store, r);
    const std::size_t q = SurveyStore::idx(k);
    text += "D00,";
    text += number(parcel_no++);
    text += ',';
    text += trim_blanks(store.parcel_label[q]);
    text += ",1,\n";
    // Boundary lines carry the point numbers unchanged, the same numbers the A01 lines above use,
    // since the plot never renumbers.
    for (const std::int32_t v : store.boundary(k)) {
      text += "B01,";
      text += number(v);
      text += '\n';
    }
  }
  text += "Z00,\n";
  return text;
}

void plot_selected_parcels(const SurveyStore& store, const ListSelection& list,
                           const MainSettings& settings, const Services& services) {
  if (const auto refused = check_range_text(settings.range_text)) {
    services.messages.show(*refused);
    return;
  }
  // The clipboard is filled before any viewer is looked for, so the text is there even when no
  // viewer starts.
  const std::string text = plot_text(store, list, settings);
  services.clipboard.clear();
  services.clipboard.set_text(text);

  const std::string folder = services.launcher.program_folder();
  // The first file that exists ends the search: a failed start shows its message, and the second
  // file is not tried.
  for (const char* file : kViewerFiles) {
    const std::string path = folder + kPathSeparator + file;
    if (!services.launcher.exists(path)) continue;
    if (!services.launcher.start(path)) {
      services.messages.show("「" + path + "」を起動できませんでした");
    }
    return;
  }
  // Reached only when neither viewer file exists in the folder.
  services.messages.show(viewer_not_found_message(folder));
}

}  // namespace kelvara
