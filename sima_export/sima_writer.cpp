#include "sima_export/sima_writer.h"

#include <limits>
#include <string_view>

#include "core/marks.h"
#include "core/numeric.h"
#include "core/utf8.h"
#include "platform/text_file.h"
#include "sima_export/point_search.h"

namespace kelvara {
namespace {

// A01 and B01 records carry no blanks at all: a point name "K 7" is written "K7".
std::string without_blanks(std::string line) {
  std::erase(line, ' ');
  return line;
}

std::string coordinate_text(double value) { return without_blanks(fmt_fixed(value, 15, 3)); }

// Whether count numbers from start on, and the start number left for the next run after
// them, all fit the 32-bit numbers of the options.
bool numbers_fit(std::int32_t start, std::int64_t count) {
  return std::int64_t{start} + count <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

SimaFileText sima_file_text(SurveyStore& store, const ListSelection& list,
                            const MainSettings& settings, Progress& progress) {
  mark_export_points(store, list, settings);
  const std::vector<std::int32_t> rows = selected_parcel_rows(store, list);
  const bool renumber = store.sima_compress == 1;

  std::int64_t written_points = 0;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p)
    written_points += is_export_point(store, p);
  const std::int32_t parcel_start = store.sima_parcel_start == 0 ? 1 : store.sima_parcel_start;
  if ((renumber && !numbers_fit(store.sima_pt_start, written_points)) ||
      !numbers_fit(parcel_start, static_cast<std::int64_t>(rows.size()))) {
    release_found_points(store);
    return SimaFileText{{}, kSimaNumbersExhausted};
  }

  const std::int32_t point_start = store.sima_pt_start;
  const std::int32_t parcel_start_before = store.sima_parcel_start;
  ProgressTask task(progress, "ＳＩＭＡファイルを作成しています",
                    std::int64_t{store.max_point_no} + static_cast<std::int64_t>(rows.size()));
  const auto stop = [&] {
    store.sima_pt_start = point_start;
    store.sima_parcel_start = parcel_start_before;
    release_found_points(store);
    return SimaFileText{{}, std::nullopt, true};
  };

  TextFileBuilder out;
  out.write_line("Z00,,");
  out.write_line("G00,01,");
  out.write_line("A00,");
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (!task.step(p - 1)) return stop();
    const std::size_t i = SurveyStore::idx(p);
    if (!is_export_point(store, p)) continue;
    std::int32_t number = p;
    if (renumber) {
      store.pt_newno[i] = store.sima_pt_start;
      number = store.sima_pt_start++;
    }
    out.write_line(without_blanks("A01," + std::to_string(number) + "," + store.pt_name[i] + "," +
                                  coordinate_text(store.pt_x[i]) + "," +
                                  coordinate_text(store.pt_y[i]) + ",0.000,"));
    release_found_point(store, p);
  }
  out.write_line("A99,");
  out.write_line("Z00,,");

  store.sima_parcel_start = parcel_start;
  std::int64_t done = store.max_point_no;
  for (const std::int32_t r : rows) {
    if (!task.step(done++)) return stop();
    const std::size_t q = SurveyStore::idx(parcel_of_row(store, r));
    // The label keeps its inner blanks; only its padding goes.
    out.write_line("D00," + std::to_string(store.sima_parcel_start) + "," +
                   std::string(trim_blanks(store.parcel_label[q])) + ",1,");
    for (std::int32_t k = store.parcel_first[q]; k <= store.parcel_last[q]; ++k) {
      const std::int32_t v = store.vertex_pt[SurveyStore::idx(k)];
      const std::size_t vi = SurveyStore::idx(v);
      const std::int32_t number = renumber ? store.pt_newno[vi] : v;
      // A boundary record names its point with at most 15 characters.
      out.write_line(without_blanks("B01," + std::to_string(number) + "," +
                                    std::string(utf8::take(store.pt_name[vi], 15)) + ","));
    }
    out.write_line("D99,");
    ++store.sima_parcel_start;
  }
  out.write_line("Z00,");
  return SimaFileText{out.text(), std::nullopt};
}

void sima_make(SurveyStore& store, const ListSelection& list, const MainSettings& settings,
               const Services& services) {
  // The export asks about an existing file itself, so the dialog does not.
  const std::optional<std::string> path = services.files.choose(
      FileChoice{.filter = kSimaFileFilter, .save = true, .default_suffix = "SIM"});
  if (!path || path->empty()) return;
  if (file_exists(*path) &&
      !services.messages.ask_ok_cancel(file_name_of(*path) + kOverwriteQuestion)) {
    return;
  }
  const SimaFileText file = sima_file_text(store, list, settings, services.progress);
  if (file.stopped) return;
  if (file.error) {
    services.messages.show(*file.error);
    return;
  }
  if (const auto error = write_text_file(*path, file.text)) {
    services.messages.show(*error);
    return;
  }
  services.messages.inform(kSimaRegistered);
}

}  // namespace kelvara
