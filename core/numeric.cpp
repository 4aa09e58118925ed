#include "core/numeric.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/utf8.h"

namespace kelvara {
namespace {

// The whole powers of ten up to 10^22: each is an exact double (and equal to what pow gives).
constexpr int kLargestExactPower = 22;
constexpr std::array<double, kLargestExactPower + 1> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double sign_of(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Exact fixed-point text of |value| with `decimals` digits after the point, rounded half away
// from zero on the value's exact binary expansion.
std::string fixed_magnitude(double magnitude, int decimals) {
  // Thirty guard digits reach below any double's representable detail near a half.
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                 std::chars_format::fixed, decimals + 30);
  std::string full(buf.data(), res.ptr);
  const auto point = full.find('.');
  std::string digits =
      full.substr(0, point) + full.substr(point + 1, static_cast<std::size_t>(decimals));
  const bool up = full[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
  if (up) {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
      if (i == 0) digits.insert(digits.begin(), '1');
    }
  }
  const std::size_t int_len = digits.size() - static_cast<std::size_t>(decimals);
  std::string out = digits.substr(0, int_len);
  if (decimals > 0) {
    out += '.';
    out += digits.substr(int_len);
  }
  return out;
}

// The same text by whole-number arithmetic where that is exact: |value| = m * 2^-k with a
// 53-bit m, so m * 10^decimals is a whole number below 2^80 and its last k bits are the
// fraction that decides the rounding. Magnitudes from 2^-27 to 2^53 keep k below 80; false
// when the magnitude lies outside, or the digits do not fit 64 bits.
bool fixed_magnitude_exact(double magnitude, int decimals, std::string& out) {
  static constexpr std::array<std::uint64_t, 9> kScale = {
      1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);  // in [0.5, 1)
  if (!(magnitude > 0) || exponent < -26 || exponent > 53) return false;
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int k = 53 - exponent;  // 0 to 79
  // m * 10^decimals as two 64-bit halves (the scale is below 2^32): every compiler has them.
  const std::uint64_t scale = kScale[static_cast<std::size_t>(decimals)];
  const std::uint64_t low_part = (mantissa & 0xFFFF'FFFFU) * scale;
  const std::uint64_t high_part = (mantissa >> 32) * scale;
  const std::uint64_t low = low_part + (high_part << 32);
  const std::uint64_t high = (high_part >> 32) + (low < low_part ? 1U : 0U);
  // The whole part, scaled >> k; the bit below it decides the rounding (a half goes up).
  std::uint64_t whole_high = 0, whole = 0;
  bool half = false;
  if (k == 0) {
    whole_high = high;
    whole = low;
  } else if (k < 64) {
    whole_high = high >> k;
    whole = low >> k | high << (64 - k);
    half = (low >> (k - 1) & 1U) != 0;
  } else {
    whole = high >> (k - 64);
    half = (k == 64 ? low >> 63 : high >> (k - 65)) & 1U;
  }
  if (whole_high != 0 || (half && whole == std::numeric_limits<std::uint64_t>::max())) {
    return false;  // the digits do not fit 64 bits
  }
  if (half) ++whole;
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), whole).ptr;
  const auto count = static_cast<std::size_t>(end - digits.data());
  const auto d = static_cast<std::size_t>(decimals);
  out.clear();
  if (count <= d) {  // below 1: a zero before the point, zeros after it
    out += '0';
    if (d > 0) out += '.';
    out.append(d - count, '0');
    out.append(digits.data(), count);
    return true;
  }
  out.append(digits.data(), count - d);
  if (d > 0) {
    out += '.';
    out.append(end - d, d);
  }
  return true;
}

// Thousandths (coordinates and lengths to the millimetre, whole numbers): the double nearest
// to k / 1000 lies nearer to k / 1000 than half a unit of the 15th significant digit when
// |k| < 10^15, so its 15-digit text is that of k / 1000 itself, without trailing zeros.
bool thousandths_text(double number, std::string& out) {
  if (!(std::fabs(number) < 1e12)) return false;
  const auto k = static_cast<std::int64_t>(std::nearbyint(number * 1000));
  if (static_cast<double>(k) / 1000 != number) return false;
  const std::uint64_t magnitude =
      k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
  std::array<char, 24> digits{};
  const auto end =
      std::to_chars(digits.data(), digits.data() + digits.size(), magnitude / 1000).ptr;
  out = number < 0 ? "-" : "";
  out.append(digits.data(), end);
  const std::uint64_t fraction = magnitude % 1000;
  if (fraction != 0) {
    const std::array<char, 3> places = {static_cast<char>('0' + fraction / 100),
                                        static_cast<char>('0' + fraction / 10 % 10),
                                        static_cast<char>('0' + fraction % 10)};
    std::size_t count = places.size();
    while (places[count - 1] == '0') --count;
    out += '.';
    out.append(places.data(), count);
  }
  return true;
}

std::string general_text(double number) {
  if (number == 0 || std::isnan(number)) return std::isnan(number) ? "NaN" : "0";
  if (std::string text; thousandths_text(number, text)) return text;
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(number),
                                 std::chars_format::scientific, 14);
  const std::string sci(buf.data(), res.ptr);  // d.dddddddddddddde±XX
  const auto e_pos = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                  exponent);
  std::string mantissa = sci.substr(0, 1) + sci.substr(2, e_pos - 2);  // 15 digits
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  std::string out = number < 0 ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out += mantissa.substr(0, 1);
    if (mantissa.size() > 1) {
      out += '.';
      out += mantissa.substr(1);
    }
    const int e = exponent < 0 ? -exponent : exponent;
    out += exponent < 0 ? "E-" : "E+";
    if (e < 10) out += '0';
    out += std::to_string(e);
  } else if (exponent >= 0) {
    const auto int_len = static_cast<std::size_t>(exponent) + 1;
    if (mantissa.size() <= int_len) {
      out += mantissa + std::string(int_len - mantissa.size(), '0');
    } else {
      out += mantissa.substr(0, int_len);
      out += '.';
      out += mantissa.substr(int_len);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += mantissa;
  }
  return out;
}

