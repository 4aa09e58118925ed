/*
 * Tests the numeric helpers: half-up rounding, fixed-width formatting, %.15g-style text, reading
 * the leading number of a text, half-even integer rounding, and narrow/wide character conversion.
 * fmt_fixed is checked twice: once against hand-picked cases, and once against fixed_by_expansion,
 * which rounds the exact decimal expansion by its digits. The random tests use fixed seeds, so a
 * failure repeats on every run.
 */
#include "core/numeric.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// round_half_up rounds in place. 1.23449999997 still goes up to 1.235 but 1.2344999 does not, so
// the value is lifted by far less than a thousandth before rounding.
TEST(RoundHalfUp, RoundsByMagnitudeWithItsConstant) {
  struct Case {
    double value;
    double n;
    double expected;
  };
  const Case cases[] = {
      {2.0005, 3, 2.001},    {-2.0005, 3, -2.001},      {0, 3, 0},
      {1.0004999, 3, 1.0},   {1.23449999997, 3, 1.235}, {-1.23449999997, 3, -1.235},
      {1.2344999, 3, 1.234}, {-100.0, 7, -100.0},       {0.0000005, 6, 0.000001},
  };
  for (const Case& c : cases) {
    double v = c.value;
    round_half_up(v, c.n);
    EXPECT_DOUBLE_EQ(v, c.expected) << c.value << " to " << c.n;
  }
}

TEST(FmtFixed, RightAlignsRoundsAndNeverDropsDigits) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* expected;
  };
  // Decimals of 9 give only blanks, at most 15 of them. A value that rounds to zero shows no
  // minus. A number longer than the width is never cut.
  const Case cases[] = {
      {3, 6, 0, "     3"},
      {1.5, 6, 0, "     2"},
      {-1.5, 6, 0, "    -2"},
      {2.5, 6, 0, "     3"},
      {12.3456789, 15, 7, "     12.3456789"},
      {10000000, 15, 7, "10000000.0000000"},  // longer than the width: whole
      {1234567, 6, 0, "1234567"},
      {0, 20, 7, "           0.0000000"},
      {1, 20, 9, "               "},  // unknown decimals: blanks, at most 15
      {1, 4, 9, "    "},
      {-0.00000001, 15, 7, "      0.0000000"},  // a negative zero shows no minus
      {-0.4, 6, 0, "     0"},
      {1234.5, 14, 3, "      1234.500"},
      {-567.891, 14, 3, "      -567.891"},
      {0.125, 6, 2, "  0.13"},
      {100, 15, 7, "    100.0000000"},
      {99.99999995, 15, 7, "    100.0000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmt_fixed(c.value, c.width, c.decimals), c.expected)
        << c.value << " w" << c.width << " d" << c.decimals;
  }
}

