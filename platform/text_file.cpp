#include "platform/text_file.h"

#include <array>

#include "platform/cp932.h"
#include "platform/file_io_internal.h"

namespace kelvara {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

using CharSet = std::array<bool, 256>;
constexpr CharSet char_set(std::string_view members) {
  CharSet set{};
  for (const char c : members) set[static_cast<unsigned char>(c)] = true;
  set[0] = true;  // the NUL after the text's last character ends every scan
  return set;
}
constexpr CharSet kFieldEnds = char_set(",\r\n");
constexpr CharSet kLineEnds = char_set("\r\n");

// The first position from pos whose character is in the set, or the text's size. A string's
// characters are followed by a NUL, so the scan needs no bound; a NUL inside the text is
// passed over.
std::size_t scan_to(const std::string& text, std::size_t pos, const CharSet& set) {
  const char* p = text.c_str() + pos;
  const char* const end = text.c_str() + text.size();
  while (true) {
    while (!set[static_cast<unsigned char>(*p)]) ++p;
    if (*p != '\0' || p == end) break;
    ++p;
  }
  return static_cast<std::size_t>(p - text.c_str());
}

}  // namespace

void TextReader::consume_line_end() {
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  ++line_;
}

std::string_view TextReader::read_field() {
  const std::string_view all(text_);
  while (pos_ < all.size() && is_blank(all[pos_])) ++pos_;
  std::string_view field;
  // A quoted field needs its closing mark on the same line; a mark left open is an ordinary
  // character, so that the field cannot reach into the next line's record.
  std::size_t close = std::string_view::npos;
  if (pos_ < all.size() && all[pos_] == '"') {
    close = pos_ + 1;
    while (close < all.size() && all[close] != '"' && !is_line_end(all[close])) ++close;
    if (close >= all.size() || all[close] != '"') close = std::string_view::npos;
  }
  if (close != std::string_view::npos) {
    field = all.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    // Whatever stands between the closing mark and the separator belongs to no field.
    while (pos_ < all.size() && all[pos_] != ',' && !is_line_end(all[pos_])) ++pos_;
  } else {
    const std::size_t start = pos_;
    pos_ = scan_to(text_, pos_, kFieldEnds);
    std::size_t end = pos_;
    while (end > start && is_blank(all[end - 1])) --end;
    field = all.substr(start, end - start);
  }
  if (pos_ < all.size()) {
    if (all[pos_] == ',') {
      ++pos_;
    } else {
      consume_line_end();
    }
  }
  return field;
}

std::string_view TextReader::read_line() {
  const std::string_view all(text_);
  const std::size_t start = pos_;
  pos_ = scan_to(text_, pos_, kLineEnds);
  const std::string_view line = all.substr(start, pos_ - start);
  if (pos_ < all.size()) consume_line_end();
  return line;
}

ReadResult read_text_file(const std::string& path) {
  ReadResult result;
  file_io::FileBytes file = file_io::read_whole_file(path);
  if (file.error) {
    result.error = file_io::read_failure(path, *file.error);
    return result;
  }
  DecodeResult decoded = decode_cp932(file.bytes);
  file.bytes = std::string();  // the raw bytes are not needed beside the text
  result.bad_bytes = decoded.bad_bytes;
  result.first_bad_line = decoded.first_bad_line;
  result.reader.emplace(std::move(decoded.text));
  return result;
}

std::optional<std::string> write_text_file(const std::string& path, std::string_view utf8_text,
                                           file_io::Existing existing) {
  const std::string bytes = encode_cp932(utf8_text).bytes;
  if (const auto error = file_io::write_whole_file(path, bytes, existing))
    return file_io::write_failure(path, *error);
  return std::nullopt;
}

bool file_exists(const std::string& path) { return file_io::exists(path); }

std::string write_failure_message(const std::string& path, int err) {
  return file_io::write_failure(path, file_io::error_from_errno(err));
}

std::string write_failure_message(const std::string& path, const std::string& reason) {
  return file_io::write_failure(path, reason);
}

std::string describe_errno(int err) {
  return file_io::describe(file_io::error_from_errno(err), file_io::Access::kWrite);
}

std::string folder_of(const std::string& path) { return file_io::folder_of(path); }

std::string file_name_of(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string output_file_preset(const std::string& survey_path, std::string_view output,
                               std::string_view suffix) {
  const auto slash = survey_path.find_last_of("/\\");
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  std::string name = survey_path.substr(name_at);
  // The survey's name without its kind (".SIM"); a name that is nothing but a dot keeps it.
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
    name.resize(dot);
  std::string preset = survey_path.substr(0, name_at) + name;
  if (!name.empty() && !output.empty()) preset += '_';
  preset += output;
  if (!suffix.empty()) preset += '.' + std::string(suffix);
  return preset;
}

}  // namespace kelvara
