#include "viewer/geometry.h"

#include <cmath>
#include <cstdio>

namespace kelvara::viewer {

double bearing_degrees(const geometry::Point& a, const geometry::Point& b) {
  // atan2 of the easting difference over the northing difference turns from north towards east.
  double degrees = std::atan2(b.east - a.east, b.north - a.north) * 180.0 / std::acos(-1.0);
  if (degrees < 0) degrees += 360;
  if (degrees >= 360) degrees -= 360;
  return degrees;
}

std::string degrees_minutes_seconds(double degrees) {
  if (!std::isfinite(degrees)) return "-";
  const bool negative = degrees < 0;
  auto seconds = static_cast<long long>(std::floor(std::fabs(degrees) * 3600 + 0.5));
  if (seconds == 360LL * 3600) seconds = 0;  // a direction a hair short of north is north
  const long long d = seconds / 3600;
  seconds %= 3600;
  char text[64];
  std::snprintf(text, sizeof text, "%s%lld°%02lld′%02lld″", negative ? "-" : "", d, seconds / 60,
                seconds % 60);
  return text;
}

}  // namespace kelvara::viewer
