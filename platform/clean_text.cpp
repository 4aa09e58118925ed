/*
 * Walks a UTF-8 text character by character, dropping controls, widening the separator and putting
 * '?' for characters code page 932 lacks. It counts each change in a TextNotes shared by every
 * text of a file, and text_notes_message turns the totals into sentences.
 */
#include "platform/clean_text.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/utf8.h"

namespace kelvara {
namespace {

// C0 controls, DEL and the C1 range; tab and line ends are among them.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string clean_text(std::string_view text, bool cp932, TextNotes& notes, char separator) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::next(text, i);
    if (is_control(c)) {
      ++notes.controls_removed;
      continue;
    }
    if (separator != '\0' && c == static_cast<unsigned char>(separator) && c < 0x5F) {
      // The full-width form of an ASCII sign is U+FEE0 above it (',' U+002C, '，' U+FF0C).
      utf8::append(out, c + 0xFEE0);
      ++notes.separators_changed;
      continue;
    }
    const std::string_view character = text.substr(start, i - start);
    // Each character is encoded alone, so one that cannot be written costs exactly one '?'; ASCII
    // is never tested.
    if (cp932 && c >= 0x80 && encode_cp932(character).unmappable > 0) {
      const std::string named(character);
      // A linear search keeps each character once, in the order first met.
      if (std::find(notes.not_in_cp932.begin(), notes.not_in_cp932.end(), named) ==
          notes.not_in_cp932.end()) {
        notes.not_in_cp932.push_back(named);
      }
      out += '?';
      continue;
    }
    out += character;
  }
  return out;
}

std::string text_notes_message(const TextNotes& notes) {
  std::string text;
  if (!notes.not_in_cp932.empty()) {
    text += "文字コード CP932（Shift_JIS）で表せない文字 ";
    for (const std::string& c : notes.not_in_cp932) text += "「" + c + "」";
    text += " は「?」に置き換えて書き出しました。";
  }
  if (notes.controls_removed > 0) {
    text += "名前などに含まれていた制御文字 " + std::to_string(notes.controls_removed) +
            " 個は除いて書き出しました。";
  }
  if (notes.separators_changed > 0) {
    text += "名前などに含まれていた区切りの「,」" + std::to_string(notes.separators_changed) +
            " 個は全角の「，」にして書き出しました。";
  }
  return text;
}

}  // namespace kelvara
