/*
 * Reads, checks and writes the TOML file of drawing information that sits beside a survey, and
 * keeps it in step when a lot is divided. Text first loses a leading byte order mark, then passes
 * a scan for characters beyond ASCII outside quotes and comments, before the TOML library parses
 * it. After that, Reader walks the keys and fills a DrawingInfo, stopping at the first bad value
 * with a Japanese message that names the file, the line and the key. file_text writes the same
 * keys back, so what info_text writes can be read again by parse_info. record_division and
 * division_info_start pick and update the information that a division's drawing starts from.
 */
#include "drawing/info.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/numeric.h"
#include "core/parcel_list.h"
#include "platform/utf8.h"

namespace kelvara::drawing {
namespace {

// "FILE の 12 行目（キー「zone」）: what is wrong".
std::string located(const std::string& name, const toml::source_region& where,
                    const std::string& key, const std::string& what) {
  // A region whose line is 0 carries no position, so the line part is left out and only the key
  // and reason follow the name.
  std::string text = name;
  if (where.begin.line > 0) text += " の " + std::to_string(where.begin.line) + " 行目";
  if (!key.empty()) text += "（キー「" + key + "」）";
  return text + ": " + what;
}

// Takes only exactly ten characters with ASCII digits: "2026-1-20" (nine characters) and
// full-width digits give nothing, while "2026-11-20" gives {2026, 11, 20} before valid_date checks
// it.
std::optional<Date> date_from_text(std::string_view text) {
  // YYYY-MM-DD, the figures in half-width digits.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  // Each pair is the offset and the count of digits of year, month and day in "YYYY-MM-DD".
  const std::array<std::pair<std::size_t, std::size_t>, 3> spans = {{{0, 4}, {5, 2}, {8, 2}}};
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t i = spans[k].first; i < spans[k].first + spans[k].second; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      parts[k] = parts[k] * 10 + (text[i] - '0');
    }
  }
  Date date{parts[0], parts[1], parts[2]};
  if (!valid_date(date)) return std::nullopt;
  return date;
}

