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

}  // namespace kelvara
