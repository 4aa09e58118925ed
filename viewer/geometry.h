#pragma once
// Plane geometry in survey axes. A SIMA coordinate pair is (X, Y) with X the northing and Y the
// easting, in metres; every function here keeps that order, so nothing swaps axes by accident.
#include <cstddef>
#include <limits>
#include <span>
#include <string>

namespace kelvara::viewer {

struct MapPoint {
  double x = 0;  // northing
  double y = 0;  // easting
  bool operator==(const MapPoint&) const = default;
};

// An axis-aligned box in survey axes; empty until a point is added.
struct Bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  bool empty() const { return min_x > max_x || min_y > max_y; }
  void add(const MapPoint& p);
  void add(const Bounds& b);
  double height() const { return empty() ? 0 : max_x - min_x; }  // north-south extent
  double width() const { return empty() ? 0 : max_y - min_y; }   // east-west extent
  MapPoint centre() const { return {(min_x + max_x) / 2, (min_y + max_y) / 2}; }
  bool intersects(const Bounds& b) const {
    return !empty() && !b.empty() && min_x <= b.max_x && b.min_x <= max_x && min_y <= b.max_y &&
           b.min_y <= max_y;
  }
  bool contains(const MapPoint& p) const {
    return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y;
  }
  bool operator==(const Bounds&) const = default;
};

double distance(const MapPoint& a, const MapPoint& b);

// Length of the closed boundary: every edge, and the one from the last point back to the first.
double perimeter(std::span<const MapPoint> ring);

// Whether p lies inside the closed ring (even-odd rule, so an edge walked out and back, as a
// boundary that reaches a hole does, cancels itself).
bool inside_ring(std::span<const MapPoint> ring, const MapPoint& p);

// Distance from p to the nearest edge of the closed ring.
double distance_to_ring(std::span<const MapPoint> ring, const MapPoint& p);

// A point well inside the ring for its label: the pole of inaccessibility, the inner point
// farthest from the boundary, found to within `precision` metres by dividing the bounding box
// into square cells and refining only the cells that can still hold a better point. Unlike
// the centroid it lies inside an L- or U-shaped lot. A ring without area gives the middle of
// its bounding box. The work is bounded, so even a crossed boundary of many points is quick.
MapPoint label_point(std::span<const MapPoint> ring, double precision);

// Direction angle from a to b as surveyors give it: from north (+X) clockwise, 0 to 360 degrees.
double bearing_degrees(const MapPoint& a, const MapPoint& b);

// A direction in degrees as degrees, minutes and whole seconds: "123°04′05″" (seconds rounded
// half up; what rounds to a full turn is 0°00′00″).
std::string degrees_minutes_seconds(double degrees);

}  // namespace kelvara::viewer
