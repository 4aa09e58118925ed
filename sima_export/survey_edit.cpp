#include "sima_export/survey_edit.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <vector>

#include "core/numeric.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/scripted.h"
#include "sima_export/sima_writer.h"

namespace kelvara {
namespace {

// The file's lines as the reader counts them (from 1), each with the line end it had.
struct Line {
  std::string_view text;
  std::string_view end;  // "\r\n", "\n", "\r", or nothing for a last line without one
};

std::vector<Line> lines_of(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t stop = bytes.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.push_back({bytes.substr(start), {}});
      break;
    }
    const std::size_t length =
        bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? 2 : 1;
    lines.push_back({bytes.substr(start, stop - start), bytes.substr(stop, length)});
    start = stop + length;
  }
  return lines;
}

std::string cp932(const std::string& utf8) { return encode_cp932(utf8).bytes; }

// The A01 line of a point that changed, with its X and Y (and, when it changed, its name) as
// the writer writes them and every other byte as it was; nothing when the line is not a plain
// record of comma-separated fields (a quoted field could hold a comma).
std::optional<std::string> changed_point_line(std::string_view line, const std::string* name,
                                              double x, double y) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(
        line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() < 5 || trim_blanks(fields[0]) != "A01") return std::nullopt;
  for (std::size_t f = 0; f < 5; ++f) {
    if (fields[f].find('"') != std::string_view::npos) return std::nullopt;
  }
  std::string text;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) text += ',';
    if (f == 2 && name != nullptr) {
      std::string written;
      // The writer's name field: the name without blanks.
      for (const char c : *name) {
        if (c != ' ') written += c;
      }
      text += cp932(written);
    } else if (f == 3 || f == 4) {
      append_coordinate_field(text, f == 3 ? x : y);
    } else {
      text.append(fields[f]);
    }
  }
  return text;
}

bool same_point(const SurveyStore& a, const SurveyStore& b, std::int32_t p) {
  const auto i = SurveyStore::idx(p);
  return a.pt_x[i] == b.pt_x[i] && a.pt_y[i] == b.pt_y[i] && a.pt_name[i] == b.pt_name[i];
}

// The side records of a lot's block (C03 and the like: a side's length and bearing, written
// after the corner the side starts from), by the index of that corner in block.boundary.
std::map<std::size_t, std::vector<std::size_t>> side_records(const std::vector<Line>& lines,
                                                             const SourceRecords::Parcel& block) {
  std::map<std::size_t, std::vector<std::size_t>> sides;
  std::size_t corner = 0;
  bool after_corner = false;
  for (std::size_t n = block.head + 1; n <= block.end && n <= lines.size(); ++n) {
    while (corner < block.boundary.size() && block.boundary[corner] <= n) {
      after_corner = true;
      ++corner;
    }
    const std::string_view code = trim_blanks(lines[n - 1].text.substr(0, 3));
    if (after_corner && !code.empty() && code.front() == 'C') sides[corner - 1].push_back(n);
  }
  return sides;
}

// Whether old's points all stand in now, in their order.
bool kept_in_order(std::span<const std::int32_t> old, std::span<const std::int32_t> now) {
  std::size_t j = 0;
  for (const std::int32_t v : now) {
    if (j < old.size() && old[j] == v) ++j;
  }
  return j == old.size();
}

}  // namespace

