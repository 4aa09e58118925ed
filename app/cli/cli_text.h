#pragma once
// The text forms of the commands that print tables: columns that line up on a terminal, and
// tab-separated fields for scripts.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace kelvara::cli {

// Columns on a terminal: full-width characters take two, as in every fixed-width text of the
// program (a character that code page 932 writes in one byte takes one).
inline std::size_t columns(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::next(text, i);
    width += (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
  }
  return width;
}

inline std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, columns(text)), ' ');
}

// A field of a tab-separated line: no tab or line end inside.
inline std::string field(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace kelvara::cli
