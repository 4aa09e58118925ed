#pragma once
// Conversion between the Japanese Windows code page 932 (the Shift_JIS that SIMA files and
// the office's text files use) and the UTF-8 that the program works in.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvara {

struct DecodeResult {
  std::string text;                // UTF-8
  std::size_t bad_bytes = 0;       // bytes that are not valid CP932, each replaced by U+FFFD
  std::size_t first_bad_line = 0;  // 1-based line of the first such byte (0 when none)
};

// Decodes CP932 bytes. A byte that does not start a valid character becomes U+FFFD and
// decoding goes on with the next byte, so a damaged file still loads everything it can.
DecodeResult decode_cp932(std::string_view bytes);

struct EncodeResult {
  std::string bytes;           // CP932
  std::size_t unmappable = 0;  // characters CP932 cannot hold, each written as '?'
};

EncodeResult encode_cp932(std::string_view utf8);

// Bytes the text takes in CP932: one for ASCII and half-width katakana, two for every other
// character (an upper bound: a character CP932 cannot hold is written as one '?').
std::size_t cp932_length(std::string_view utf8);

// The longest start of the text, whole characters only, that takes at most max_bytes in CP932
// by cp932_length.
std::string_view take_cp932(std::string_view utf8, std::size_t max_bytes);

}  // namespace kelvara