std::string date_iso(const Date& d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

// A TOML basic string with what must be escaped escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The key a line of the file sets ("zone" for "zone = 20"), or nothing when it sets none.
std::string key_on_line(std::string_view text, std::uint32_t line) {
  for (std::uint32_t n = 1; n < line; ++n) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  // Only this line is searched for '=', so the key of a line that holds no '=' is never taken from
  // a later line.
  text = text.substr(0, text.find('\n'));
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = text.substr(0, equals);
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  // A '#' in front of the '=' means that the '=' stands in a comment; a key longer than 200 bytes
  // is not put into the message. For "  zone = 20", the result is "zone".
  if (key.empty() || key.size() > 200 || key.find('#') != std::string_view::npos) return {};
  return utf8::single_line(key);
}

// The line of the first character beyond ASCII that stands outside quotes and comments, or 0.
// TOML has none there (keys without quotes are ASCII letters, digits, - and _; blanks are
// spaces and tabs), and the parser of the library checks some such characters, where a
// blank could stand, in a way that is undefined for most of them (、 and × among them): they
// are refused here, before it sees them. So is such a character after a backslash in a basic
// string (no escape starts with one), blanks between them or not: the parser checks it too.
std::uint32_t stray_character_line(std::string_view text) {
  // The state says what the scanner is inside; bytes of 0x80 and above are refused only in kPlain
  // and right after a backslash in a basic string.
  enum class In { kPlain, kComment, kBasic, kLiteral, kLongBasic, kLongLiteral };
  In in = In::kPlain;
  std::uint32_t line = 1;
  // After a backslash followed by blanks in a basic string (a line-ending backslash, or an
  // escape the parser refuses), where the parser skips blanks.
  bool skipping_blanks = false;
  const auto blank = [](char b) { return b == ' ' || b == '\t' || b == '\r'; };
  const auto beyond = [](char b) { return static_cast<unsigned char>(b) >= 0x80; };
  const auto at = [&](std::size_t i, std::string_view what) {
    return text.substr(i, what.size()) == what;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool beyond_ascii = static_cast<unsigned char>(c) >= 0x80;
    // The line is counted before any other test, so a newline that is skipped or sits inside a
    // string or comment still counts toward the line reported.
    if (c == '\n') ++line;
    if (skipping_blanks) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      skipping_blanks = false;
      if (beyond_ascii) return line;
    }
    switch (in) {
      case In::kPlain:
        // For example, zone = 2、 is refused on its own line, but a = "2、" # 注 passes, since both
        // characters are inside a string or a comment.
        if (beyond_ascii) return line;
        // Triple quotes are tested before single ones, so """ opens a multi-line string; "" still
        // opens a basic string that the next quote closes.
        if (c == '#') {
          in = In::kComment;
        } else if (at(i, "\"\"\"")) {
          in = In::kLongBasic;
          // Steps over the other two quotes of the opener so they are not read as the string's
          // end.
          i += 2;
        } else if (at(i, "'''")) {
          in = In::kLongLiteral;
          i += 2;
        } else if (c == '"') {
          in = In::kBasic;
        } else if (c == '\'') {
          in = In::kLiteral;
        }
        break;
      case In::kComment:
        if (c == '\n') in = In::kPlain;
        break;
      case In::kBasic:
        // A backslash followed by a non-ASCII byte starts no escape and is refused at once.
        if (c == '\\' && i + 1 < text.size() && beyond(text[i + 1])) return line;
        if (c == '\\' && i + 1 < text.size() && blank(text[i + 1])) {
          skipping_blanks = true;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;
        } else if (c == '"' || c == '\n') {
          in = In::kPlain;  // the end, or a line end the parser refuses
        }
        break;
      case In::kLiteral:
        if (c == '\'' || c == '\n') in = In::kPlain;
        break;
      case In::kLongBasic:
        if (c == '\\') {
          if (i + 1 < text.size() && beyond(text[i + 1])) return line;
          // In a multi-line string, a backslash before a line end also starts the skip, which then
          // runs through the next lines' leading blanks up to the first other character.
          if (i + 1 < text.size() && (blank(text[i + 1]) || text[i + 1] == '\n')) {
            skipping_blanks = true;
          } else {
            // Steps over the escaped character, so \""" does not close the string.
            ++i;
          }
        } else if (at(i, "\"\"\"")) {
          in = In::kPlain;
          i += 2;
        }
        break;
      case In::kLongLiteral:
        // A literal multi-line string has no escapes: only ''' ends it.
        if (at(i, "'''")) {
          in = In::kPlain;
          i += 2;
        }
        break;
    }
  }
  return 0;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What the TOML library says is wrong, in Japanese: the kinds of slip a person typing the file
// makes. The line goes with it in the message.
std::string parse_error_text(std::string_view description) {
  struct Known {
    std::string_view english;  // the start of the library's reason
    const char* japanese;
  };
  // The entries are matched by prefix in this order, so "expected value-terminator" must come
  // before the shorter "expected value" that would also match it.
  static constexpr Known kKnown[] = {
      {"cannot redefine existing", "同じキーか表が二度書かれています"},
      {"encountered end-of-file", "引用符か括弧が閉じないままファイルが終わっています"},
      {"expected '='", "キーの後に = がありません"},
      {"expected value-terminator", "値の後に余計な文字があります"},
      {"expected value", "= の後に値がありません（文字列は \"…\" で囲みます）"},
      {"expected a comment or whitespace", "値の後に余計な文字があります"},
      {"expected keys, tables, whitespace or comments", "キーでも表でもない文字があります"},
      {"expected bare key starting character",
       "キーの書き方が正しくありません（半角英数字か \"…\" で囲んだ文字で書きます）"},
      {"expected ']'", "] が閉じていません"},
      {"expected comma or closing", "値の区切りか閉じ括弧がありません"},
      {"unknown escape sequence",
       "\\ の後に使えない文字があります（\\ そのものは \\\\ と書きます）"},
      {"unexpected control character", "制御文字があります"},
      {"expected 2-digit", "日付か時刻の書き方が正しくありません（2026-11-20 の形で書きます）"},
      {"expected 4-digit year", "日付の書き方が正しくありません（2026-11-20 の形で書きます）"},
      {"expected month between", "月は 1 から 12 で書いてください"},
      {"expected day between", "その月にない日です"},
      {"leading zeroes are prohibited", "数の先頭に 0 は書けません"},
  };
  // "Error while parsing key-value pair: expected '=', saw 'x'": the reason follows the scope.
  const std::size_t colon = description.find(": ");
  // A description with no ": " is matched whole; any reason not in the table gets the general
  // message.
  const std::string_view reason =
      colon == std::string_view::npos ? description : description.substr(colon + 2);
  for (const Known& k : kKnown) {
    if (reason.starts_with(k.english)) return k.japanese;
  }
  return "TOML の書き方に誤りがあります";
}

class Reader {
 public:
  explicit Reader(std::string name) : name_(std::move(name)) {}

  // On error, the result's info stays empty and error holds the message; on success, error stays
  // empty.
  InfoRead read(std::string_view text) {
    InfoRead result;
    // Editors on Windows often save UTF-8 with a byte order mark; it is no part of the text.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    // The scan comes before toml::parse so that the parser never sees the characters it checks in
    // an undefined way.
    if (const std::uint32_t line = stray_character_line(text)) {
      result.error = name_ + " の " + std::to_string(line) +
                     " 行目: 引用符の外に書けない文字があります（キーは半角英数字で、値は \"…\" "
                     "の中に書いてください）";
      return result;
    }
    toml::table root;
    try {
      root = toml::parse(text, name_);
    } catch (const toml::parse_error& e) {
      // The key named is guessed from the text of the line that the parser reports, since the
      // parser's error gives only a position.
      result.error = located(name_, e.source(), key_on_line(text, e.source().begin.line),
                             "TOML として読めません（" + parse_error_text(e.description()) + "）");
      return result;
    }
    DrawingInfo info;
    // The keys come in the table's sorted order, so when several values are wrong, the first in
    // that order is the one reported.
    for (const auto& [key, node] : root) {
      const std::string k(key.str());
      if (k == "district") {
        if (!string_of(node, k, info.district)) return fail(result);
      } else if (k == "applicant") {
        if (!string_of(node, k, info.applicant)) return fail(result);
      } else if (k == "author") {
        if (!string_of(node, k, info.author)) return fail(result);
      } else if (k == "zone") {
        if (!zone_of(node, k, info.zone)) return fail(result);
      } else if (k == "surveyed") {
        if (!date_of(node, k, info.surveyed)) return fail(result);
      } else if (k == "drawn") {
        if (!date_of(node, k, info.drawn)) return fail(result);
      } else if (k == "land_category") {
        // one_category_a_lot runs only after table_of has accepted the node as a table of strings,
        // which its use of as_table relies on.
        if (!table_of(node, k, info.land_category) || !one_category_a_lot(node, k)) {
          return fail(result);
        }
      } else if (k == "markers") {
        if (!table_of(node, k, info.markers)) return fail(result);
      } else if (k == "control_points") {
        if (!table_of(node, k, info.control_points)) return fail(result);
      } else if (k == "division") {
        if (!division_of(node, k, info)) return fail(result);
      } else if (k == "neighbours") {
        if (!table_of(node, k, info.neighbours)) return fail(result);
      } else {
        error_ =
            located(name_, node.source(), k,
                    "このキーは使えません（district, zone, surveyed, drawn, applicant, author, "
                    "[land_category], [markers], [control_points], [division], [neighbours]）");
        return fail(result);
      }
    }
    result.info = std::move(info);
    return result;
  }

 private:
  // Copies the message that the failed helper left in error_, leaving info unset, so the caller
  // can return it directly.
  InfoRead& fail(InfoRead& result) {
    result.error = error_;
    return result;
  }

  bool string_of(const toml::node& node, const std::string& key, std::string& out) {
    const auto* value = node.as_string();
    if (value == nullptr) {
      error_ = located(name_, node.source(), key, "文字列を \"…\" で書いてください");
      return false;
    }
    // The value is passed through utf8::single_line before it is stored.
    out = utf8::single_line(std::string(value->get()));
    return true;
  }

  bool zone_of(const toml::node& node, const std::string& key, int& out) {
    const auto* value = node.as_integer();
    // 0 is the template's "not yet given".
    if (value == nullptr || value->get() < 0 || value->get() > 19) {
      error_ = located(name_, node.source(), key,
                       "座標系の番号は 1 から 19 の整数で書いてください（第Ⅸ系なら 9）");
      return false;
    }
    out = static_cast<int>(value->get());
    return true;
  }

  // Accepts a TOML date (2026-11-20) or a string; an empty string clears the date. A well-formed
  // but impossible date, such as "1899-12-31", is refused by valid_date in either form.
  bool date_of(const toml::node& node, const std::string& key, std::optional<Date>& out) {
    if (const auto* value = node.as_date()) {
      const toml::date d = value->get();
      const Date date{d.year, d.month, d.day};
      if (valid_date(date)) {
        out = date;
        return true;
      }
    } else if (const auto* text = node.as_string()) {
      if (text->get().empty()) {
        out.reset();
        return true;
      }
      if (const auto date = date_from_text(text->get())) {
        out = date;
        return true;
      }
    }
    error_ = located(name_, node.source(), key, "日付は 2026-11-20 の形で書いてください");
    return false;
  }

  // The node as a table, else the error that it must be one.
  const toml::table* table_at(const toml::node& node, const std::string& key) {
    const auto* table = node.as_table();
    if (table == nullptr)
      error_ = located(name_, node.source(), key, "[" + key + "] の表として書いてください");
    return table;
  }

  // Each value must be a string; a message names it as key.entry, such as markers.K1. Entry names
  // are stored as written.
  bool table_of(const toml::node& node, const std::string& key,
                std::map<std::string, std::string>& out) {
    const auto* table = table_at(node, key);
    if (table == nullptr) return false;
    for (const auto& [entry, value] : *table) {
      const std::string name = key + "." + std::string(entry.str());
      std::string text;
      if (!string_of(value, name, text)) return false;
      out[std::string(entry.str())] = text;
    }
    return true;
  }

  // One 地番 written twice, in full- and half-width forms ("２７２－１" and "272-1"), with two
  // different 地目: which one holds cannot be told, so neither is taken.
  bool one_category_a_lot(const toml::node& node, const std::string& key) {
    struct Entry {
      std::string lot;
      std::string category;
      std::uint32_t line = 0;
    };
    // Lots whose names differ only in width share one key here, so the second of them meets the
    // first.
    std::map<std::string, Entry> seen;  // by the lot's name as the survey stores it
    for (const auto& [entry, value] : *node.as_table()) {
      const auto* text = value.as_string();
      // Blank values are skipped, so an empty line of the template never conflicts with a filled
      // one.
      if (text == nullptr || blank_value(text->get())) continue;
      const std::string lot(entry.str());
      const auto [found, fresh] =
          seen.try_emplace(lot_name_key(lot), Entry{lot, text->get(), value.source().begin.line});
      if (fresh || found->second.category == text->get()) continue;
      // Named in the order of the file's lines (the table holds its keys sorted).
      Entry a = found->second;
      Entry b{lot, std::string(text->get()), value.source().begin.line};
      if (b.line < a.line) std::swap(a, b);
      error_ = name_ + " の " + std::to_string(a.line) + " 行目と " + std::to_string(b.line) +
               " 行目（[" + key + "]）: 「" + a.lot + "」と「" + b.lot +
               "」は同じ地番で、地目が「" + a.category + "」と「" + b.category +
               "」に分かれています。どちらか一つにしてください";
      return false;
    }
    return true;
  }

  // [division]: lot (a string) and area (a string or a number of square metres).
  bool division_of(const toml::node& node, const std::string& key, DrawingInfo& info) {
    const auto* table = table_at(node, key);
    if (table == nullptr) return false;
    for (const auto& [entry, value] : *table) {
      const std::string name = key + "." + std::string(entry.str());
      // Only lot and area are allowed; any other key in [division] is refused.
      if (entry.str() == "lot") {
        if (!string_of(value, name, info.divided_lot)) return false;
      } else if (entry.str() == "area") {
        if (!area_of(value, name, info.divided_area)) return false;
      } else {
        error_ = located(name_, value.source(), name,
                         "このキーは使えません（[division] には lot と area）");
        return false;
      }
    }
    return true;
  }

  bool area_of(const toml::node& node, const std::string& key, std::string& out) {
    std::optional<std::string> figure;
    if (const auto* text = node.as_string()) {
      // An empty string clears the area, which is how the template leaves it unknown.
      if (text->get().empty()) {
        out.clear();
        return true;
      }
      figure = registered_area_figure(text->get());
    } else if (const auto* whole = node.as_integer()) {
      // A negative integer is refused, leaving figure unset.
      if (whole->get() >= 0) figure = std::to_string(whole->get());
    } else if (const auto* number = node.as_floating_point()) {
      // 600.5 as TOML writes a number: the register's 600.50, when no third decimal is lost.
      const double hundredths = number->get() * 100;
      // 600.5 gives 60050, which is whole, so it is written back through fmt_fixed as 600.50;
      // 600.505 gives a fraction of 0.5 hundredths and is refused. The 1e-6 tolerance absorbs
      // binary rounding such as 0.1 * 100.
      if (std::isfinite(hundredths) && hundredths >= 0 && hundredths < 1e15 &&
          std::fabs(hundredths - std::round(hundredths)) < 1e-6) {
        figure = fmt_fixed(std::round(hundredths) / 100, 0, 2);
      }
    }
    if (!figure) {
      error_ = located(name_, node.source(), key,
                       "地積は平方メートルの数で、小数は 2 桁までで書いてください（例: "
                       "\"600.50\"）");
      return false;
    }
    out = *figure;
    return true;
  }

  std::string name_;
  std::string error_;
};

}  // namespace

