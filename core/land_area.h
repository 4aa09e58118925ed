#pragma once
// The area of a lot as the registry records it, and the coordinate-method table a drawing of
// the lot shows beside it.
//
// The table works in whole millimetres: the coordinates are taken to the millimetre (as the
// drawing prints them), X(n+1) - X(n-1) is then a whole number of millimetres and each product
// with Y a whole number of square millimetres (a millionth of a square metre). So the double
// area is exact to six decimals with no binary error, and each row, added up by hand, gives the
// printed sum to the last digit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/point.h"

namespace kelvara {

// One corner of a lot: X (north) and Y (east) in metres.
struct CornerXY {
  double x = 0;
  double y = 0;
};

// A row of the coordinate-method table, in millimetres and square millimetres.
struct CoordinateRow {
  std::int64_t x = 0;        // X of the corner
  std::int64_t y = 0;        // Y of the corner
  std::int64_t x_span = 0;   // X of the next corner less X of the one before
  std::int64_t product = 0;  // Y times x_span
};

struct CoordinateMethod {
  std::vector<CoordinateRow> rows;
  // The sum of the products (mm²): twice the area, positive when the corners run
  // counter-clockwise on the map with north up, negative the other way round.
  std::int64_t double_area = 0;
};

// The table for the corners in their order (the boundary closes from the last to the first).
// Nothing when a sum or product would not fit 64 bits (coordinates far beyond any plane
// system's reach) or a coordinate is not finite; fewer than three corners give the rows and a
// double area of 0.
std::optional<CoordinateMethod> coordinate_method(const std::vector<CornerXY>& corners);

// Texts of the table's figures in metres: a length in mm with 3 decimals, an area in mm² with 6.
std::string millimetre_text(std::int64_t mm);
std::string square_millimetre_text(std::int64_t mm2);

// The area (half the double area, magnitude) with 6 decimals, the seventh cut: the 面積 line.
std::string half_area_text(std::int64_t double_area_mm2);

// The length of a side whose ends differ by dx and dy millimetres, to the nearest millimetre.
// Exact in integers: the length is k mm when (2k−1)² ≤ 4·(dx²+dy²) < (2k+1)². A length never
// lies on a half millimetre (4·(dx²+dy²) is even, (2k+1)² odd), so there is no tie to settle,
// and a side a hair under x.xxx5 m is never taken up as a binary figure with a nudge would be.
std::int64_t side_length_mm(std::int64_t dx_mm, std::int64_t dy_mm);

// The length between two corners as every output prints it (drawing, reports, division,
// fit): each coordinate to the millimetre as the coordinates are printed, then the length
// rounded exactly by side_length_mm, in metres with 3 decimals. Empty when a coordinate is not
// finite or lies beyond any plane system.
std::string side_length_text(const geometry::Point& a, const geometry::Point& b);

// A length that is no side between printed corners (a residual, a distance between computed
// places), in metres with 3 decimals: the binary value rounded to the nearest millimetre, a
// half away from zero, with no nudge (fmt_fixed's nudge is for figures read from decimal text).
std::string length_text(double metres);

// The 23 land categories (地目) of the register: 田, 畑, 宅地, 学校用地, 鉄道用地, 塩田, 鉱泉地,
// 池沼, 山林, 牧場, 原野, 墓地, 境内地, 運河用地, 水道用地, 用悪水路, ため池, 堤, 井溝, 保安林,
// 公衆用道路, 公園, 雑種地.
bool is_land_category(std::string_view category);
const std::vector<std::string_view>& land_categories();

// The registered area (地積) for a double area in mm² and the land category: square metres,
// cut (never rounded) to hundredths for 宅地 and 鉱泉地 and for any land of 10 m² or less, to
// whole square metres for the other categories over 10 m². The cut is made on the exact
// figure, so 150.005 m² of 宅地 is 150.00 and 10.0000005 m² of 畑 is over 10 m². An unknown
// category keeps hundredths (nothing is lost while the category is still to be given).
std::string registered_area_text(std::int64_t double_area_mm2, std::string_view category);

// The same from an area in square metres given with at most 6 decimals (as the list shows it):
// the figure is first settled to its 6-decimal text, so a binary value a hair under 150.005
// is read as 150.005.
std::string registered_area_text(double area_m2, std::string_view category);

}  // namespace kelvara
