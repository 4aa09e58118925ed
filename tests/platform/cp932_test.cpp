#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "platform/utf8.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
#define KELVARA_HAVE_ICONV 1
#endif

namespace kelvara {
namespace {

TEST(Cp932, InvalidBytesBecomeReplacementCharacters) {
  const DecodeResult d = decode_cp932(
      "a\r\nb\x81\x20"
      "c\xFF\x82");
  EXPECT_EQ(d.text, "a\r\nb\xEF\xBF\xBD c\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(d.bad_bytes, 3u);
  EXPECT_EQ(d.first_bad_line, 2u);
  // The line of the first bad byte counts every kind of line end, as the reader does.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::string e(end);
    EXPECT_EQ(decode_cp932("a" + e + "b" + e + e + "c\xFF").first_bad_line, 4u) << e.size();
  }
}

TEST(Cp932, WindowsFormsOfSignsAndTheTagCharacters) {
  // The yen sign and the overline are written as the backslash and tilde bytes; NEC and IBM
  // codes for the same character read alike and are written as one of them.
  EXPECT_EQ(encode_cp932("\u00A5\u203E\u2252\u2170").bytes, "\\~\x81\xE0\xFA\x40");
  EXPECT_EQ(decode_cp932("\x87\x90\x81\xE0\xEE\xEF\xFA\x40").text, "\u2252\u2252\u2170\u2170");
  const EncodeResult tagged = encode_cp932("a\U000E0041b\xC0\x80");
  EXPECT_EQ(tagged.bytes, "ab?");  // a tag character is left out; an overlong NUL is no text
  EXPECT_EQ(tagged.unmappable, 1u);
}

#ifdef KELVARA_HAVE_ICONV

// Reference conversions through the C library's converter, the source of the compiled
// tables: a byte or character it refuses is handled as the program does (U+FFFD for one byte
// read, '?' for one character written).
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts from the start of `in`; returns the bytes converted from it.
  std::size_t convert(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char buffer[64];
    while (in_left > 0) {
      char* out_ptr = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
      out.append(buffer, sizeof buffer - out_left);
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    return in.size() - in_left;
  }

 private:
  iconv_t cd_;
};

std::string reference_decode(Iconv& conv, std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    bytes.remove_prefix(conv.convert(bytes, out));
    if (bytes.empty()) break;
    out += "\xEF\xBF\xBD";
    bytes.remove_prefix(1);
  }
  return out;
}

EncodeResult reference_encode(Iconv& conv, std::string_view text) {
  EncodeResult result;
  std::size_t i = 0;
  while (i < text.size()) {
    i += conv.convert(text.substr(i), result.bytes);
    if (i >= text.size()) break;
    ++result.unmappable;
    result.bytes += '?';
    utf8::next(text, i);
  }
  return result;
}

TEST(Cp932, DecodingAgreesWithIconvOnEveryOneAndTwoByteSequence) {
  Iconv conv("UTF-8", "CP932");
  ASSERT_TRUE(conv.ok());
  for (unsigned a = 0; a < 256; ++a) {
    const std::string one{static_cast<char>(a)};
    ASSERT_EQ(decode_cp932(one).text, reference_decode(conv, one)) << a;
    for (unsigned b = 0; b < 256; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(decode_cp932(two).text, reference_decode(conv, two)) << a << " " << b;
    }
  }
}

TEST(Cp932, EncodingAgreesWithIconvOnEveryCodePoint) {
  Iconv conv("CP932", "UTF-8");
  ASSERT_TRUE(conv.ok());
  int written = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text;
    utf8::append(text, c);
    const EncodeResult ours = encode_cp932(text);
    const EncodeResult theirs = reference_encode(conv, text);
    ASSERT_EQ(ours.bytes, theirs.bytes) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(ours.unmappable, theirs.unmappable) << std::hex << static_cast<std::uint32_t>(c);
    written += ours.unmappable == 0 ? 1 : 0;
  }
  EXPECT_GT(written, 9000);
}

// Bytes that are not UTF-8 (overlong forms, surrogates, cut sequences, stray continuation
// bytes) give the same '?' as before, one for each step of the shared UTF-8 reader.
TEST(Cp932, EncodingMalformedUtf8AgreesWithIconv) {
  Iconv conv("CP932", "UTF-8");
  ASSERT_TRUE(conv.ok());
  std::vector<std::string> inputs = {"\xC0\x80",         "\xE0\x82\xA2", "\xF0\x80\x82\xA2",
                                     "\xF0\x8E\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                     "\xF8\x88\x80\x80", "a\xE3\x81",    "a\xE3\x81\x41",
                                     "\x80\xBF",         "\xEF\xBF\xBD", "\xF3\xA0\x81\x81x"};
  // Short random strings over lead, continuation and ASCII bytes.
  std::mt19937 random(15);
  const std::string alphabet =
      "A\x80\x81\x82\x8E\xA2\xBF\xC2\xC0\xE3\xE0\xED\xEF\xF0\xF3\xF4\xF8\xFF";
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    for (auto len = random() % 7 + 1; len > 0; --len) s += alphabet[random() % alphabet.size()];
    inputs.push_back(s);
  }
  for (const std::string& in : inputs) {
    const EncodeResult ours = encode_cp932(in);
    const EncodeResult theirs = reference_encode(conv, in);
    ASSERT_EQ(ours.bytes, theirs.bytes) << ::testing::PrintToString(in);
    ASSERT_EQ(ours.unmappable, theirs.unmappable) << ::testing::PrintToString(in);
  }
}

#endif  // KELVARA_HAVE_ICONV

}  // namespace
}  // namespace kelvara
