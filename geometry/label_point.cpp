#include "geometry/label_point.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>
#include <vector>

#include "geometry/ring.h"

namespace kelvara::geometry {
namespace {

// Distance to the boundary, positive inside the ring and negative outside.
double signed_distance(std::span<const Point> ring, const Point& p) {
  const double d = distance_to_ring(ring, p);
  return inside_ring(ring, p) ? d : -d;
}

struct Cell {
  Point centre;
  double half = 0;       // half the cell's side
  double d = 0;          // signed distance from the centre to the boundary
  double potential = 0;  // the best distance any point of the cell can have

  Cell(const Point& c, double h, std::span<const Point> ring)
      : centre(c), half(h), d(signed_distance(ring, c)), potential(d + h * std::sqrt(2.0)) {}
};

struct ByPotential {
  bool operator()(const Cell& a, const Cell& b) const { return a.potential < b.potential; }
};

// The area-weighted centre of the ring: a good first guess for a convex lot.
Point area_centre(std::span<const Point> ring) {
  double area = 0;
  double cn = 0;
  double ce = 0;
  const Point origin = ring[0];  // relative to a vertex, for precision far from the origin
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double an = ring[i].north - origin.north;
    const double ae = ring[i].east - origin.east;
    const double bn = ring[j].north - origin.north;
    const double be = ring[j].east - origin.east;
    const double f = an * be - bn * ae;
    cn += (an + bn) * f;
    ce += (ae + be) * f;
    area += f * 3;
  }
  if (area == 0) return ring[0];
  return {origin.north + cn / area, origin.east + ce / area};
}

constexpr std::size_t kMaxFirstCells = 4096;  // cells laid over the bounding box at the start
constexpr int kMaxProbes = 4000;              // cells examined in all

}  // namespace

Point label_point(std::span<const Point> ring, double precision) {
  if (ring.empty()) return {};
  Box box;
  for (const Point& p : ring) box.add(p);
  const double width = box.width();
  const double height = box.height();
  double side = std::min(width, height);
  if (!(side > 0) || !std::isfinite(side) || twice_signed_area(ring) == 0) return box.centre();
  // A long thin lot (a road) would need very many cells of its width: make them larger.
  const double area_cells = width * height / (side * side);
  if (area_cells > static_cast<double>(kMaxFirstCells)) {
    side = std::sqrt(width * height / static_cast<double>(kMaxFirstCells));
  }
  precision = std::max(precision, side * 1e-6);

  std::priority_queue<Cell, std::vector<Cell>, ByPotential> queue;
  const double half = side / 2;
  // Counted rather than stepped, so that a side below the coordinates' resolution still ends.
  const auto rows =
      static_cast<int>(std::min(std::ceil(height / side), static_cast<double>(kMaxFirstCells)));
  const auto columns =
      static_cast<int>(std::min(std::ceil(width / side), static_cast<double>(kMaxFirstCells)));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      queue.emplace(Point{box.min_north + i * side + half, box.min_east + j * side + half}, half,
                    ring);
    }
  }
  Cell best(area_centre(ring), 0, ring);
  if (const Cell centre(box.centre(), 0, ring); centre.d > best.d) best = centre;

  int probes = 0;
  while (!queue.empty() && probes < kMaxProbes) {
    const Cell cell = queue.top();
    queue.pop();
    ++probes;
    if (cell.d > best.d) best = cell;
    if (cell.potential - best.d <= precision) continue;
    const double h = cell.half / 2;
    for (const auto& [dn, de] : {std::pair{-h, -h}, {h, -h}, {-h, h}, {h, h}}) {
      queue.emplace(Point{cell.centre.north + dn, cell.centre.east + de}, h, ring);
    }
  }
  return best.centre;
}

Point label_point(std::span<const Point> ring) {
  Box box;
  for (const Point& p : ring) box.add(p);
  return label_point(ring, std::max(std::max(box.width(), box.height()) / 40, 0.01));
}

}  // namespace kelvara::geometry
