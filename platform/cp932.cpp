#include "platform/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/utf8.h"

namespace kelvara {
namespace {

// glibc's "CP932" converter is the Windows mapping; "SHIFT_JIS" would turn 0x5C and 0x7E
// into the yen sign and the overline, which no surveyor's file means.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can; returns the number of input bytes left unconverted because
  // the next sequence is invalid or unmappable (0 when everything was converted).
  std::size_t convert(const char*& in, std::size_t& in_left, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (in_left > 0) {
      // Straight into the output: the text of a code page 932 character never takes more
      // bytes than its UTF-8.
      const std::size_t start = out.size();
      out.resize(start + in_left + 16);
      char* out_ptr = out.data() + start;
      std::size_t out_left = out.size() - start;
      char* in_ptr = const_cast<char*>(in);
      const std::size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
      in = in_ptr;
      out.resize(out.size() - out_left);
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return in_left;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

// Decoding table built once from glibc's CP932 converter, so that it gives exactly the Windows
// mapping while decoding a large file many times faster than calling iconv on it.
constexpr char32_t kLeadByte = 0xFFFFFFFE;
constexpr char32_t kInvalid = 0xFFFFFFFF;

struct DecodeTable {
  std::array<char32_t, 256> single{};
  std::vector<char32_t> pair = std::vector<char32_t>(256 * 256, kInvalid);

  DecodeTable() {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot read CP932");
    const auto convert = [&](const unsigned char* in, std::size_t len, char32_t& out) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char* in_ptr = const_cast<char*>(reinterpret_cast<const char*>(in));
      std::size_t in_left = len;
      std::array<unsigned char, 16> buf{};
      char* out_ptr = reinterpret_cast<char*>(buf.data());
      std::size_t out_left = buf.size();
      const std::size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
      if (rc == static_cast<std::size_t>(-1)) return errno;
      if (buf.size() - out_left != 4) return EILSEQ;  // one byte sequence, one character
      out = static_cast<char32_t>(buf[0] | (buf[1] << 8) | (buf[2] << 16) | (buf[3] << 24));
      return 0;
    };
    for (unsigned b = 0; b < 256; ++b) {
      const std::array<unsigned char, 1> one{static_cast<unsigned char>(b)};
      char32_t c = 0;
      const int err = convert(one.data(), 1, c);
      single[b] = err == 0 ? c : (err == EINVAL ? kLeadByte : kInvalid);
      if (single[b] != kLeadByte) continue;
      for (unsigned t = 0; t < 256; ++t) {
        const std::array<unsigned char, 2> two{static_cast<unsigned char>(b),
                                               static_cast<unsigned char>(t)};
        if (convert(two.data(), 2, c) == 0) pair[b * 256 + t] = c;
      }
    }
    iconv_close(cd);
  }
};

const DecodeTable& decode_table() {
  static const DecodeTable table;
  return table;
}

}  // namespace

DecodeResult decode_cp932(std::string_view bytes) {
  const DecodeTable& table = decode_table();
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
    char32_t c = table.single[lead];
    std::size_t used = 1;
    if (c == kLeadByte) {
      c = i + 1 < n ? table.pair[lead * 256u + static_cast<unsigned char>(bytes[i + 1])] : kInvalid;
      used = c == kInvalid ? 1 : 2;
    }
    if (c == kInvalid) {
      // An invalid byte, or a lead byte without a valid second byte: replace the byte alone.
      // Its line is counted only then: every line end before it stood in a run of ASCII, as no
      // character of code page 932 holds the byte of a line end.
      if (result.bad_bytes++ == 0) {
        // A line ends with CR LF, a lone LF or a lone CR, as the reader counts them.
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
  thread_local Converter conv("CP932", "UTF-8");
  EncodeResult result;
  result.bytes.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // ASCII is the same bytes in CP932: runs of it, most of a file, are copied as they are.
    // Only the runs between them go through the converter; no UTF-8 sequence holds an ASCII
    // byte, so a run never cuts a character.
    const auto is_ascii = [&utf8](std::size_t k) {
      return (static_cast<unsigned char>(utf8[k]) & 0x80) == 0;
    };
    std::size_t ascii_end = i;
    while (ascii_end < utf8.size() && is_ascii(ascii_end)) ++ascii_end;
    result.bytes.append(utf8.substr(i, ascii_end - i));
    std::size_t end = ascii_end;
    while (end < utf8.size() && !is_ascii(end)) ++end;
    const char* in = utf8.data() + ascii_end;
    std::size_t left = end - ascii_end;
    while (left > 0) {
      if (conv.convert(in, left, result.bytes) == 0) break;
      ++result.unmappable;
      result.bytes += '?';
      // Pass over the one character that CP932 cannot hold.
      const std::string_view rest(in, left);
      std::size_t skip = 0;
      utf8::next(rest, skip);
      in += skip;
      left -= skip;
    }
    i = end;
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
