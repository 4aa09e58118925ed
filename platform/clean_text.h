#pragma once
// Texts that came from outside (a survey's names, a registry map's 地番 and point names) made
// fit for a field of a file: nothing in them may end the field or the record, and a file in
// code page 932 (SIMA, shapefile tables, drawings) holds only what that code page can. Every
// writer cleans its texts through this one function and tells the user what it changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// What cleaning took out or replaced, over every text of one file.
struct TextNotes {
  std::int32_t controls_removed = 0;    // NUL, tab, line ends, escape ...
  std::int32_t separators_changed = 0;  // the format's field separator, made full-width
  // Characters that code page 932 cannot hold, each once, in the order first met; the text
  // holds '?' in their place.
  std::vector<std::string> not_in_cp932;
};

// The text with every control character taken out (a table or a record would take a line end
// or a tab for the end of a field, a NUL for the end of the text). With cp932, a character that
// code page 932 cannot hold becomes '?'. A separator (the comma of a SIMA record; '\0' for
// none) becomes its full-width form, so that the text stays one field. Each change is noted.
std::string clean_text(std::string_view text, bool cp932, TextNotes& notes, char separator = '\0');

// The changes as sentences for the message after a write ("... 書き出しました。"); empty for
// none.
std::string text_notes_message(const TextNotes& notes);

}  // namespace kelvara
