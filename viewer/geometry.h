#pragma once
// Plane geometry of the drawing in survey axes. A SIMA coordinate pair is (X, Y) with X the
// northing and Y the easting, in metres; every function here keeps that order, so nothing swaps
// axes by accident. The rules themselves (rings, the label point, the limit of usable
// coordinates) are the geometry core's; these are the drawing's terms for them.
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "geometry/point.h"

namespace kelvara::viewer {

struct MapPoint {
  double x = 0;  // northing
  double y = 0;  // easting
  bool operator==(const MapPoint&) const = default;
};

inline geometry::Point survey_point(const MapPoint& p) { return geometry::Point{p.x, p.y}; }
inline MapPoint map_point(const geometry::Point& p) { return MapPoint{p.north, p.east}; }
std::vector<geometry::Point> survey_ring(std::span<const MapPoint> ring);

// The drawing's boxes are the geometry's (x is its north, y its east).
using Bounds = geometry::Box;

double distance(const MapPoint& a, const MapPoint& b);

// Length of the closed boundary: every edge, and the one from the last point back to the first.
double perimeter(std::span<const MapPoint> ring);

// Whether p lies inside the closed ring (even-odd rule, so an edge walked out and back, as a
// boundary that reaches a hole does, cancels itself).
bool inside_ring(std::span<const MapPoint> ring, const MapPoint& p);

// Distance from p to the nearest edge of the closed ring.
double distance_to_ring(std::span<const MapPoint> ring, const MapPoint& p);

// Direction angle from a to b as surveyors give it: from north (+X) clockwise, 0 to 360 degrees.
double bearing_degrees(const MapPoint& a, const MapPoint& b);

// A direction in degrees as degrees, minutes and whole seconds: "123°04′05″" (seconds rounded
// half up; what rounds to a full turn is 0°00′00″).
std::string degrees_minutes_seconds(double degrees);

}  // namespace kelvara::viewer