// fmt_fixed's digits by the long way: the exact decimal expansion of the nudged value (a
// double's expansion ends within 1,100 digits), rounded half away from zero by its digits.
std::string fixed_by_expansion(double value, int decimals) {
  // The nudge shrinks as decimals grow: 1e-7 up to six decimals, 1e-8 at seven, and 1e-9 beyond.
  // It is added away from zero, and zero itself is left alone.
  const double c = decimals <= 6 ? 1e-7 : (decimals == 7 ? 1e-8 : 1e-9);
  const double v = value + (value > 0 ? c : (value < 0 ? -c : 0.0));
  // to_chars writes |v| with 1,100 fixed decimals into the 1,200-byte buffer, and the string is
  // then cut to the length actually written.
  std::string exact(1200, '\0');
  exact.resize(static_cast<std::size_t>(std::to_chars(exact.data(), exact.data() + exact.size(),
                                                      std::fabs(v), std::chars_format::fixed, 1100)
                                            .ptr -
                                        exact.data()));
  const auto point = exact.find('.');
  // The whole part and the first `decimals` fractional digits, joined without the point.
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, std::size_t(decimals));
  // A next digit of 5 or more rounds the magnitude up. For example, 0.125 at two decimals is
  // nudged to 0.1250001, which gives digits "012" with a '5' next, so the result is "013", printed
  // as "0.13".
  if (exact[point + 1 + std::size_t(decimals)] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  const std::size_t whole = digits.size() - std::size_t(decimals);
  std::string text = digits.substr(0, whole);
  if (decimals > 0) text += "." + digits.substr(whole);
  // The minus is shown only when some digit is not zero, so -0.00000001 at seven decimals prints
  // as 0.0000000.
  if (v < 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
  return text;
}

TEST(FmtFixed, DigitsAreThoseOfTheExactExpansion) {
  // Coordinates and areas to the millimetre and below, exact halves of every size, and values
  // from the smallest to beyond 64-bit digits.
  std::mt19937_64 rng(1323);
  std::uniform_real_distribution<double> exponent(-40, 40);
  std::uniform_int_distribution<int> decimals(0, 8);
  std::uniform_int_distribution<std::int64_t> mm(-60'000'000, 60'000'000);
  for (int i = 0; i < 200'000; ++i) {
    const int d = decimals(rng);
    double v = 0;
    // The loop cycles through four kinds of value: powers of ten of either sign, millimetre
    // coordinates, near-halves in the last place, and exact binary fractions.
    switch (i % 4) {
      case 0:
        v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);
        break;
      case 1:
        v = static_cast<double>(mm(rng)) / 1000;
        break;
      case 2:  // a half in the last place, as near as a double gets to one
        // Adding 0.5 before dividing by 10^d puts a 5 just after the d-th decimal, which is the
        // hardest case for rounding.
        v = (static_cast<double>(mm(rng)) + 0.5) / std::pow(10.0, d);
        break;
      default:
        // Scaling by a power of two down to 2^-39 gives values whose binary expansion ends, so the
        // rounding rests only on the digits.
        v = std::ldexp(static_cast<double>(mm(rng)), -static_cast<int>(rng() % 40));
        break;
    }
    // A width of 0 means fmt_fixed adds no padding, so its text can be compared directly with the
    // reference.
    ASSERT_EQ(fmt_fixed(v, 0, d), fixed_by_expansion(v, d)) << v << " d" << d;
  }
}

TEST(PlainNumberText, FifteenSignificantDigitsAsPrintfGivesThem) {
  // Between 10^-4 and 10^15 the text is the shortest of %.15g: coordinates to the millimetre,
  // whole numbers and any other value.
  std::mt19937_64 rng(1324);
  std::uniform_int_distribution<std::int64_t> mm(-999'999'999'999'999, 999'999'999'999'999);
  std::uniform_real_distribution<double> exponent(-4, 15);
  for (int i = 0; i < 200'000; ++i) {
    // The second kind divides integers before converting, so it gives whole numbers only.
    const double v = i % 3 == 0   ? static_cast<double>(mm(rng)) / 1000
                     : i % 3 == 1 ? static_cast<double>(mm(rng) / 1000)
                                  : std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);
    // Outside this range plain_number_text writes exponents as "1E+15" and "1E-05", not in
    // printf's form, so those values are skipped here and checked separately below.
    if (std::fabs(v) < 1e-4 || std::fabs(v) >= 1e15) continue;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15g", v);
    ASSERT_EQ(plain_number_text(v), expected) << v;
  }
  EXPECT_EQ(plain_number_text(-48577.002), "-48577.002");
  EXPECT_EQ(plain_number_text(0.5), "0.5");
  EXPECT_EQ(plain_number_text(1e15), "1E+15");
  EXPECT_EQ(plain_number_text(0.00001), "1E-05");
}

