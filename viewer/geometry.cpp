#include "viewer/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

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

void share_out(std::size_t count, const std::function<void(std::size_t, std::size_t)>& place) {
  constexpr std::size_t kPerThread = 2000;  // fewer items are not worth a thread
  const std::size_t threads =
      std::clamp<std::size_t>(std::min<std::size_t>(std::thread::hardware_concurrency(), 8), 1,
                              std::max<std::size_t>(count / kPerThread, 1));
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(place, t, threads);
  place(0, threads);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace kelvara::viewer
