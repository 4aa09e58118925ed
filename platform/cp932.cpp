#include "platform/cp932.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/utf8.h"

namespace kelvara {
namespace {

// The Windows mapping of code page 932 is compiled in (platform/cp932_mapping.inc, generated
// by scripts/gen-cp932-tables.py): it reads 0x5C and 0x7E as the backslash and the tilde,
// which is what every surveyor's file means, and it needs no converter from the system.
struct CodePair {
  std::uint16_t from;
  std::uint16_t to;
};
constexpr char32_t kLead = 0xFFFFFFFE;
constexpr char32_t kBad = 0xFFFFFFFF;
#include "platform/cp932_mapping.inc"

// Two-byte characters by lead byte: each lead byte has a row of 256 trail bytes holding the
// character read (0 where the pair is invalid).
struct DecodeTable {
  std::array<std::uint8_t, 256> row_of{};  // row + 1, 0 for a byte that leads nothing
  std::array<std::array<char16_t, 256>, 64> rows{};
};

constexpr DecodeTable make_decode_table() {
  DecodeTable table;
  std::uint8_t rows = 0;
  for (unsigned b = 0; b < 256; ++b) {
    if (kSingleByte[b] == kLead) table.row_of[b] = ++rows;
  }
  for (const CodePair& pair : kTwoByte) {
    table.rows[table.row_of[pair.from >> 8] - 1u][pair.from & 0xFFu] =
        static_cast<char16_t>(pair.to);
  }
  return table;
}

// The code written for each character of the Basic Multilingual Plane (0: none); the inverse
// of reading, except where the written-as list chooses. Codes below 0x100 are one byte.
constexpr std::array<std::uint16_t, 0x10000> make_encode_table() {
  std::array<std::uint16_t, 0x10000> table{};
  for (unsigned b = 0x80; b < 256; ++b) {
    const char32_t c = kSingleByte[b];
    if (c < table.size()) table[c] = static_cast<std::uint16_t>(b);  // not a lead byte
  }
  for (const CodePair& pair : kTwoByte) table[pair.to] = pair.from;
  for (const CodePair& pair : kWrittenAs) table[pair.from] = pair.to;
  return table;
}

constexpr DecodeTable kDecode = make_decode_table();
constexpr std::array<std::uint16_t, 0x10000> kEncode = make_encode_table();

// The code point of a well-formed UTF-8 sequence of `length` bytes; anything utf8::next reads
// leniently (an overlong form, a surrogate, a value past U+10FFFF) has no character.
bool well_formed(char32_t c, std::size_t length) {
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c == 0xFFFD && length == 1) return false;  // a byte that starts no sequence
  if (length >= std::size(kShortest)) return false;
  if (length > 1 && c < kShortest[length]) return false;
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Unicode tag characters (U+E0000 to U+E007F) mark a language and carry no text of their own;
// they are left out of the written file rather than counted as unwritable.
bool is_tag(char32_t c) { return c >= 0xE0000 && c <= 0xE007F; }

}  // namespace

DecodeResult decode_cp932(std::string_view bytes) {
  DecodeResult result;
  std::string& out = result.text;
  out.reserve(bytes.size() + bytes.size() / 4);
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, most of a SIMA file, are copied as they are; the run is found eight
    // bytes at a time.
    std::size_t j = i;
    for (std::uint64_t word = 0; j + sizeof word <= n; j += sizeof word) {
      std::memcpy(&word, bytes.data() + j, sizeof word);
      if ((word & 0x8080808080808080u) != 0) break;
    }
    while (j < n && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
    if (j > i) {
      out.append(bytes.substr(i, j - i));
      i = j;
      if (i >= n) break;
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    char32_t c = kSingleByte[lead];
    std::size_t used = 1;
    if (c == kLead) {
      c = kBad;
      if (i + 1 < n) {
        const char16_t two =
            kDecode.rows[kDecode.row_of[lead] - 1u][static_cast<unsigned char>(bytes[i + 1])];
        if (two != 0) {
          c = two;
          used = 2;
        }
      }
    }
    if (c == kBad) {
      // An invalid byte, or a lead byte without a valid second byte: replace the byte alone.
      // Its line is counted only then: every line end before it stood in a run of ASCII, as no
      // character of code page 932 holds the byte of a line end. A line ends with CR LF, a lone
      // LF or a lone CR, as the reader counts them.
      if (result.bad_bytes++ == 0) {
        std::size_t line = 1;
        for (std::size_t k = 0; k < i; ++k) {
          const bool lone_cr = bytes[k] == '\r' && (k + 1 == n || bytes[k + 1] != '\n');
          line += bytes[k] == '\n' || lone_cr ? 1u : 0u;
        }
        result.first_bad_line = line;
      }
      c = 0xFFFD;
    }
    utf8::append(out, c);
    i += used;
  }
  return result;
}

EncodeResult encode_cp932(std::string_view utf8) {
  EncodeResult result;
  std::string& out = result.bytes;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    const std::size_t start = i;
    const char32_t c = utf8::next(utf8, i);
    const std::uint16_t code = well_formed(c, i - start) && c <= 0xFFFF ? kEncode[c] : 0;
    if (code >= 0x100) {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFFu);
    } else if (code != 0) {
      out += static_cast<char>(code);
    } else if (!(well_formed(c, i - start) && is_tag(c))) {
      // A character code page 932 cannot hold, or bytes that are no UTF-8, become '?'.
      ++result.unmappable;
      out += '?';
    }
  }
  return result;
}

namespace {

std::size_t cp932_width(char32_t c) { return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2; }

}  // namespace

std::size_t cp932_length(std::string_view utf8) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < utf8.size();) bytes += cp932_width(utf8::next(utf8, i));
  return bytes;
}

std::string_view take_cp932(std::string_view utf8, std::size_t max_bytes) {
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t next = i;
    bytes += cp932_width(utf8::next(utf8, next));
    if (bytes > max_bytes) break;
    i = next;
  }
  return utf8.substr(0, i);
}

}  // namespace kelvara
