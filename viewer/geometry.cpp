#include "viewer/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/ring.h"

namespace kelvara::viewer {

double distance(const MapPoint& a, const MapPoint& b) {
  return geometry::distance(survey_point(a), survey_point(b));
}

std::vector<geometry::Point> survey_ring(std::span<const MapPoint> ring) {
  std::vector<geometry::Point> points;
  points.reserve(ring.size());
  for (const MapPoint& p : ring) points.push_back(survey_point(p));
  return points;
}

double perimeter(std::span<const MapPoint> ring) { return geometry::perimeter(survey_ring(ring)); }

bool inside_ring(std::span<const MapPoint> ring, const MapPoint& p) {
  return geometry::inside_ring(survey_ring(ring), survey_point(p));
}

double distance_to_ring(std::span<const MapPoint> ring, const MapPoint& p) {
  return geometry::distance_to_ring(survey_ring(ring), survey_point(p));
}

double bearing_degrees(const MapPoint& a, const MapPoint& b) {
  // atan2 of the easting difference over the northing difference turns from north towards east.
  double degrees = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / std::acos(-1.0);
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
