#pragma once
// The plane geometry of cutting a lot: a straight cut across a simple ring, the piece that
// holds a given corner, and where a cut of a family of lines (parallel lines at an offset, or
// lines through one corner) gives that piece a given area.
//
// A piece of a lot cut by the line s(p) = t grows with t. Between two offsets at which the
// line passes a corner, the cut meets the same edges and the piece has the same corners, the
// cut's ends move along their edges in proportion to t, and the piece's area is a quadratic in
// t; at a corner the piece may join another part of the lot and its area jump. The solver
// finds the span that holds the area asked and solves its quadratic, rather than stepping.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/point.h"

namespace kelvara::division {

using geometry::Point;

// Cross product of a and b taken as vectors from o.
inline double cross(const Point& o, const Point& a, const Point& b) {
  return (a.north - o.north) * (b.east - o.east) - (a.east - o.east) * (b.north - o.north);
}

// The lines of one family: s(p) = normal . (p - origin); the cut at offset t is s(p) = t and
// the side below it (s < t) is the side a piece is taken from.
struct LineFamily {
  Point origin;
  double normal_north = 0;  // a unit vector
  double normal_east = 0;
  double offset(const Point& p) const {
    return normal_north * (p.north - origin.north) + normal_east * (p.east - origin.east);
  }
};

// A point of a piece's outline: a corner of the ring cut (its index), or where a cut meets
// the edge from corner `edge` to the next (then corner is -1).
struct Node {
  Point at;
  std::int32_t corner = -1;
  std::int32_t edge = -1;
};

struct Piece {
  std::vector<Node> nodes;  // counter-clockwise as the ring, not closed
  double twice_area = 0;    // signed (positive, as the ring runs counter-clockwise)
};

// A ring cut along the chords of the line s = t that bound the piece holding the seed corner
// (only those: the rest of the lot stays whole on each side of them).
struct Split {
  std::vector<Piece> pieces;
  std::size_t seed_piece = 0;  // the piece below the cut that holds the seed corner
  bool ok = false;             // false: no chord bounds the seed (t outside the lot)
};

// ring: a simple ring, counter-clockwise, no repeats; t must not be any corner's offset.
Split split_at(const std::vector<Point>& ring, const LineFamily& family, double t,
               std::size_t seed);

enum class Reach { kFound, kTooLarge, kNotConnected };

struct OffsetSolution {
  Reach reach = Reach::kTooLarge;
  double t = 0;
  // When the area is not reached by one connected piece: the piece's area just before and
  // just after the jump that passes over it.
  double below = 0;
  double above = 0;
};

// The offset t at which the piece holding the seed corner has the area asked (m²).
OffsetSolution solve_offset(const std::vector<Point>& ring, const LineFamily& family,
                            std::size_t seed, double area);

// A cut from corner p (its index) to a point of the boundary; the piece is the corners from
// p's neighbour on the side dir (+1 the next, -1 the one before) up to the cut's other end.
struct CornerCut {
  Reach reach = Reach::kTooLarge;
  std::size_t edge = 0;  // the cut ends on the edge from corner edge to edge + 1
  Point end;
  std::size_t span = 0;  // how many ring steps from p's neighbour the edge lies
};

CornerCut solve_through(const std::vector<Point>& ring, std::size_t p, int dir, double area);

// Whether the segment from ring[p] to `end` (on edge `edge`) runs inside the ring, touching the
// boundary only at its two ends.
bool chord_inside(const std::vector<Point>& ring, std::size_t p, const Point& end,
                  std::size_t edge);

// Twice the signed area of a ring of points (relative to its first point).
double twice_area_of(const std::vector<Point>& ring);

}  // namespace kelvara::division
