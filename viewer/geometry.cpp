#include "viewer/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <queue>
#include <vector>

namespace kelvara::viewer {

void Bounds::add(const MapPoint& p) {
  min_x = std::min(min_x, p.x);
  min_y = std::min(min_y, p.y);
  max_x = std::max(max_x, p.x);
  max_y = std::max(max_y, p.y);
}

void Bounds::add(const Bounds& b) {
  if (b.empty()) return;
  add(MapPoint{b.min_x, b.min_y});
  add(MapPoint{b.max_x, b.max_y});
}

double distance(const MapPoint& a, const MapPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

double perimeter(std::span<const MapPoint> ring) {
  if (ring.size() < 2) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    sum += distance(ring[i], ring[(i + 1) % ring.size()]);
  }
  return sum;
}

bool inside_ring(std::span<const MapPoint> ring, const MapPoint& p) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const MapPoint& a = ring[i];
    const MapPoint& b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

namespace {

double segment_distance_squared(const MapPoint& p, const MapPoint& a, const MapPoint& b) {
  double x = a.x;
  double y = a.y;
  const double dx = b.x - x;
  const double dy = b.y - y;
  if (dx != 0 || dy != 0) {
    const double t = ((p.x - x) * dx + (p.y - y) * dy) / (dx * dx + dy * dy);
    if (t > 1) {
      x = b.x;
      y = b.y;
    } else if (t > 0) {
      x += dx * t;
      y += dy * t;
    }
  }
  return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
}

// Distance to the boundary, positive inside the ring and negative outside.
double signed_distance(std::span<const MapPoint> ring, const MapPoint& p) {
  const double d = distance_to_ring(ring, p);
  return inside_ring(ring, p) ? d : -d;
}

struct Cell {
  MapPoint centre;
  double half = 0;       // half the cell's side
  double d = 0;          // signed distance from the centre to the boundary
  double potential = 0;  // the best distance any point of the cell can have

  Cell(const MapPoint& c, double h, std::span<const MapPoint> ring)
      : centre(c), half(h), d(signed_distance(ring, c)), potential(d + h * std::sqrt(2.0)) {}
};

struct ByPotential {
  bool operator()(const Cell& a, const Cell& b) const { return a.potential < b.potential; }
};

// Twice the ring's signed area, relative to its first point for precision far from the origin.
double twice_area(std::span<const MapPoint> ring) {
  double sum = 0;
  const MapPoint origin = ring[0];
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += (ring[j].x - origin.x) * (ring[i].y - origin.y) -
           (ring[i].x - origin.x) * (ring[j].y - origin.y);
  }
  return sum;
}

// The area-weighted centre of the ring: a good first guess for a convex lot.
MapPoint area_centre(std::span<const MapPoint> ring) {
  double area = 0;
  double cx = 0;
  double cy = 0;
  const MapPoint origin = ring[0];  // relative to a vertex, for precision far from the origin
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double ax = ring[i].x - origin.x;
    const double ay = ring[i].y - origin.y;
    const double bx = ring[j].x - origin.x;
    const double by = ring[j].y - origin.y;
    const double f = ax * by - bx * ay;
    cx += (ax + bx) * f;
    cy += (ay + by) * f;
    area += f * 3;
  }
  if (area == 0) return ring[0];
  return {origin.x + cx / area, origin.y + cy / area};
}

constexpr std::size_t kMaxFirstCells = 4096;  // cells laid over the bounding box at the start
constexpr int kMaxProbes = 4000;              // cells examined in all

}  // namespace

double distance_to_ring(std::span<const MapPoint> ring, const MapPoint& p) {
  if (ring.empty()) return std::numeric_limits<double>::infinity();
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    best = std::min(best, segment_distance_squared(p, ring[i], ring[j]));
  }
  return std::sqrt(best);
}

MapPoint label_point(std::span<const MapPoint> ring, double precision) {
  if (ring.empty()) return {};
  Bounds box;
  for (const MapPoint& p : ring) box.add(p);
  const double width = box.width();
  const double height = box.height();
  double side = std::min(width, height);
  if (!(side > 0) || !std::isfinite(side) || twice_area(ring) == 0) return box.centre();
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
      queue.emplace(MapPoint{box.min_x + i * side + half, box.min_y + j * side + half}, half, ring);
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
    for (const auto& [dx, dy] : {std::pair{-h, -h}, {h, -h}, {-h, h}, {h, h}}) {
      queue.emplace(MapPoint{cell.centre.x + dx, cell.centre.y + dy}, h, ring);
    }
  }
  return best.centre;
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