// Dates are equal when both are missing, or both present with the same year, month and day.
bool operator==(const DrawingInfo& a, const DrawingInfo& b) {
  const auto same_date = [](const std::optional<Date>& x, const std::optional<Date>& y) {
    return x.has_value() == y.has_value() &&
           (!x || (x->year == y->year && x->month == y->month && x->day == y->day));
  };
  return a.district == b.district && a.zone == b.zone && same_date(a.surveyed, b.surveyed) &&
         same_date(a.drawn, b.drawn) && a.applicant == b.applicant && a.author == b.author &&
         a.land_category == b.land_category && a.markers == b.markers &&
         a.control_points == b.control_points && a.neighbours == b.neighbours &&
         a.divided_lot == b.divided_lot && a.divided_area == b.divided_area;
}

bool valid_date(const Date& date) {
  // Years outside 1900 to 9999 are refused before the day is checked.
  if (date.year < 1900 || date.year > 9999 || date.month < 1 || date.month > 12) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year, 1900 is not, so 1900-02-29 is refused.
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  const int days = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
  return date.day >= 1 && date.day <= days;
}

InfoRead parse_info(std::string_view text, const std::string& name) {
  return Reader(name).read(text);
}

InfoRead read_info(const std::string& path) {
  // The file is read with a 16 MiB limit; a read error becomes the file layer's message, with no
  // info.
  const file_io::FileBytes bytes = file_io::read_whole_file(path, 16U * 1024U * 1024U);
  if (bytes.error) return InfoRead{std::nullopt, file_io::read_failure(path, *bytes.error)};
  return parse_info(bytes.bytes, path);
}

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The file's text: the keys with their comments, the tables' entries, and lines commented out
// under [control_points].
std::string file_text(const DrawingInfo& info, const Entries& categories, const Entries& markers,
                      const Entries& controls, const std::vector<std::string>& candidates) {
  // The keys are written in a fixed order, each under its comment.
  std::ostringstream out;
  out << "# 地積測量図の情報（kelvara が読む TOML ファイル。値は \"…\" の中に書きます）\n\n";
  out << "# 地番区域の名称（例: \"長崎県南島原市加津佐町字野田\"）\n";
  out << "district = " << quoted(info.district) << "\n";
  out << "# 平面直角座標系の番号（1 から 19。第Ⅸ系なら 9。0 は未記入）\n";
  out << "zone = " << info.zone << "\n";
  out << "# 測量年月日（2026-11-20 の形。図面には令和の年で書かれます）\n";
  // A missing date is written as "", which date_of reads back as no date; a present one is written
  // as an unquoted TOML date.
  out << "surveyed = " << (info.surveyed ? date_iso(*info.surveyed) : "\"\"") << "\n";
  out << "# 作成年月日（2026-11-25 の形）\n";
  out << "drawn = " << (info.drawn ? date_iso(*info.drawn) : "\"\"") << "\n";
  out << "# 申請人の氏名または名称\n";
  out << "applicant = " << quoted(info.applicant) << "\n";
  out << "# 作成者（資格と氏名。例: \"土地家屋調査士 鈴木一郎\"）\n";
  out << "author = " << quoted(info.author) << "\n\n";
  out << "# 地番ごとの地目（宅地、田、畑、山林、雑種地 など登記の地目）\n";
  out << "[land_category]\n";
  // Entries come out in the order of the vector, which keeps the template's order of lots and
  // corners.
  for (const auto& [lot, category] : categories)
    out << quoted(lot) << " = " << quoted(category) << "\n";
  out << "\n# 筆界点ごとの境界標の種類（例: \"コンクリート杭\", \"金属標\", \"石杭\"）。"
         "境界標のない点は \"なし\" とするか行を消します\n";
  out << "[markers]\n";
  for (const auto& [point, kind] : markers) out << quoted(point) << " = " << quoted(kind) << "\n";
  out << "\n# 測量に使った基本三角点等（点名 = 名称。例: \"T1\" = \"4級基準点\"）。"
         "どの筆にも属さない観測点を書きます\n";
  out << "[control_points]\n";
  for (const auto& [point, name] : controls) out << quoted(point) << " = " << quoted(name) << "\n";
  // Candidate control points are written as comment lines, so the file reads with none of them
  // until a line is uncommented and given a name.
  for (const std::string& point : candidates) out << "# " << quoted(point) << " = \"\"\n";
  out << "\n# "
         "測量のデータにない隣接地（道路、測量の外の土地）の地番と、その土地が外側にある辺の両端の"
         "点名（\"K5,K6\"）、または筆界点名（\"K5\"）。図にはその辺または点の外側に書かれます\n";
  out << "[neighbours]\n";
  for (const auto& [lot, side] : info.neighbours)
    out << quoted(lot) << " = " << quoted(side) << "\n";
  // With no neighbours, a commented example shows the form.
  if (info.neighbours.empty()) out << "# \"125-9\" = \"K5,K6\"\n";
  // [division] is written only when the drawing records a division, so other files stay without
  // it.
  if (!info.divided_lot.empty() || !info.divided_area.empty()) {
    out << "\n# 分筆の地積測量図に書く分筆前の土地（kelvara-cli divide が記録します）\n";
    out << "[division]\n";
    out << "# 分筆前の地番\n";
    out << "lot = " << quoted(info.divided_lot) << "\n";
    out << "# 分筆前の地積（登記記録の地積。平方メートル、例: \"600.50\"）\n";
    out << "area = " << quoted(info.divided_area) << "\n";
  }
  return out.str();
}

