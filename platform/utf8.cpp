/*
 * Walks UTF-8 by lead byte. offset_of steps over n sequences, each sized by its lead byte and cut
 * short at the first non-continuation byte, so length, take and drop share one counting rule. next
 * decodes a single code point and gives U+FFFD for broken input; append encodes one.
 */
#include "platform/utf8.h"

namespace kelvara::utf8 {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A byte that cannot lead a sequence (a stray continuation, or 0xF8 and above) counts as a
// one-byte character.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Byte offset of character n, or the text's size when it has fewer characters.
std::size_t offset_of(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  while (n > 0 && i < text.size()) {
    std::size_t len = sequence_length(static_cast<unsigned char>(text[i]));
    std::size_t j = 1;
    // A truncated sequence advances only over the continuation bytes present, so the next lead
    // byte starts a character of its own.
    while (j < len && i + j < text.size() &&
           is_continuation(static_cast<unsigned char>(text[i + j]))) {
      ++j;
    }
    i += j;
    --n;
  }
  return i;
}

}  // namespace

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  // Counts one character for each offset_of step: "aé" (3 bytes) gives 2.
  for (std::size_t i = 0; i < text.size(); ++count) i += offset_of(text.substr(i), 1);
  return count;
}

std::string_view take(std::string_view text, std::size_t n) {
  return text.substr(0, offset_of(text, n));
}

std::string_view drop(std::string_view text, std::size_t n) {
  return text.substr(offset_of(text, n));
}

std::string take_padded(std::string_view text, std::size_t n) {
  std::string out(take(text, n));
  const std::size_t have = length(out);
  // Padding counts characters, not bytes: "道" with n 3 gives "道" and two blanks.
  if (have < n) out.append(n - have, ' ');
  return out;
}

char32_t next(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t len = sequence_length(lead);
  if (len == 1) {
    ++i;
    return lead < 0x80 ? char32_t{lead} : char32_t{0xFFFD};
  }
  // Here a broken sequence skips only its lead byte, so the bytes after it are decoded again on
  // the next call.
  if (i + len > text.size()) {
    ++i;
    return 0xFFFD;
  }
  // 0x7F >> len keeps the lead byte's payload bits: 0x0F when len is 3.
  char32_t c = lead & (0x7F >> len);
  for (std::size_t j = 1; j < len; ++j) {
    const auto b = static_cast<unsigned char>(text[i + j]);
    if (!is_continuation(b)) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3Fu);
  }
  i += len;
  return c;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string single_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF becomes a single blank, because the CR is skipped and the LF replaced.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return out;
}

}  // namespace kelvara::utf8
