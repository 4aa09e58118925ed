#pragma once
// Texts are held as UTF-8. The survey rules count characters, not bytes (a lot name is cut to
// 10 characters, a point name to 12), so these helpers work on code points. Every character of
// code page 932 is one code point.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvara::utf8 {

// Number of code points (a stray continuation byte counts as one).
std::size_t length(std::string_view text);

// The first n characters (all of them when the text is shorter).
std::string_view take(std::string_view text, std::size_t n);

// The text from character n on (0-based; empty when the text is shorter).
std::string_view drop(std::string_view text, std::size_t n);

// The first n characters, filled with half-width blanks up to n.
std::string take_padded(std::string_view text, std::size_t n);

// Decodes the code point at text[i] and advances i past it; invalid bytes give U+FFFD.
char32_t next(std::string_view text, std::size_t& i);

void append(std::string& out, char32_t c);

// The text as one line: each line end in it (CR LF, LF or CR) becomes a blank. For the texts
// that stand in one line of a file or a report, where a line end would start a record or an
// operation of its own.
std::string single_line(std::string_view text);

}  // namespace kelvara::utf8