// Copies the map into a vector in the map's sorted key order.
Entries entries(const std::map<std::string, std::string>& table) {
  return {table.begin(), table.end()};
}

}  // namespace

std::string info_text(const DrawingInfo& info) {
  // No candidates: a file written from read information lists only the control points it holds.
  return file_text(info, entries(info.land_category), entries(info.markers),
                   entries(info.control_points), {});
}

std::string info_template(const std::vector<std::string>& lots,
                          const std::vector<std::string>& corners,
                          const std::vector<std::string>& candidates) {
  Entries categories, markers;
  for (const std::string& lot : lots) categories.emplace_back(lot, "");
  for (const std::string& corner : corners) markers.emplace_back(corner, "");
  // An empty DrawingInfo gives zone = 0 and empty dates, which Reader accepts again until they are
  // filled in.
  return file_text(DrawingInfo{}, categories, markers, {}, candidates);
}

std::optional<std::string> write_info(const std::string& path, const DrawingInfo& info,
                                      file_io::Existing existing) {
  if (const auto error = file_io::write_whole_file(path, info_text(info), existing)) {
    return file_io::write_failure(path, *error);
  }
  return std::nullopt;
}

std::string default_info_path(const std::string& survey_path) {
  // The extension counts only after the last separator and not as the name's first character.
  // "d/s.SIM" gives "d/s.drawing.toml", while "d/.x" and "v.1/s" keep their whole names:
  // "d/.x.drawing.toml" and "v.1/s.drawing.toml".
  const std::size_t slash = survey_path.find_last_of("/\\");
  const std::size_t dot = survey_path.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? survey_path.substr(0, dot) : survey_path) + ".drawing.toml";
}