bool ignorable(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Half-width katakana and punctuation U+FF61..U+FF9F and their full-width forms.
constexpr std::array<char32_t, 63> kHalfToFull = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
constexpr char32_t kHalfVoiced = 0xFF9E;
constexpr char32_t kHalfSemiVoiced = 0xFF9F;

// Full-width katakana with a voiced (+1) form: the ka, sa, ta (not the small tsu) and ha rows.
// The ha row also has a semi-voiced (+2) form.
constexpr std::array<char32_t, 20> kVoiceable = {0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,   // ka row
                                                 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,   // sa row
                                                 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,   // ta row
                                                 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB};  // ha row
bool has_voiced(char32_t full) {
  return std::find(kVoiceable.begin(), kVoiceable.end(), full) != kVoiceable.end();
}
bool has_semi_voiced(char32_t full) {
  return full == 0x30CF || full == 0x30D2 || full == 0x30D5 || full == 0x30D8 || full == 0x30DB;
}
constexpr char32_t kKatakanaU = 0x30A6;
constexpr char32_t kKatakanaVu = 0x30F4;

struct NarrowForm {
  char32_t base;
  char32_t mark;  // 0, or the half-width voiced / semi-voiced mark
};

const std::unordered_map<char32_t, NarrowForm>& narrow_table() {
  static const auto table = [] {
    std::unordered_map<char32_t, NarrowForm> t;
    for (std::size_t i = 0; i < kHalfToFull.size(); ++i) {
      const char32_t half = 0xFF61 + static_cast<char32_t>(i);
      const char32_t full = kHalfToFull[i];
      t[full] = NarrowForm{half, 0};
      if (has_voiced(full)) t[full + 1] = NarrowForm{half, kHalfVoiced};
      if (has_semi_voiced(full)) t[full + 2] = NarrowForm{half, kHalfSemiVoiced};
      if (full == kKatakanaU) t[kKatakanaVu] = NarrowForm{half, kHalfVoiced};
    }
    return t;
  }();
  return table;
}

}  // namespace

void round_half_up(double& value, double n) {
  const bool whole = n >= 0 && n <= kLargestExactPower && n == std::floor(n);
  const double scale = whole ? kPowersOfTen[static_cast<std::size_t>(n)] : std::pow(10.0, n);
  const double s = sign_of(value);
  const double m = std::fabs(value) * scale + 0.50000004;
  value = s * std::floor(m) / scale;
}

std::string fmt_fixed(double value, int width, int decimals) {
  std::string t;
  if (decimals >= 0 && decimals <= 8) {
    const double c = decimals <= 6 ? 1e-7 : (decimals == 7 ? 1e-8 : 1e-9);
    const double v = value + c * sign_of(value);
    if (!std::isfinite(v)) {
      t = std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    } else {
      if (!fixed_magnitude_exact(std::fabs(v), decimals, t)) {
        t = fixed_magnitude(std::fabs(v), decimals);
      }
      const bool zero = t.find_first_not_of("0.") == std::string::npos;
      if (v < 0 && !zero) t.insert(t.begin(), '-');
    }
  }
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (t.size() >= w) return t;
  const std::size_t pad = std::min<std::size_t>(w - t.size(), 15);
  return std::string(pad, ' ') + t;
}

