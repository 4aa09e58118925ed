#pragma once
// A parcel's boundary as a ring: the walk of its boundary points closed back to the first, with
// points repeated in a row taken out (a file may list a point twice, or end where it began), its
// sense on the map and its area by the coordinate method.
#include <cstddef>
#include <span>
#include <vector>

#include "geometry/point.h"

namespace kelvara::geometry {

// The sense a boundary is walked in, seen on the map with north up and east to the right.
enum class Orientation { kNone, kClockwise, kCounterClockwise };

// Twice the ring's signed area by the coordinate method, positive when the ring runs
// counter-clockwise on the map. Taken relative to the first point, so that coordinates a few
// hundred kilometres from the origin keep their millimetres. This is the geometry's figure; the
// area a sheet files goes through the rounding stages of the parcel list.
double twice_signed_area(std::span<const Point> ring);

Orientation orientation_of(double twice_area);

struct Ring {
  std::vector<Point> points;       // the boundary without repeats in a row, not closed
  std::vector<std::size_t> taken;  // for each of points, its index in the walk it came from
  double twice_area = 0;           // signed, as twice_signed_area

  std::size_t size() const { return points.size(); }
  Orientation orientation() const { return orientation_of(twice_area); }
  double area() const { return (twice_area < 0 ? -twice_area : twice_area) / 2; }
  // Whether it encloses anything: at least three points at distinct places and an area.
  bool has_area() const { return points.size() >= 3 && twice_area != 0; }
  // The points closed as the file formats want a ring: the first repeated at the end.
  std::vector<Point> closed() const;
};

// Builds the ring of a boundary walk: a point at the same place as the one before it is left
// out, and so is a last point at the place of the first (the ring closes by itself).
Ring build_ring(std::span<const Point> walk);

// Length of the closed boundary: every edge, and the one from the last point back to the first.
double perimeter(std::span<const Point> ring);

// Whether p lies inside the closed ring (even-odd rule, so an edge walked out and back, as a
// boundary that reaches a hole does, cancels itself).
bool inside_ring(std::span<const Point> ring, const Point& p);

// Distance from p to the nearest edge of the closed ring; infinite for an empty ring.
double distance_to_ring(std::span<const Point> ring, const Point& p);

}  // namespace kelvara::geometry
