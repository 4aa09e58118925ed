#include "core/land_area.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/numeric.h"
#include "geometry/point.h"

namespace kelvara {
namespace {

// A coordinate to whole millimetres as the sheet prints it (fmt_fixed settles a binary hair
// below a half), nothing when it is not finite or lies beyond any plane system.
std::optional<std::int64_t> to_millimetres(double metres) {
  if (!geometry::usable_coordinate(metres)) return std::nullopt;
  const std::string text = fmt_fixed(metres * 1000.0, 0, 0);
  return std::strtoll(text.c_str(), nullptr, 10);
}

// A whole number of 10^-decimals units as decimal text ("-12.345" for -12345 and 3).
std::string scaled_text(std::int64_t value, int decimals) {
  const bool negative = value < 0;
  // The magnitude as unsigned, so that the smallest value has one too.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (decimals > 0) {
    const auto places = static_cast<std::size_t>(decimals);
    if (digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
    const std::size_t whole = digits.size() - places;
    std::string text(digits, 0, whole);
    text += '.';
    text.append(digits, whole);
    digits = std::move(text);
  }
  return negative ? "-" + digits : digits;
}

std::uint64_t magnitude_of(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Squares of sides up to twice the widest plane system, in mm², pass 64 bits.
__extension__ typedef unsigned __int128 Wide;

}  // namespace

std::optional<CoordinateMethod> coordinate_method(const std::vector<CornerXY>& corners) {
  CoordinateMethod table;
  const std::size_t n = corners.size();
  std::vector<std::int64_t> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = to_millimetres(corners[i].x);
    const auto y = to_millimetres(corners[i].y);
    if (!x || !y) return std::nullopt;
    xs[i] = *x;
    ys[i] = *y;
  }
  for (std::size_t i = 0; i < n; ++i) {
    CoordinateRow row{xs[i], ys[i], 0, 0};
    if (n >= 3) {
      row.x_span = xs[(i + 1) % n] - xs[(i + n - 1) % n];
      if (__builtin_mul_overflow(row.y, row.x_span, &row.product) ||
          __builtin_add_overflow(table.double_area, row.product, &table.double_area)) {
        return std::nullopt;
      }
    }
    table.rows.push_back(row);
  }
  return table;
}

std::string millimetre_text(std::int64_t mm) { return scaled_text(mm, 3); }

std::string square_millimetre_text(std::int64_t mm2) { return scaled_text(mm2, 6); }

std::string half_area_text(std::int64_t double_area_mm2) {
  // Half of a whole number of mm² is whole or ends in a half: the half is cut.
  return scaled_text(static_cast<std::int64_t>(magnitude_of(double_area_mm2) / 2), 6);
}

std::int64_t side_length_mm(std::int64_t dx_mm, std::int64_t dy_mm) {
  const Wide dx = magnitude_of(dx_mm), dy = magnitude_of(dy_mm);
  const Wide four_squares = 4 * (dx * dx + dy * dy);
  // A first guess from the binary root, then settled exactly: k is the length when
  // (2k−1)² ≤ 4·(dx²+dy²) < (2k+1)².
  const auto root = std::sqrt(static_cast<long double>(dx * dx + dy * dy));
  auto k = static_cast<std::int64_t>(std::llround(root));
  const auto odd_square = [](std::int64_t n) {
    const Wide odd = static_cast<Wide>(2 * n + 1);
    return odd * odd;
  };
  while (odd_square(k) <= four_squares) ++k;
  while (k > 0 && odd_square(k - 1) > four_squares) --k;
  return k;
}

std::string side_length_text(const geometry::Point& a, const geometry::Point& b) {
  const auto an = to_millimetres(a.north), ae = to_millimetres(a.east);
  const auto bn = to_millimetres(b.north), be = to_millimetres(b.east);
  if (!an || !ae || !bn || !be) return {};
  return millimetre_text(side_length_mm(*bn - *an, *be - *ae));
}

std::string length_text(double metres) {
  if (!std::isfinite(metres)) return {};
  // The binary value's decimal digits, exact to far below a millimetre for any length a
  // survey holds; then rounded by hand at the third decimal, a half away from zero.
  std::array<char, 512> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(),
                                          std::fabs(metres), std::chars_format::fixed, 80);
  if (error != std::errc{}) return {};
  const std::string text(digits.data(), end);
  const auto point = text.find('.');
  std::string kept = text.substr(0, point) + text.substr(point + 1, 3);
  if (text[point + 4] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[i - 1];
    }
  }
  std::string out = kept.substr(0, kept.size() - 3) + "." + kept.substr(kept.size() - 3);
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return metres < 0 && !zero ? "-" + out : out;
}

const std::vector<std::string_view>& land_categories() {
  static const std::vector<std::string_view> categories = {
      "田",     "畑",   "宅地", "学校用地", "鉄道用地",   "塩田",     "鉱泉地",   "池沼",
      "山林",   "牧場", "原野", "墓地",     "境内地",     "運河用地", "水道用地", "用悪水路",
      "ため池", "堤",   "井溝", "保安林",   "公衆用道路", "公園",     "雑種地"};
  return categories;
}

bool is_land_category(std::string_view category) {
  for (const auto c : land_categories()) {
    if (c == category) return true;
  }
  return false;
}

std::string registered_area_text(std::int64_t double_area_mm2, std::string_view category) {
  // Work in halves of a mm² so that the cut is made on the exact area.
  const std::uint64_t twice = magnitude_of(double_area_mm2);  // area in units of 0.5e-6 m²
  constexpr std::uint64_t kTenSquareMetres = 20'000'000;      // 10 m² in those units
  const bool hundredths = category == "宅地" || category == "鉱泉地" ||
                          !is_land_category(category) || twice <= kTenSquareMetres;
  if (hundredths) {
    // 0.01 m² is 20,000 half-mm² units.
    return scaled_text(static_cast<std::int64_t>(twice / 20'000), 2);
  }
  return scaled_text(static_cast<std::int64_t>(twice / 2'000'000), 0);
}

std::string registered_area_text(double area_m2, std::string_view category) {
  if (!std::isfinite(area_m2) || std::fabs(area_m2) > 1.0e12) return {};
  // The 6-decimal text settles the binary value; its digits are the area in mm².
  std::string text = fmt_fixed(std::fabs(area_m2), 0, 6);
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  const std::int64_t mm2 = std::strtoll(text.c_str(), nullptr, 10);
  return registered_area_text(mm2 * 2, category);
}

}  // namespace kelvara
