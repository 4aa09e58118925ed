#include "platform/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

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
    std::array<char, 1 << 16> chunk{};
    while (in_left > 0) {
      char* out_ptr = chunk.data();
      std::size_t out_left = chunk.size();
      char* in_ptr = const_cast<char*>(in);
      const std::size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
      in = in_ptr;
      out.append(chunk.data(), chunk.size() - out_left);
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return in_left;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

DecodeResult decode_cp932(std::string_view bytes) {
  thread_local Converter conv("UTF-8", "CP932");
  DecodeResult result;
  result.text.reserve(bytes.size() + bytes.size() / 2);
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    if (conv.convert(in, left, result.text) == 0) break;
    // An invalid byte (or a lead byte cut off by the end of the data): replace it alone.
    if (result.bad_bytes++ == 0) {
      const std::string_view before(bytes.data(), static_cast<std::size_t>(in - bytes.data()));
      std::size_t line = 1;
      for (const char c : before) line += (c == '\n') ? 1 : 0;
      result.first_bad_line = line;
    }
    result.text += "\xEF\xBF\xBD";
    ++in;
    --left;
  }
  return result;
}

EncodeResult encode_cp932(std::string_view utf8) {
  thread_local Converter conv("CP932", "UTF-8");
  EncodeResult result;
  result.bytes.reserve(utf8.size());
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  while (left > 0) {
    if (conv.convert(in, left, result.bytes) == 0) break;
    ++result.unmappable;
    result.bytes += '?';
    const std::size_t skip =
        std::min(left, utf8_sequence_length(static_cast<unsigned char>(*in)));
    in += skip;
    left -= skip;
  }
  return result;
}

}  // namespace kelvara