namespace {

// The power of ten of the first non-zero digit of a gathered number ("0.05" gives -2,
// "12e3" gives 4), the exponent part included; large exponents are held at a billion.
long long decimal_exponent(std::string_view num) {
  const auto e = num.find('e');
  const std::string_view digits = num.substr(0, e);
  const auto point = digits.find('.');
  const auto first = digits.find_first_of("123456789");
  long long exponent = 0;
  if (first != std::string_view::npos) {
    const auto int_end = point == std::string_view::npos ? digits.size() : point;
    exponent = first < int_end ? static_cast<long long>(int_end - first) - 1
                               : -static_cast<long long>(first - point);
  }
  if (e != std::string_view::npos) {
    std::string_view rest = num.substr(e + 1);
    const bool negative = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
    long long part = 0;
    for (const char c : rest) part = std::min(part * 10 + (c - '0'), 1'000'000'000LL);
    exponent += negative ? -part : part;
  }
  return exponent;
}

// The slow, general reading: the number's characters gathered and converted.
double leading_number_general(std::string_view text) {
  std::string num;
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < text.size() && ignorable(text[i])) ++i;
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) num += text[i++];
  bool digits = false;
  bool point = false;
  for (skip(); i < text.size(); skip()) {
    if (is_digit(text[i])) {
      digits = true;
      num += text[i++];
    } else if (text[i] == '.' && !point) {
      point = true;
      num += text[i++];
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::string exponent = "e";
    ++i;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    bool exp_digits = false;
    for (skip(); i < text.size() && is_digit(text[i]); skip()) {
      exp_digits = true;
      exponent += text[i++];
    }
    if (exp_digits) num += exponent;
  }
  const char* first = num.data() + (num[0] == '+' ? 1 : 0);
  double value = 0;
  const auto res = std::from_chars(first, num.data() + num.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone: a number too large saturates, one too small for a
    // double is zero. Which it is depends on the decimal exponent of its first non-zero digit.
    const double magnitude = decimal_exponent(num) < 0 ? 0.0 : std::numeric_limits<double>::max();
    value = num[0] == '-' ? -magnitude : magnitude;
  }
  return value;
}

}  // namespace

bool begins_with_number(std::string_view text) {
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < text.size() && ignorable(text[i])) ++i;
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  skip();
  if (i < text.size() && text[i] == '.') {
    ++i;
    skip();
  }
  return i < text.size() && is_digit(text[i]);
}

double leading_number(std::string_view text) {
  // Exact fast path for the common short decimals (coordinates, lot numbers): at most 15
  // significant digits and a power of ten up to 10^22 are exact doubles, so one multiplication
  // or division rounds correctly, giving the same value as the general conversion.
  {
    // Plainest of all: a sign, digits and a point, nothing else, as coordinates are written.
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool minus = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t mantissa = 0;
    const char* const digits = p;
    for (; p != end && is_digit(*p); ++p)
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    const char* const point = p;
    std::ptrdiff_t decimals = 0;
    if (p != end && *p == '.') {
      for (++p; p != end && is_digit(*p); ++p)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      decimals = p - point - 1;
    }
    const std::ptrdiff_t count = (point - digits) + decimals;
    if (p == end && count > 0 && count <= 15) {
      const double m = static_cast<double>(mantissa);
      const double value = decimals == 0 ? m : m / kPowersOfTen[static_cast<std::size_t>(decimals)];
      return minus ? -value : value;
    }
  }
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && ignorable(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t mantissa = 0;
  int significant = 0;
  int decimals = 0;
  bool digits = false;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      digits = true;
      if (mantissa != 0 || c != '0') ++significant;
      if (significant > 15) return leading_number_general(text);
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else if (!ignorable(c)) {
      break;
    }
  }
  if (!digits) return 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    return leading_number_general(text);
  }
  if (decimals > kLargestExactPower) return leading_number_general(text);
  const double m = static_cast<double>(mantissa);
  const double value = decimals == 0 ? m : m / kPowersOfTen[static_cast<std::size_t>(decimals)];
  return negative ? -value : value;
}

std::string number_text(double number) {
  std::string text = number < 0 ? "" : " ";
  text += general_text(number);
  return text;
}

std::string plain_number_text(double number) { return general_text(number); }

std::optional<std::int32_t> round_half_even_int(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double f = std::floor(value);
  const double diff = value - f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  if (f < std::numeric_limits<std::int32_t>::min() ||
      f > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(f);
}

std::string to_narrow(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto& table = narrow_table();
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::next(text, i);
    if (c >= 0xFF01 && c <= 0xFF5E) {
      out += static_cast<char>(c - 0xFF01 + 0x21);
    } else if (c == 0x3000) {
      out += ' ';
    } else if (const auto it = table.find(c); it != table.end()) {
      utf8::append(out, it->second.base);
      if (it->second.mark != 0) utf8::append(out, it->second.mark);
    } else {
      utf8::append(out, c);
    }
  }
  return out;
}

std::string to_wide(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::next(text, i);
    if (c >= 0x21 && c <= 0x7E) {
      utf8::append(out, c - 0x21 + 0xFF01);
    } else if (c == 0x20) {
      utf8::append(out, 0x3000);
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      char32_t full = kHalfToFull[c - 0xFF61];
      // A half-width kana followed by its voiced or semi-voiced mark becomes one character.
      std::size_t peek = i;
      const char32_t mark = i < text.size() ? utf8::next(text, peek) : 0;
      if (mark == kHalfVoiced && (has_voiced(full) || full == kKatakanaU)) {
        full = full == kKatakanaU ? kKatakanaVu : full + 1;
        i = peek;
      } else if (mark == kHalfSemiVoiced && has_semi_voiced(full)) {
        full += 2;
        i = peek;
      }
      utf8::append(out, full);
    } else {
      utf8::append(out, c);
    }
  }
  return out;
}

}  // namespace kelvara
