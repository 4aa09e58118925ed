#pragma once
// 精度区分: the classes of a cadastral survey (甲一 … 乙三) and the limits each class sets: how
// far a boundary point may lie from where it belongs, and how far a lot's measured area may
// differ from its true one. One table holds both; the registry map's comparison judges points
// by the first, a division judges the areas before and after by the second.
#include <optional>
#include <string_view>

namespace kelvara {

enum class PrecisionClass { kNone, kKou1, kKou2, kKou3, kOtsu1, kOtsu2, kOtsu3 };

// The class named by its text (甲一 … 乙三, full- or half-width); kNone for anything else.
PrecisionClass precision_class_named(std::string_view text);

// The limit of the positional error of a boundary point in metres for the class (0.06 for
// 甲一 … 3.00 for 乙三), or nothing for kNone.
std::optional<double> boundary_point_tolerance(PrecisionClass c);

// The limit of the error of a lot's area in m² for the class, for a lot of `area` m²:
// (a + b × area^(1/4)) × area^(1/2), the two constants by the class; nothing for kNone.
std::optional<double> area_tolerance(PrecisionClass c, double area);

}  // namespace kelvara
