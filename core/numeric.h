#pragma once
// The few routines through which every figure passes. Their constants are part of the
// results: the areas on a filed sheet must come out to the last digit as the rules give them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara {

// Rounds value to n decimals by magnitude, halves away from zero. The scaled magnitude gets
// 0.50000004 rather than 0.5 before it is cut, so a scaled fraction of 0.49999996 or more
// already rounds up: this absorbs the binary error of coordinates read from decimal text.
void round_half_up(double& value, double n);

// The value in fixed-point notation with the given decimals, right-aligned in width
// characters (never more than 15 blanks before it). A text longer than width comes out whole.
// Decimals outside 0 to 8 give blanks only. Before formatting, a nudge of 1e-7 (1e-8 for 7
// decimals, 1e-9 for 8) towards the value's sign settles values that sit a binary hair below
// a half; the last digit is then rounded half away from zero. No minus sign on a zero.
std::string fmt_fixed(double value, int width, int decimals);

// The number that the text begins with: blanks, tabs and line feeds are ignored wherever they
// stand; then an optional sign, digits with at most one period, an optional exponent (E or D,
// either case). Reading stops at the first character that cannot continue; no number gives 0.
double leading_number(std::string_view text);
// Whether the text begins with a number as leading_number reads it (blanks, a sign, then a
// digit or a period and a digit); "abc" and an empty text do not.
bool begins_with_number(std::string_view text);

// General decimal text of up to 15 significant digits: no trailing zeros, no point for a whole
// number. number_text puts a blank before a positive number or zero; plain_number_text does not.
std::string number_text(double number);
std::string plain_number_text(double number);

// Nearest whole number, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4);
// nothing when the value is not finite or does not fit a 32-bit signed integer.
std::optional<std::int32_t> round_half_even_int(double value);

// Full-width / half-width conversion of Japanese text (code page 932 forms): ASCII, the blank,
// half-width katakana with their voiced marks, and the Japanese punctuation that has
// half-width forms. Kanji and hiragana are left alone.
std::string to_narrow(std::string_view text);
std::string to_wide(std::string_view text);

}  // namespace kelvara
