/*
 * Computes a boundary ring's signed area, sense, perimeter, point containment and distance to its
 * edges, and builds the ring from a boundary walk with repeats in a row left out. build_ring
 * records each kept point's index in the walk and stores twice_signed_area in the ring, so
 * orientation() and area() read that stored figure. Every loop treats the span as closed, pairing
 * each point with the one before it and the first with the last.
 */
#include "geometry/ring.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara::geometry {

double twice_signed_area(std::span<const Point> ring) {
  if (ring.size() < 3) return 0;
  const Point origin = ring[0];
  double sum = 0;
  // j starts at the last index, so the first pass takes the closing edge from the last point back
  // to the first.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    // The trapezoid under edge j -> i: east sum times north difference.
    sum += ((ring[j].east - origin.east) + (ring[i].east - origin.east)) *
           (ring[i].north - ring[j].north);
  }
  // For (north, east) points (0,0), (0,1), (1,1), (1,0), only edge 1 -> 2 adds anything,
  // (1+1)*(1-0) = 2, so twice the area is 2 and the sign is positive: counter-clockwise.
  return sum;
}

Orientation orientation_of(double twice_area) {
  return twice_area > 0   ? Orientation::kCounterClockwise
         : twice_area < 0 ? Orientation::kClockwise
                          : Orientation::kNone;
}

std::vector<Point> Ring::closed() const {
  std::vector<Point> out = points;
  if (!out.empty()) out.push_back(out.front());
  return out;
}

Ring build_ring(std::span<const Point> walk) {
  Ring ring;
  ring.points.reserve(walk.size());
  ring.taken.reserve(walk.size());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (!ring.points.empty() && ring.points.back() == walk[i]) continue;
    ring.points.push_back(walk[i]);
    ring.taken.push_back(i);
  }
  // The size check keeps at least one point, so a walk that stays at one place leaves a single
  // point and no area.
  while (ring.points.size() > 1 && ring.points.back() == ring.points.front()) {
    ring.points.pop_back();
    ring.taken.pop_back();
  }
  ring.twice_area = twice_signed_area(ring.points);
  return ring;
}

double perimeter(std::span<const Point> ring) {
  if (ring.size() < 2) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i)
    sum += distance(ring[i], ring[(i + 1) % ring.size()]);
  return sum;
}

bool inside_ring(std::span<const Point> ring, const Point& p) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point& a = ring[i];
    const Point& b = ring[j];
    // The first test makes the two east values differ, so the division on the next line never
    // divides by zero.
    if ((a.east > p.east) != (b.east > p.east) &&
        p.north < (b.north - a.north) * (p.east - a.east) / (b.east - a.east) + a.north) {
      inside = !inside;
    }
  }
  return inside;
}

namespace {

double segment_distance_squared(const Point& p, const Point& a, const Point& b) {
  double n = a.north;
  double e = a.east;
  const double dn = b.north - n;
  const double de = b.east - e;
  // An edge whose two ends coincide gives the distance to that single point.
  if (dn != 0 || de != 0) {
    const double t = ((p.north - n) * dn + (p.east - e) * de) / (dn * dn + de * de);
    if (t > 1) {
      n = b.north;
      e = b.east;
    } else if (t > 0) {
      n += dn * t;
      e += de * t;
    }
  }
  return (p.north - n) * (p.north - n) + (p.east - e) * (p.east - e);
}

}  // namespace

double distance_to_ring(std::span<const Point> ring, const Point& p) {
  if (ring.empty()) return std::numeric_limits<double>::infinity();
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    best = std::min(best, segment_distance_squared(p, ring[i], ring[j]));
  }
  return std::sqrt(best);
}

}  // namespace kelvara::geometry
