#include "sima_export/sima_writer.h"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

#include "core/coordinate_policy.h"
#include "core/gates.h"
#include "core/numeric.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "sima_export/point_search.h"

namespace kelvara {
namespace {

// A01 and B01 records carry no blanks at all: a point name "K 7" is written "K7". The fixed
// parts of those records hold none, so appending each field without its blanks gives the
// record without blanks.
void append_without_blanks(std::string& line, std::string_view field) {
  for (const char c : field) {
    if (c != ' ') line += c;
  }
}

void append_number(std::string& line, std::int64_t number) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  line.append(digits.data(), end);
}

}  // namespace

void append_point_record(std::string& line, std::int64_t number, std::string_view name, double x,
                         double y) {
  line += "A01,";
  append_number(line, number);
  line += ',';
  append_without_blanks(line, name);
  line += ',';
  append_coordinate_field(line, x);
  line += ',';
  append_coordinate_field(line, y);
  line += ",0.000,";
}

void append_coordinate_field(std::string& line, double value) {
  append_without_blanks(line, fmt_fixed(value, 15, 3));
}

void append_parcel_record(std::string& line, std::int64_t number, std::string_view label) {
  // The label keeps its inner blanks; only its padding goes.
  line += "D00,";
  append_number(line, number);
  line += ',';
  line += trim_blanks(label);
  line += ",1,";
}

void append_boundary_record(std::string& line, std::int64_t number, std::string_view name) {
  line += "B01,";
  append_number(line, number);
  line += ',';
  // A boundary record names its point with at most 15 characters.
  append_without_blanks(line, utf8::take(name, 15));
  line += ',';
}

namespace {

// Whether count numbers from start on, and the start number left for the next run after
// them, all fit the 32-bit numbers of the options.
bool numbers_fit(std::int32_t start, std::int64_t count) {
  return std::int64_t{start} + count <= std::numeric_limits<std::int32_t>::max();
}

// Whether point p is written: a point of the selection, or with every_point any point that has
// coordinates.
bool written(const PointMarks& marks, std::int32_t p, bool every_point) {
  return every_point ? marks[p] != kNoCoordinate : marks.is_output_point(p);
}

SimaFileText sima_text(const SurveyStore& store, const ListSelection& list,
                       const MainSettings& settings, const SimaExportOptions& options,
                       Progress& progress, bool every_point) {
  PointMarks marks = export_marks(store, list, settings);
  if (options.every_point) {
    for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
      if (marks[p] == kLoaded || marks[p] == kBoundary) marks.set(p, kFoundInRange);
    }
  }
  const std::vector<std::int32_t> rows = selected_parcel_rows(store, list);
  const bool renumber = options.renumber;