std::string zone_text(int zone) {
  static constexpr const char* kRoman[] = {"Ⅰ",  "Ⅱ",  "Ⅲ",  "Ⅳ",  "Ⅴ",  "Ⅵ",  "Ⅶ",  "Ⅷ",  "Ⅸ", "Ⅹ",
                                           "ⅩⅠ", "ⅩⅡ", "ⅩⅢ", "ⅩⅣ", "ⅩⅤ", "ⅩⅥ", "ⅩⅦ", "ⅩⅧ", "ⅩⅨ"};
  // 0, the value for "not given", and any value out of range give an empty name; 9 gives 第Ⅸ系.
  if (zone < 1 || zone > 19) return {};
  return std::string("第") + kRoman[zone - 1] + "系";
}

std::optional<std::string> registered_area_figure(std::string_view text) {
  // The digits are checked and returned in their narrowed form, so what the header calls
  // full-width digits come back as half-width ones.
  const std::string t = to_narrow(text);
  const std::size_t dot = t.find('.');
  const std::string_view whole = std::string_view(t).substr(0, dot);
  const std::string_view part =
      dot == std::string::npos ? std::string_view() : std::string_view(t).substr(dot + 1);
  const auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // "600." (a dot and no decimals), ".5" (no whole part), "600.505" (three decimals) and a whole
  // part of more than 12 digits all give nothing.
  if (whole.empty() || whole.size() > 12 || !digits(whole) || !digits(part) || part.size() > 2 ||
      (dot != std::string::npos && part.empty())) {
    return std::nullopt;
  }
  // The register keeps hundredths: 600.5 is written 600.50.
  return part.size() == 1 ? t + "0" : t;
}

