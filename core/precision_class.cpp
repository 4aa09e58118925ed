#include "core/precision_class.h"

#include <cmath>
#include <string>

#include "core/numeric.h"

namespace kelvara {
namespace {

// The limits of each class: a boundary point's position (metres), and the two constants of the
// area's limit (a + b × F^(1/4)) × F^(1/2) for a lot of F m².
struct ClassLimits {
  PrecisionClass c;
  const char* name;
  double point;
  double area_a;
  double area_b;
};

constexpr ClassLimits kLimits[] = {
    {PrecisionClass::kKou1, "甲一", 0.06, 0.025, 0.003},
    {PrecisionClass::kKou2, "甲二", 0.20, 0.05, 0.01},
    {PrecisionClass::kKou3, "甲三", 0.45, 0.10, 0.02},
    {PrecisionClass::kOtsu1, "乙一", 0.75, 0.10, 0.04},
    {PrecisionClass::kOtsu2, "乙二", 1.50, 0.25, 0.07},
    {PrecisionClass::kOtsu3, "乙三", 3.00, 0.50, 0.14},
};

const ClassLimits* limits_of(PrecisionClass c) {
  for (const ClassLimits& l : kLimits) {
    if (l.c == c) return &l;
  }
  return nullptr;
}

}  // namespace

PrecisionClass precision_class_named(std::string_view text) {
  const std::string t = to_narrow(text);
  for (const ClassLimits& l : kLimits) {
    if (t == l.name) return l.c;
  }
  return PrecisionClass::kNone;
}

std::optional<double> boundary_point_tolerance(PrecisionClass c) {
  const ClassLimits* l = limits_of(c);
  if (l == nullptr) return std::nullopt;
  return l->point;
}

std::optional<double> area_tolerance(PrecisionClass c, double area) {
  const ClassLimits* l = limits_of(c);
  if (l == nullptr || !(area >= 0)) return std::nullopt;
  return (l->area_a + l->area_b * std::sqrt(std::sqrt(area))) * std::sqrt(area);
}

}  // namespace kelvara
