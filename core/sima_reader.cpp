#include "core/sima_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <optional>

#include "core/messages.h"
#include "core/numeric.h"
#include "core/ordering.h"
#include "core/parcel_list.h"
#include "geometry/point.h"
#include "platform/cp932.h"
#include "platform/text_file.h"
#include "platform/utf8.h"

namespace kelvara {
namespace {

constexpr std::size_t kRejectedShown = 3;    // A01 records named in the message, at most
constexpr std::size_t kUndefinedShown = 20;  // undefined points listed in one message, at most

std::string with_commas(std::int64_t n) {
  std::string digits = std::to_string(n);
  for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<std::size_t>(i), ",");
  }
  return digits;
}

// A field "reads as a number" when all of it is one decimal number.
std::optional<double> whole_number(std::string_view field) {
  if (field.empty()) return 0.0;
  if (field.size() <= 9 &&
      std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Plain digits, as nearly every point number is: the number itself.
    std::int32_t value = 0;
    for (const char c : field) value = value * 10 + (c - '0');
    return value;
  }
  std::string_view digits = field;
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (res.ec != std::errc{} || res.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The X index holds X as a 32-bit float; an X beyond its range sorts as an infinity.
float index_x(double x) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (x > kMax) return std::numeric_limits<float>::infinity();
  if (x < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

struct RejectedPoint {
  std::size_t line;
  std::string number_field;
};

// A01 records passed over for one reason: the first few with their lines, and the count.
struct RejectedPoints {
  std::vector<RejectedPoint> shown;
  std::size_t total = 0;

  void add(std::size_t line, std::string_view number_field) {
    if (shown.size() < kRejectedShown) shown.push_back({line, std::string(number_field)});
    ++total;
  }
};

// The X index holds coordinates as 32-bit floats: a coordinate beyond their range (or one
// that no double holds once rounded) has no place in it, and would turn every area, distance
// and file written from it into an infinity (geometry::storable_coordinate).
bool coordinate_fits(double value) { return geometry::storable_coordinate(value); }

std::string rejected_points_message(const char* lead, const RejectedPoints& points) {
  const std::vector<RejectedPoint>& rejected = points.shown;
  const std::size_t total = points.total;
  std::string text = lead;
  for (std::size_t i = 0; i < rejected.size(); ++i) {
    if (i > 0) text += "、";
    text += std::to_string(rejected[i].line) + " 行目（座標ナンバー「" + rejected[i].number_field +
            "」）";
  }
  if (total > rejected.size()) text += " ほか " + std::to_string(total - rejected.size()) + " 件";
  return text;
}

// Whether a coordinate's text is wholly one number as leading_number reads it (blanks and tabs
// anywhere, a sign, digits with at most one point, an exponent): "nan", "inf", "0x10", "12m"
// and a blank field are not, though the load reads them as the number they begin with, or 0.
bool written_as_number(std::string_view text) {
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  const auto sign = [&] {
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  };
  const auto digits = [&] {
    std::size_t count = 0;
    for (skip(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skip()) {
      ++i;
      ++count;
    }
    return count;
  };
  sign();
  std::size_t count = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
    ++i;
    sign();
    if (digits() == 0) return false;
  }
  skip();
  return i == text.size();
}

// Pass 1: every field of the file is examined; a field "A01" starts a point record whose next
// four fields are number, name, X and Y. A record cut short by the end of the file is reported
// and not taken.
void read_points(TextReader& reader, SurveyStore& store, MessageBox& messages,
                 SourceRecords* records, std::vector<PointWithoutNumber>& without_number) {
  std::map<std::int32_t, PointWithoutNumber> not_numbers;
  RejectedPoints bad_numbers;
  RejectedPoints bad_coordinates;
  // A field starts its line when the line changed since the previous field began.
  std::size_t previous_start = 0;
  std::int32_t last_point = 0;  // the point of the last A01 record taken, and its line
  std::size_t last_point_line = 0;
  while (!reader.at_end()) {
    const std::size_t start = reader.line_number();
    const bool first_on_line = start != previous_start;
    previous_start = start;
    if (reader.read_field() != "A01") continue;
    const std::size_t line = reader.line_number();
    if (reader.at_end()) {
      messages.show("座標データ（A01、" + std::to_string(line) +
                    " 行目）がファイルの終わりで途切れているため、読み飛ばしました。");
      break;
    }
    const std::string_view number_field = reader.read_field();
    const std::string_view name = reader.at_end() ? std::string_view{} : reader.read_field();
    const bool has_x = !reader.at_end();
    const std::string_view x_field = has_x ? reader.read_field() : std::string_view{};
    const double x = leading_number(x_field);
    const bool has_y = !reader.at_end();
    const std::size_t y_line = reader.line_number();
    const std::string_view y_field = has_y ? reader.read_field() : std::string_view{};
    const double y = leading_number(y_field);
    previous_start = y_line;
    if (!has_y) {
      messages.show("座標データ（A01、" + std::to_string(line) +
                    " 行目）がファイルの終わりで途切れているため、読み飛ばしました。");
      break;
    }
    const auto number = whole_number(number_field);
    const auto p = number ? round_half_even_int(*number) : std::nullopt;
    if (!p || *p < 1 || *p > SurveyStore::kMaxPointNo) {
      bad_numbers.add(line, number_field);
      continue;
    }
    double rounded_x = x;
    double rounded_y = y;
    round_half_up(rounded_x, 3);
    round_half_up(rounded_y, 3);
    if (!coordinate_fits(rounded_x) || !coordinate_fits(rounded_y)) {
      bad_coordinates.add(line, number_field);
      continue;
    }
    store.grow_points(*p);
    const auto i = SurveyStore::idx(*p);
    store.pt_name[i].assign(name);
    store.pt_x[i] = rounded_x;
    store.xsort_x[i] = index_x(store.pt_x[i]);
    store.xsort_pt[i] = *p;
    store.pt_y[i] = rounded_y;
    if (*p > store.max_point_no) store.max_point_no = *p;
    store.pt_state[i] = kLoaded;
    // A later record of the number takes the place of an earlier one.
    if (!not_numbers.empty()) not_numbers.erase(*p);
    if (!written_as_number(x_field) || !written_as_number(y_field)) {
      not_numbers[*p] =
          PointWithoutNumber{*p, line, std::string(written_as_number(x_field) ? y_field : x_field)};
    }
    if (records != nullptr) {
      // A record of its line alone: it starts the line, ends on it, and no other A01 follows on
      // it (a later one on the same line takes that from it below).
      if (records->points.size() <= i) records->points.resize(i + 1);
      records->points[i] =
          SourceRecords::Point{line, first_on_line && line == start && y_line == line};
      if (!first_on_line && last_point != 0 && last_point_line == start) {
        records->points[SurveyStore::idx(last_point)].whole_line = false;
      }
      last_point = *p;
      last_point_line = line;
    }
  }
  for (auto& [point, entry] : not_numbers) without_number.push_back(std::move(entry));
  if (bad_numbers.total > 0) {
    const std::string lead = "座標ナンバーが 1～" + std::to_string(SurveyStore::kMaxPointNo) +
                             " の範囲にない座標データ（A01）を読み飛ばしました：";
    messages.show(rejected_points_message(lead.c_str(), bad_numbers));
  }
  if (bad_coordinates.total > 0) {
    messages.show(rejected_points_message(
        "座標値が扱える範囲（±3.4×10^38）を超える座標データ（A01）を読み飛ばしました：",
        bad_coordinates));
  }
}

std::string undefined_point_message(const SurveyStore& store, double v) {
  return store.parcel_label[SurveyStore::idx(store.parcel_count - 1)] +
         "番地データに、座標ナンバー " + number_text(v) +
         " を含んでいますが、座標データが有りませんので、このポイントを無視しました";
}

// The undefined points of a load, reported one by one or gathered into one message.
class UndefinedPointReport {
 public:
  UndefinedPointReport(UndefinedPoints how, MessageBox& messages)
      : how_(how), messages_(messages) {}

  void add(const SurveyStore& store, double v) {
    if (how_ == UndefinedPoints::kEach) {
      messages_.show(undefined_point_message(store, v));
      return;
    }
    if (listed_.size() < kUndefinedShown) {
      const std::string_view label =
          trim_blanks(store.parcel_label[SurveyStore::idx(store.parcel_count - 1)]);
      listed_.push_back(to_wide(label) + "　座標ナンバー " + plain_number_text(v));
    }
    ++total_;
  }

  // Shows the gathered message, if any point was gathered.
  void flush() {
    if (total_ == 0) return;
    std::string text = "座標データが無い座標ナンバーを含む境界点（B01）が " + with_commas(total_) +
                       " 件ありました。これらのポイントは無視しました。";
    for (const std::string& line : listed_) text += "\n" + line;
    const auto listed = static_cast<std::int64_t>(listed_.size());
    if (total_ > listed) text += "\nほか " + with_commas(total_ - listed) + " 件";
    messages_.show(text);
    listed_.clear();
    total_ = 0;
  }

 private:
  UndefinedPoints how_;
  MessageBox& messages_;
  std::vector<std::string> listed_;
  std::int64_t total_ = 0;
};

std::string limit_message(const char* what, std::int32_t limit) {
  return std::string("この SIMA ファイルは") + what + "が " + with_commas(limit) +
         " を超えているため、読み込めません。読み込みを中止しました。";
}

// Pass 2, line by line: parcels and their boundary points. Returns false when a limit of the
// tables was reached (the message has been shown).
bool read_parcels(TextReader& reader, SurveyStore& store, bool name_order, MessageBox& messages,
                  UndefinedPoints how, SourceRecords* records) {
  UndefinedPointReport undefined(how, messages);
  // The block of the parcel being read, while records are kept.
  const auto block = [&]() -> SourceRecords::Parcel* {
    if (records == nullptr || store.parcel_count < 2) return nullptr;
    return &records->parcels[SurveyStore::idx(store.parcel_count - 1)];
  };
  bool block_closed = false;  // the block being read has had its D99
  while (!reader.at_end()) {
    const std::size_t number = reader.line_number();
    const std::string_view line = reader.read_line();
    const std::string_view code = line.substr(0, 3);
    if (code == "D99" || (!code.empty() && code.front() == 'C')) {
      // The parcel's closing record, and the side records (C03: the length and bearing of the
      // side from the corner above) that field software writes after each corner: part of the
      // block when they follow it, until the block is closed.
      if (SourceRecords::Parcel* parcel = block();
          parcel != nullptr && !block_closed && parcel->end + 1 == number) {
        parcel->end = number;
        block_closed = code == "D99";
      }
    }
    if (code == "D00" || code == "F00") {
      const std::int32_t k = store.parcel_count;
      if (k > SurveyStore::kMaxParcels) {
        undefined.flush();
        messages.show(limit_message("画地（D00・F00）の数", SurveyStore::kMaxParcels));
        return false;
      }
      const RecordFields fields = parse_record_fields(line);
      const std::string name = to_narrow(fields.text);
      store.grow_parcels(k);
      const auto ki = SurveyStore::idx(k);
      store.parcel_label[ki] = utf8::take_padded(name, SurveyStore::kLabelLength);
      store.parcel_regno[ki] = round_half_even_int(fields.number).value_or(0);
      store.parcel_sortkey[ki] = compute_sort_key(name, store.parcel_regno[ki], name_order);
      store.parcel_order[ki] = k;
      store.parcel_first[ki] = store.vertex_next;
      if (k > 1) store.parcel_last[ki - 1] = store.vertex_next - 1;
      store.parcel_count = k + 1;
      block_closed = false;
      if (records != nullptr) {
        records->parcels.resize(ki + 1);
        records->parcels[ki] = SourceRecords::Parcel{number, {}, number};
      }
    } else if (code == "B01") {
      const RecordFields fields = parse_record_fields(line);
      const auto n = round_half_even_int(fields.number);
      // Numbers past the highest point read are undefined (their slots may not exist yet).
      const bool defined = n && *n >= 1 && *n <= store.max_point_no &&
                           trim_blanks(store.pt_name[SurveyStore::idx(*n)]) != kUndefinedPointName;
      if (!defined) {
        if (SourceRecords::Parcel* parcel = block()) parcel->end = number;
        undefined.add(store, fields.number);
        // Kept up to the table's size, so that a file of nothing else stays bounded in memory.
        if (store.skipped_vertices.size() < SurveyStore::idx(SurveyStore::kMaxVertices)) {
          store.skipped_vertices.push_back(
              SkippedVertex{store.parcel_count - 1, fields.number, store.vertex_next});
        }
        continue;
      }
      if (store.vertex_next > SurveyStore::kMaxVertices) {
        undefined.flush();
        messages.show(limit_message("境界点（B01）の数", SurveyStore::kMaxVertices));
        return false;
      }
      if (SourceRecords::Parcel* parcel = block()) {
        parcel->boundary.push_back(number);
        parcel->end = number;
      }
      store.grow_vertices(store.vertex_next);
      store.vertex_pt[SurveyStore::idx(store.vertex_next)] = *n;
      ++store.vertex_next;
      store.pt_state[SurveyStore::idx(*n)] = kBoundary;
    }
  }
  undefined.flush();
  --store.parcel_count;
  store.parcel_last[SurveyStore::idx(store.parcel_count)] = store.vertex_next - 1;
  return true;
}

}  // namespace

RecordFields parse_record_fields(std::string_view line) {
  // The record code and its comma take the first four characters.
  std::string_view rest = utf8::drop(line, 4);
  RecordFields fields;
  const auto comma = rest.find(',');
  fields.number = leading_number(rest.substr(0, comma));
  if (comma != std::string_view::npos) {
    rest.remove_prefix(comma + 1);
    fields.text = std::string(rest.substr(0, rest.find(',')));
  }
  return fields;
}

namespace {

LoadOutcome load_decoded(SurveyStore& store, TextReader& reader, std::size_t bad_bytes,
                         std::size_t first_bad_line, const std::string& path, bool name_order,
                         MessageBox& messages, UndefinedPoints undefined,
                         SourceRecords* records = nullptr) {
  LoadOutcome outcome;
  if (records != nullptr) *records = SourceRecords{};
  read_points(reader, store, messages, records, outcome.without_number);
  if (store.max_point_no == 0) {
    // Bytes that are no text and no point at all: another kind of file (a picture, a
    // spreadsheet) chosen by mistake, which one message says.
    messages.show(bad_bytes > 0 ? "ファイル「" + path +
                                      "」は SIMA ファイルではありません（座標の記録がなく、"
                                      "Shift_JIS の文字として読めないバイトがあります）。"
                                : std::string(msg::kLoadSima));
    store.reset();
    outcome.status = LoadStatus::kNoPoints;
    return outcome;
  }
  if (bad_bytes > 0) {
    messages.show("ファイル「" + path + "」に Shift_JIS として読めないバイトが " +
                  std::to_string(bad_bytes) + " 個ありました（最初は " +
                  std::to_string(first_bad_line) +
                  " 行目）。それらは「\xEF\xBF\xBD」に置き換えて読み込みました。");
  }
  store.loaded_file = path;
  reader.rewind();
  // The X index stays in point order until the range search or the export first reads it
  // (order_x_index): listing the parcels does not need it.
  if (!read_parcels(reader, store, name_order, messages, undefined, records)) {
    store.reset();
    outcome.status = LoadStatus::kLimitExceeded;
    return outcome;
  }
  SHELLSORT(store);
  outcome.rows = build_parcel_list(store, name_order);
  outcome.status = LoadStatus::kLoaded;
  return outcome;
}

}  // namespace

LoadOutcome load_sima_file(SurveyStore& store, const std::string& chosen_path, bool name_order,
                           MessageBox& messages, UndefinedPoints undefined) {
  store.reset();
  if (chosen_path.empty()) {
    messages.show(msg::kLoadSima);
    return LoadOutcome{LoadStatus::kNoFileChosen, {}, {}};
  }
  try {
    ReadResult file = read_text_file(chosen_path);
    if (!file.reader) {
      messages.show(file.error);
      return LoadOutcome{LoadStatus::kOpenFailed, {}, {}};
    }
    // The survey file is what every output is made from: none of them may replace it.
    file_io::protect_input(chosen_path);
    return load_decoded(store, *file.reader, file.bad_bytes, file.first_bad_line, chosen_path,
                        name_order, messages, undefined);
  } catch (const std::bad_alloc&) {
    // Whatever was read is dropped before the message: nothing half loaded stays behind.
    store.reset();
    messages.show("メモリーが足りないため、ファイル「" + chosen_path +
                  "」を読み込めませんでした。");
    return LoadOutcome{LoadStatus::kOpenFailed, {}, {}};
  }
}

LoadOutcome load_sima_bytes(SurveyStore& store, std::string_view bytes, const std::string& path,
                            bool name_order, MessageBox& messages, UndefinedPoints undefined) {
  store.reset();
  DecodeResult decoded = decode_cp932(bytes);
  TextReader reader(std::move(decoded.text));
  return load_decoded(store, reader, decoded.bad_bytes, decoded.first_bad_line, path, name_order,
                      messages, undefined);
}

LoadOutcome load_sima_source(SurveyStore& store, std::string_view bytes, const std::string& path,
                             bool name_order, MessageBox& messages, SourceRecords& records) {
  store.reset();
  DecodeResult decoded = decode_cp932(bytes);
  TextReader reader(std::move(decoded.text));
  return load_decoded(store, reader, decoded.bad_bytes, decoded.first_bad_line, path, name_order,
                      messages, UndefinedPoints::kEach, &records);
}

LoadOutcome load_sima_text(SurveyStore& store, std::string utf8_text, const std::string& path,
                           bool name_order, MessageBox& messages) {
  store.reset();
  TextReader reader(std::move(utf8_text));
  return load_decoded(store, reader, 0, 0, path, name_order, messages, UndefinedPoints::kEach);
}

}  // namespace kelvara