TEST(LeadingNumber, PlainDecimalsReadAsTheCorrectlyRoundedNumber) {
  // Signs, leading zeros, points at either end, up to 17 digits: every plain decimal reads as
  // the double nearest to it.
  std::mt19937_64 rng(1325);
  for (int i = 0; i < 100'000; ++i) {
    std::string text = std::vector<std::string>{"", "-", "+"}[rng() % 3];
    const std::size_t digits = 1 + rng() % 17;
    // When point equals digits, no digit has that index, so that text has no point. Otherwise a
    // point is placed before digit `point` half of the time.
    const std::size_t point = rng() % (digits + 1);
    for (std::size_t d = 0; d < digits; ++d) {
      if (d == point && rng() % 2) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    double expected = 0;
    // The leading '+' is skipped because std::from_chars does not accept a plus sign.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    std::from_chars(first, text.data() + text.size(), expected);
    ASSERT_EQ(leading_number(text), expected) << text;
  }
}

TEST(LeadingNumber, ReadsAsTheTextToNumberConversionDoes) {
  struct Case {
    const char* text;
    double expected;
  };
  // From these cases: blanks, tabs and line ends inside digits are skipped; D works as an exponent
  // like E; a second point, a comma or a '+' after the digits ends the number; overflow gives the
  // largest double.
  const Case cases[] = {
      {"123-4", 123},
      {"12 3", 123},
      {"", 0},
      {"abc", 0},
      {"12.5m", 12.5},
      {"1e3", 1000},
      {"1D2", 100},
      {"-.5", -0.5},
      {"1.2.3", 1.2},
      {"  -7", -7},
      {"1e", 1},
      {"1,5", 1},
      {"\t4\n2", 42},
      {"+8", 8},
      {".", 0},
      {"１２３", 0},
      {"12+", 12},
      {"1e999", 1.7976931348623157e308},
      // Too small for a double: zero, never the largest number.
      {"1e-999", 0},
      {"-1e-999", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(leading_number(c.text), c.expected) << c.text;
  const std::string zeros(330, '0');
  // The exponent is applied to all the digits read, not after an underflow. So 1e-331 times 1e300
  // gives 1e-31, and 1e-335 times 1e400 gives 1e65.
  EXPECT_EQ(leading_number("0." + zeros + "1"), 0.0);
  EXPECT_EQ(leading_number("-0." + zeros + "1"), 0.0);
  EXPECT_EQ(leading_number("0." + zeros + "1e300"), 1e-31);
  EXPECT_EQ(leading_number("1" + zeros), 1.7976931348623157e308);
  EXPECT_EQ(leading_number("0.0000" + zeros + "1" + zeros + "e+400"), 1e65);
}

TEST(NumberText, GeneralTextWithAndWithoutTheLeadingBlank) {
  // number_text leaves a blank in the sign place for zero and positive values. plain_number_text
  // leaves no blank.
  EXPECT_EQ(number_text(57), " 57");
  EXPECT_EQ(number_text(220012.5), " 220012.5");
  EXPECT_EQ(number_text(-3), "-3");
  EXPECT_EQ(number_text(0), " 0");
  EXPECT_EQ(plain_number_text(57), "57");
  EXPECT_EQ(plain_number_text(0.5), "0.5");
  EXPECT_EQ(plain_number_text(350.75), "350.75");
  EXPECT_EQ(plain_number_text(0.1 + 0.2), "0.3");
  EXPECT_EQ(plain_number_text(-20.25), "-20.25");
  EXPECT_EQ(plain_number_text(123456.123456789), "123456.123456789");
  EXPECT_EQ(plain_number_text(1e15), "1E+15");
  EXPECT_EQ(plain_number_text(0.0001), "0.0001");
}

TEST(RoundHalfEvenInt, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(round_half_even_int(2.5), 2);
  EXPECT_EQ(round_half_even_int(3.5), 4);
  EXPECT_EQ(round_half_even_int(-2.5), -2);
  EXPECT_EQ(round_half_even_int(7.4999), 7);
  // A value too large for the result type, or a NaN, gives no value instead of a wrapped number.
  EXPECT_FALSE(round_half_even_int(1e12).has_value());
  EXPECT_FALSE(round_half_even_int(std::numeric_limits<double>::quiet_NaN()).has_value());
}

TEST(WidthConversion, NarrowAndWideForms) {
  // Full-width digits, hyphen, ideographic space and katakana become half-width, with a voiced
  // kana split into its base and a mark. Kanji and hiragana stay as they are. to_wide joins the
  // marks back where a voiced form exists.
  EXPECT_EQ(to_narrow("１２３－４"), "123-4");
  EXPECT_EQ(to_narrow("道　１２"), "道 12");
  EXPECT_EQ(to_narrow("ガパヴア。"), "ｶﾞﾊﾟｳﾞｱ｡");
  EXPECT_EQ(to_narrow("漢字ひらがな"), "漢字ひらがな");
  EXPECT_EQ(to_wide("12-1  "), "１２－１　　");
  EXPECT_EQ(to_wide("ｶﾞｷﾊﾟｳﾞ"), "ガキパヴ");
  EXPECT_EQ(to_wide("ｯﾞ"), "ッ゛");  // the small tsu has no voiced form
  EXPECT_EQ(to_wide("地番"), "地番");
  EXPECT_DOUBLE_EQ(leading_number(to_narrow("１２３")), 123);
}

}  // namespace
}  // namespace kelvara