// An entry under the name exactly as given wins; only then is a name that matches in either width
// looked for, with blank entries skipped in both steps.
std::string land_category_of(const DrawingInfo& info, const std::string& lot) {
  if (const auto found = info.land_category.find(lot);
      found != info.land_category.end() && !blank_value(found->second)) {
    return found->second;
  }
  const std::string key = lot_name_key(lot);
  for (const auto& [number, category] : info.land_category) {
    if (lot_name_key(number) == key && !blank_value(category)) return category;
  }
  return {};
}

std::vector<std::string> record_division(DrawingInfo& info, const DivisionRecord& record) {
  // Compares the lot key of each entry with a name that is already a lot key, so a piece written
  // in either width is found.
  const auto entry_of = [&](const std::string& lot) {
    return std::find_if(info.land_category.begin(), info.land_category.end(),
                        [&](const auto& e) { return lot_name_key(e.first) == lot; });
  };
  std::string category = record.category;
  if (category.empty()) category = land_category_of(info, record.lot);
  // A registered area is dropped when the lot changes or when a new one is given; for the same lot
  // with none given, the old one stays.
  if (info.divided_lot != record.lot || record.registered) info.divided_area.clear();
  info.divided_lot = record.lot;
  if (record.registered) {
    // The figure as typed is used when it is well formed, else the number is written through
    // fmt_fixed.
    info.divided_area = registered_area_figure(record.registered_text)
                            .value_or(fmt_fixed(*record.registered, 0, 2));
  }
  for (const std::string& piece : record.pieces) {
    const std::string name = lot_name_key(piece);
    // A piece that already has a category, in either width, keeps it.
    if (entry_of(name) == info.land_category.end()) info.land_category[name] = category;
  }
  // Marks of points the division moves or renames.
  std::vector<std::string> messages;
  const auto is_new = [&](const std::string& name) {
    return std::find(record.new_corners.begin(), record.new_corners.end(), name) !=
           record.new_corners.end();
  };
  // Marks that are empty are skipped, since there is nothing to drop.
  for (auto& [name, kind] : info.markers) {
    if (kind.empty()) continue;
    const std::string point(trim_blanks(name));
    const auto before = record.points_before.find(point);
    const auto after = record.points_after.find(point);
    std::string why;
    if (before != record.points_before.end()) {
      if (after == record.points_after.end()) {
        why = "分筆後のファイルにない（名前が変わった）";
      } else if (std::hypot(before->second.first - after->second.first,
                            before->second.second - after->second.second) > 0.0005) {
        why = "分筆で位置が変わった";
      }
    } else if (is_new(point)) {
      why = "分筆で新しく置く点である";
    }
    if (why.empty()) continue;
    messages.push_back("点 " + point + " は" + why + "ため、境界標（" + kind +
                       "）の記録を外しました。標識を確かめて入れ直してください");
    kind.clear();
  }
  // Each new corner gets an empty mark to fill in; try_emplace leaves an entry that is already
  // there, including one just cleared above.
  for (const std::string& corner : record.new_corners) info.markers.try_emplace(corner);
  return messages;
}