  std::int64_t written_points = 0;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (!written(marks, p, every_point)) continue;
    // A coordinate the load refuses would come back as a boundary point without a record.
    if (!storable_point(store, p)) {
      return SimaFileText{{}, unstorable_point_message(store, p), false, options};
    }
    ++written_points;
  }
  const std::int32_t parcel_start = options.parcel_start == 0 ? 1 : options.parcel_start;
  // Renumbered points must stay within the point numbers a load takes back; parcel numbers
  // only within their 32 bits.
  if (renumber &&
      std::int64_t{options.point_start} + written_points - 1 > SurveyStore::kMaxPointNo) {
    return SimaFileText{{}, kSimaPointNumbersTooLarge, false, options};
  }
  if (!numbers_fit(parcel_start, static_cast<std::int64_t>(rows.size()))) {
    return SimaFileText{{}, kSimaNumbersExhausted, false, options};
  }

  ProgressTask task(progress, "ＳＩＭＡファイルを作成しています",
                    std::int64_t{store.max_point_no} + static_cast<std::int64_t>(rows.size()));
  const auto stop = [&] { return SimaFileText{{}, std::nullopt, true, options}; };

  // The number each written point is given in this file, by its number in the data set (only
  // when renumbering): the boundary records of the parcels refer to their points by it.
  std::vector<std::int32_t> new_number;
  if (renumber) new_number.assign(SurveyStore::idx(store.max_point_no) + 1, 0);
  std::int32_t next_point = options.point_start;

  TextFileBuilder out;
  std::string line;  // one record at a time, built in place
  out.write_line("Z00,,");
  out.write_line("G00,01,");
  out.write_line("A00,");
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (!task.step(p - 1)) return stop();
    const std::size_t i = SurveyStore::idx(p);
    if (!written(marks, p, every_point)) continue;
    std::int32_t number = p;
    if (renumber) {
      new_number[i] = next_point;
      number = next_point++;
    }
    line.clear();
    append_point_record(line, number, store.pt_name[i], store.pt_x[i], store.pt_y[i]);
    out.write_line(line);
  }
  out.write_line("A99,");
  out.write_line("Z00,,");

  std::int32_t next_parcel = parcel_start;
  std::int64_t done = store.max_point_no;
  for (const std::int32_t r : rows) {
    if (!task.step(done++)) return stop();
    const std::int32_t k = parcel_of_row(store, r);
    const std::size_t q = SurveyStore::idx(k);
    line.clear();
    append_parcel_record(line, next_parcel, store.parcel_label[q]);
    out.write_line(line);
    for (const std::int32_t v : store.boundary(k)) {
      const std::size_t vi = SurveyStore::idx(v);
      line.clear();
      append_boundary_record(line, renumber ? new_number[vi] : v, store.pt_name[vi]);
      out.write_line(line);
    }
    out.write_line("D99,");
    ++next_parcel;
  }
  out.write_line("Z00,");
  SimaExportOptions next = options;
  next.point_start = next_point;
  next.parcel_start = next_parcel;
  return SimaFileText{out.text(), std::nullopt, false, next};
}

}  // namespace

SimaFileText sima_file_text(const SurveyStore& store, const ListSelection& list,
                            const MainSettings& settings, const SimaExportOptions& options,
                            Progress& progress) {
  return sima_text(store, list, settings, options, progress, false);
}

SimaFileText sima_survey_text(const SurveyStore& store) {
  ListSelection list = ListSelection::for_rows(store.parcel_count + 1);
  list.select_all_parcels();
  MainSettings settings;
  settings.range_text = "0";  // no search: every point is written anyway
  return sima_text(store, list, settings, SimaExportOptions{}, Progress::none(), true);
}

std::string sima_registered_message(const std::string& path, const SimaExportOptions& next) {
  std::string numbers = "画地 " + std::to_string(next.parcel_start);
  if (next.renumber) numbers += "・座標 " + std::to_string(next.point_start);
  return std::string(kSimaRegistered) + "：\n" + path + "\n次の書き出しの開始番号は " + numbers +
         " です（次回の起動にも引き継ぎます）。";
}

void sima_make(const SurveyStore& store, const ListSelection& list, const MainSettings& settings,
               SimaExportOptions& options, const Services& services) {
  if (const auto refused = check_range_text(settings.range_text)) {
    services.messages.show(*refused);
    return;
  }
  // The export asks about an existing file itself, so the dialog does not.
  const std::optional<std::string> path = services.files.choose(
      FileChoice{.filter = kSimaFileFilter,
                 .preset_name = output_file_preset(store.loaded_file, "抽出", "SIM"),
                 .save = true,
                 .default_suffix = "SIM"});
  if (!path || path->empty()) return;
  const bool existed = file_exists(*path);
  if (existed && !services.messages.ask_ok_cancel(file_name_of(*path) + kOverwriteQuestion)) {
    return;
  }
  const SimaFileText file = sima_file_text(store, list, settings, options, services.progress);
  if (file.stopped) return;
  if (file.error) {
    services.messages.show(*file.error);
    return;
  }
  // Only the file the user agreed to replace is replaced: one that someone else creates under
  // a new name meanwhile is kept, and the export says so.
  const auto existing = existed ? file_io::Existing::kReplace : file_io::Existing::kKeep;
  if (const auto error = write_text_file(*path, file.text, existing)) {
    // No file holds those numbers: the next export gives them again.
    services.messages.show(*error);
    return;
  }
  options = file.next;
  services.messages.inform(sima_registered_message(*path, options));
}

}  // namespace kelvara