EditedSurvey edited_survey(std::string_view source_bytes, const SourceRecords& records,
                           const SurveyStore& source, const SurveyStore& edited) {
  const std::vector<Line> lines = lines_of(source_bytes);
  const auto line_at = [&](std::size_t n) { return n >= 1 && n <= lines.size(); };
  // What becomes of each line (by number): its bytes written anew, left out, and records put
  // before and after it.
  std::map<std::size_t, std::string> replaced;
  std::vector<bool> dropped(lines.size() + 2, false);
  std::map<std::size_t, std::string> before;
  std::map<std::size_t, std::string> after;
  const auto record = [](std::string& into, const std::string& utf8_line) {
    into += cp932(utf8_line);
    into += "\r\n";
  };
  const auto inconsistent = [] {
    return EditedSurvey{{}, "読み込んだ SIMA ファイルの記録の位置が分からないため、書き出せません"};
  };

  // The points: the file's last A01 record takes those written anew after it.
  std::size_t last_point_line = 0;
  for (const SourceRecords::Point& p : records.points) {
    last_point_line = std::max(last_point_line, p.line);
  }
  if (!line_at(last_point_line)) return inconsistent();
  std::string new_points;
  for (std::int32_t p = 1; p <= edited.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    if (edited.pt_state[i] == kNoCoordinate) continue;
    const bool had = p <= source.max_point_no && source.pt_state[i] != kNoCoordinate;
    if (had && same_point(source, edited, p)) continue;
    const SourceRecords::Point at =
        had && i < records.points.size() ? records.points[i] : SourceRecords::Point{};
    if (had && at.line == 0) return inconsistent();
    if (at.whole_line && line_at(at.line)) {
      const std::string name = edited.pt_name[i];
      const bool renamed = name != source.pt_name[i];
      if (const auto line = changed_point_line(lines[at.line - 1].text, renamed ? &name : nullptr,
                                               edited.pt_x[i], edited.pt_y[i])) {
        replaced[at.line] = *line;
        continue;
      }
    }
    std::string text;
    append_point_record(text, p, edited.pt_name[i], edited.pt_x[i], edited.pt_y[i]);
    record(new_points, text);
  }
  after[last_point_line] += new_points;

  // The lots.
  const std::int32_t source_lots = source.parcel_count;
  // A survey of points alone has no lot records to find.
  if (source_lots > 0 && records.parcels.size() < SurveyStore::idx(source_lots) + 1) {
    return inconsistent();
  }
  std::size_t last_lot_line = 0;
  std::int64_t highest = 0;
  for (std::int32_t k = 1; k <= source_lots; ++k) {
    last_lot_line = std::max(last_lot_line, records.parcels[SurveyStore::idx(k)].end);
    highest = std::max<std::int64_t>(highest, source.parcel_regno[SurveyStore::idx(k)]);
  }
  std::string line;
  for (std::int32_t k = 1; k <= std::min(source_lots, edited.parcel_count); ++k) {
    const auto q = SurveyStore::idx(k);
    const SourceRecords::Parcel& block = records.parcels[q];
    const auto old = source.boundary(k);
    const auto now = edited.boundary(k);
    const bool renamed = trim_blanks(source.parcel_label[q]) != trim_blanks(edited.parcel_label[q]);
    if (!renamed && std::equal(old.begin(), old.end(), now.begin(), now.end())) continue;
    if (!line_at(block.head) || block.boundary.size() != old.size()) return inconsistent();
    if (renamed) {
      line.clear();
      append_parcel_record(line, source.parcel_regno[q], edited.parcel_label[q]);
      replaced[block.head] = cp932(line);
    }
    const auto boundary_record = [&](std::int32_t v) {
      line.clear();
      append_boundary_record(line, v, edited.pt_name[SurveyStore::idx(v)]);
      return line;
    };
    // A side that a new corner splits, or a boundary written anew, makes the side records of
    // the old sides wrong: they go, and the lot's other side records stay.
    const auto sides = side_records(lines, block);
    const auto drop_side = [&](std::size_t corner) {
      if (const auto it = sides.find(corner); it != sides.end()) {
        for (const std::size_t n : it->second) dropped[n] = true;
      }
    };
    if (kept_in_order(old, now)) {
      // Each new corner goes before the next corner kept, or after the last one.
      std::size_t j = 0;
      for (const std::int32_t v : now) {
        if (j < old.size() && old[j] == v) {
          ++j;
          continue;
        }
        // The side split runs from the corner kept before the new one (the last corner for a
        // new corner ahead of the first).
        if (!old.empty()) drop_side(j > 0 ? j - 1 : old.size() - 1);
        const std::string text = boundary_record(v);
        if (j < old.size()) {
          record(before[block.boundary[j]], text);
        } else {
          record(after[old.empty() ? block.head : block.boundary.back()], text);
        }
      }
    } else {
      for (const std::size_t n : block.boundary) dropped[n] = true;
      for (std::size_t corner = 0; corner < block.boundary.size(); ++corner) drop_side(corner);
      std::string all;
      for (const std::int32_t v : now) record(all, boundary_record(v));
      if (block.boundary.empty()) {
        after[block.head] += all;
      } else {
        before[block.boundary.front()] += all;
      }
    }
  }
  std::string new_lots;
  for (std::int32_t k = source_lots + 1; k <= edited.parcel_count; ++k) {
    line.clear();
    append_parcel_record(line, ++highest, edited.parcel_label[SurveyStore::idx(k)]);
    record(new_lots, line);
    for (const std::int32_t v : edited.boundary(k)) {
      line.clear();
      append_boundary_record(line, v, edited.pt_name[SurveyStore::idx(v)]);
      record(new_lots, line);
    }
    record(new_lots, "D99,");
  }
  // After the last lot; in a file without lots, at its end.
  after[line_at(last_lot_line) ? last_lot_line : lines.size()] += new_lots;

  EditedSurvey out;
  out.bytes.reserve(source_bytes.size() + new_points.size() + new_lots.size());
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    const Line& l = lines[n - 1];
    if (const auto it = before.find(n); it != before.end()) out.bytes += it->second;
    if (!dropped[n]) {
      const auto it = replaced.find(n);
      out.bytes += it != replaced.end() ? std::string_view(it->second) : l.text;
      out.bytes += l.end;
    }
    if (const auto it = after.find(n); it != after.end() && !it->second.empty()) {
      // A last line without a line end gets one before the records after it.
      if (l.end.empty()) out.bytes += "\r\n";
      out.bytes += it->second;
    }
  }
  return out;
}

EditedSurvey edited_survey_file(const std::string& path, const SurveyStore& source,
                                const SurveyStore& edited) {
  const file_io::FileBytes file = file_io::read_whole_file(path);
  if (file.error) return EditedSurvey{{}, file_io::read_failure(path, *file.error)};
  SurveyStore again;
  SourceRecords records;
  // The load told its messages the first time.
  std::ostream nowhere(nullptr);
  ScriptedMessages quiet;
  quiet.echo = &nowhere;
  const LoadOutcome loaded = load_sima_source(again, file.bytes, path, false, quiet, records);
  const auto same_points = [&] {
    for (std::int32_t p = 1; p <= source.max_point_no; ++p) {
      const auto i = SurveyStore::idx(p);
      if (again.pt_state[i] == kNoCoordinate) {
        if (source.pt_state[i] != kNoCoordinate) return false;
      } else if (!same_point(again, source, p)) {
        return false;
      }
    }
    return true;
  };
  if (loaded.status != LoadStatus::kLoaded || again.max_point_no != source.max_point_no ||
      again.parcel_count != source.parcel_count || !same_points()) {
    return EditedSurvey{
        {},
        "SIMA ファイル「" + path +
            "」が読み込んだ後で変わったため、書き出せません。もう一度実行してください"};
  }
  return edited_survey(file.bytes, records, again, edited);
}

}  // namespace kelvara