// "なし" and values of only blanks both mean no mark.
bool no_marker(std::string_view kind) { return blank_value(kind) || kind == "なし"; }

bool blank_value(std::string_view text) {
  constexpr std::string_view kFullWidthSpace = "\u3000";
  while (!text.empty()) {
    if (text.front() == ' ' || text.front() == '\t') {
      text.remove_prefix(1);
    } else if (text.starts_with(kFullWidthSpace)) {
      text.remove_prefix(kFullWidthSpace.size());
    } else {
      return false;
    }
  }
  return true;
}

DivisionInfoStart division_info_start(const std::string& divided_survey,
                                      const std::string& source_survey) {
  DivisionInfoStart start;
  start.path = default_info_path(divided_survey);
  // The source survey's own information is its surveyor's: the division starts from it but never
  // writes it (an output named s.new beside s.SIM would take s.drawing.toml).
  // (An output over the survey itself is refused where it is written.)
  const auto source_id = file_io::identity(source_survey);
  const auto divided_id = file_io::identity(divided_survey);
  // When the output is the source survey itself, whether named alike or found to be one file
  // through identity, the check for the source's own information is skipped.
  const bool over_source =
      divided_survey == source_survey || (source_id && divided_id && *source_id == *divided_id);
  if (!source_survey.empty() && !over_source) {
    const std::string own = default_info_path(source_survey);
    const auto own_id = file_io::identity(own);
    const auto out_id = file_io::identity(start.path);
    // For example, source s.SIM and output s.new both map to s.drawing.toml; the start then has
    // messages and no info, so nothing is written.
    if (own == start.path || (own_id && out_id && *own_id == *out_id)) {
      start.messages.push_back("分筆したファイル " + divided_survey + " の図面の情報ファイル " +
                               start.path + " は元の測量 " + source_survey +
                               " の情報ファイルです。元の情報ファイルは書き換えません。" +
                               "出力ファイルの名前を変えてください（何も書き出していません）");
      return start;
    }
  }
  // An information file already beside the output wins. When it cannot be read, no info is given
  // rather than replacing it with a fresh one.
  if (file_io::exists(start.path)) {
    InfoRead read = read_info(start.path);
    if (!read.info) {
      start.messages.push_back(read.error);
      start.messages.push_back("図面の情報ファイルを読めないため、何も書き出していません");
      return start;
    }
    start.info = std::move(*read.info);
    return start;
  }
  const std::string source_info =
      source_survey.empty() ? std::string() : default_info_path(source_survey);
  // A source information file that cannot be read only adds its message; the start falls back to
  // an empty DrawingInfo.
  if (!source_info.empty() && file_io::exists(source_info)) {
    InfoRead read = read_info(source_info);
    if (read.info) {
      start.info = std::move(*read.info);
      return start;
    }
    start.messages.push_back(read.error);
    start.messages.push_back("分筆前の土地だけを記録した情報ファイルを作ります");
  }
  start.info = DrawingInfo{};
  return start;
}

}  // namespace kelvara::drawing
