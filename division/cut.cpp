#include "division/cut.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "geometry/ring.h"

namespace kelvara::division {
namespace {

struct Crossing {
  Point at;
  std::size_t edge = 0;
  double along = 0;         // position along the line, to pair the crossings
  std::size_t partner = 0;  // the other end of its chord (index into the crossings)
  std::size_t chord = 0;    // which chord it ends
};

// Where the line s = t crosses the ring's edges, paired into chords: along the line the
// crossings of a simple ring alternate between entering and leaving it.
std::vector<Crossing> crossings_of(const std::vector<Point>& ring, const LineFamily& f, double t) {
  std::vector<Crossing> found;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % n];
    const double sa = f.offset(a) - t;
    const double sb = f.offset(b) - t;
    if ((sa < 0) == (sb < 0)) continue;
    const double k = sa / (sa - sb);
    Crossing c;
    c.at = Point{a.north + k * (b.north - a.north), a.east + k * (b.east - a.east)};
    c.edge = i;
    // The direction along the line: the normal turned a quarter.
    c.along = -f.normal_east * (c.at.north - f.origin.north) +
              f.normal_north * (c.at.east - f.origin.east);
    found.push_back(c);
  }
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return found[x].along < found[y].along; });
  for (std::size_t k = 0; k + 1 < order.size(); k += 2) {
    found[order[k]].partner = order[k + 1];
    found[order[k + 1]].partner = order[k];
    found[order[k]].chord = found[order[k + 1]].chord = k / 2;
  }
  return found;
}

// The pieces of the ring cut along the chords marked active: walking the ring, a crossing of
// an active chord leads across the chord to its other end, and the walk goes on from there.
std::vector<Piece> walk(const std::vector<Point>& ring, const std::vector<Crossing>& crossings,
                        const std::vector<bool>& active) {
  // The ring with the active crossings after the corner of their edge.
  std::vector<Node> aug;
  std::vector<std::size_t> crossing_at(crossings.size(), 0);
  std::vector<std::size_t> by_edge(ring.size(), crossings.size());
  for (std::size_t c = 0; c < crossings.size(); ++c) {
    if (active[crossings[c].chord]) by_edge[crossings[c].edge] = c;
  }
  std::vector<std::ptrdiff_t> crossing_of_node;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    aug.push_back(Node{ring[i], static_cast<std::int32_t>(i), -1});
    crossing_of_node.push_back(-1);
    if (const std::size_t c = by_edge[i]; c < crossings.size()) {
      crossing_at[c] = aug.size();
      aug.push_back(Node{crossings[c].at, -1, static_cast<std::int32_t>(i)});
      crossing_of_node.push_back(static_cast<std::ptrdiff_t>(c));
    }
  }
  std::vector<bool> visited(aug.size(), false);
  std::vector<Piece> pieces;
  const std::size_t limit = 2 * aug.size() + 2;
  for (std::size_t start = 0; start < aug.size(); ++start) {
    if (visited[start] || aug[start].corner < 0) continue;
    Piece piece;
    std::size_t cur = start;
    std::size_t steps = 0;
    do {
      piece.nodes.push_back(aug[cur]);
      visited[cur] = true;
      if (const std::ptrdiff_t c = crossing_of_node[cur]; c >= 0) {
        const std::size_t other = crossing_at[crossings[static_cast<std::size_t>(c)].partner];
        piece.nodes.push_back(aug[other]);
        cur = (other + 1) % aug.size();
      } else {
        cur = (cur + 1) % aug.size();
      }
    } while (cur != start && ++steps < limit);
    if (cur != start) return {};  // the ring is not simple: no sound pieces
    std::vector<Point> pts;
    pts.reserve(piece.nodes.size());
    for (const Node& node : piece.nodes) pts.push_back(node.at);
    piece.twice_area = twice_area_of(pts);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::size_t piece_holding(const std::vector<Piece>& pieces, std::size_t corner) {
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    for (const Node& node : pieces[k].nodes) {
      if (node.corner == static_cast<std::int32_t>(corner)) return k;
    }
  }
  return pieces.size();
}

}  // namespace

double twice_area_of(const std::vector<Point>& ring) {
  if (ring.size() < 3) return 0;
  const Point& o = ring[0];
  double s = 0;
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) s += cross(o, ring[i], ring[i + 1]);
  return s;
}

Split split_at(const std::vector<Point>& ring, const LineFamily& family, double t,
               std::size_t seed) {
  Split split;
  const std::vector<Crossing> crossings = crossings_of(ring, family, t);
  if (crossings.size() < 2 || crossings.size() % 2 != 0) return split;
  const std::size_t chords = crossings.size() / 2;
  std::vector<Piece> all = walk(ring, crossings, std::vector<bool>(chords, true));
  const std::size_t k = piece_holding(all, seed);
  if (k == all.size()) return split;
  // Only the chords that bound the seed's piece are cut.
  std::vector<bool> active(chords, false);
  for (const Node& node : all[k].nodes) {
    if (node.corner >= 0) continue;
    for (const Crossing& c : crossings) {
      if (c.edge == static_cast<std::size_t>(node.edge)) active[c.chord] = true;
    }
  }
  split.pieces = walk(ring, crossings, active);
  split.seed_piece = piece_holding(split.pieces, seed);
  split.ok = split.seed_piece < split.pieces.size();
  return split;
}

OffsetSolution solve_offset(const std::vector<Point>& ring, const LineFamily& family,
                            std::size_t seed, double area) {
  OffsetSolution solution;
  const double from = family.offset(ring[seed]);
  std::vector<double> levels{from};
  for (const Point& p : ring) {
    if (const double s = family.offset(p); s > from) levels.push_back(s);
  }
  std::sort(levels.begin(), levels.end());
  // Offsets closer than this are one level: no line passes between them.
  constexpr double kSameLevel = 1e-9;
  std::vector<double> spans{levels.front()};
  for (const double s : levels) {
    if (s - spans.back() > kSameLevel) spans.push_back(s);
  }
  if (spans.size() < 2) return solution;

  // The quadratic of span k: its value at three offsets inside it (where the pieces keep
  // their corners), as value(w) for w from -1/2 (the span's start) to 1/2 (its end).
  struct Quadratic {
    double c0 = 0, c1 = 0, c2 = 0;
    bool ok = false;
    double at(double w) const { return c0 + c1 * w + c2 * w * w; }
  };
  const auto fit = [&](std::size_t k) {
    Quadratic q;
    const double lo = spans[k];
    const double h = spans[k + 1] - lo;
    double v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      const Split s = split_at(ring, family, lo + h * (i + 1) / 4.0, seed);
      if (!s.ok) return q;
      v[i] = s.pieces[s.seed_piece].twice_area / 2;
    }
    q.c0 = v[1];
    q.c1 = 2 * (v[2] - v[0]);
    q.c2 = 8 * (v[2] + v[0] - 2 * v[1]);
    q.ok = true;
    return q;
  };

  // The area grows with the offset (a jump where the piece joins another part of the lot),
  // so the first span that ends at or above the area is found by bisection.
  std::size_t lo = 0;
  std::size_t hi = spans.size() - 1;  // spans 0 .. hi-1
  std::vector<std::optional<Quadratic>> memo(spans.size());
  const auto quad = [&](std::size_t k) -> const Quadratic& {
    if (!memo[k]) memo[k] = fit(k);
    return *memo[k];
  };
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const Quadratic& q = quad(mid);
    if (q.ok && q.at(0.5) >= area) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo >= spans.size() - 1) return solution;
  const Quadratic& q = quad(lo);
  if (!q.ok) return solution;
  if (q.at(-0.5) > area + 1e-9) {
    solution.reach = Reach::kNotConnected;
    solution.below = lo > 0 && quad(lo - 1).ok ? quad(lo - 1).at(0.5) : 0;
    solution.above = q.at(-0.5);
    return solution;
  }
  // The quadratic rises through the span: bisection to the last bit.
  double a = -0.5;
  double b = 0.5;
  for (int i = 0; i < 200 && b - a > 1e-15; ++i) {
    const double m = (a + b) / 2;
    (q.at(m) < area ? a : b) = m;
  }
  const double h = spans[lo + 1] - spans[lo];
  // Never exactly on a corner's offset: a hair inside the span, which the rounding to the
  // millimetre that follows takes back to the corner.
  const double margin = std::min(1e-7, h / 4);
  solution.t =
      std::clamp(spans[lo] + ((a + b) / 2 + 0.5) * h, spans[lo] + margin, spans[lo + 1] - margin);
  solution.reach = Reach::kFound;
  return solution;
}

namespace {

int sign_of(double v, double eps) { return v > eps ? 1 : (v < -eps ? -1 : 0); }

// Whether segments ab and cd meet (touching counts).
bool segments_meet(const Point& a, const Point& b, const Point& c, const Point& d) {
  const double scale = std::max({std::fabs(b.north - a.north), std::fabs(b.east - a.east),
                                 std::fabs(d.north - c.north), std::fabs(d.east - c.east), 1.0});
  const double eps = 1e-12 * scale * scale;
  const int d1 = sign_of(cross(a, b, c), eps);
  const int d2 = sign_of(cross(a, b, d), eps);
  const int d3 = sign_of(cross(c, d, a), eps);
  const int d4 = sign_of(cross(c, d, b), eps);
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  const auto on = [](const Point& p, const Point& q, const Point& r) {  // r on pq, collinear
    return std::min(p.north, q.north) <= r.north && r.north <= std::max(p.north, q.north) &&
           std::min(p.east, q.east) <= r.east && r.east <= std::max(p.east, q.east);
  };
  return (d1 == 0 && on(a, b, c)) || (d2 == 0 && on(a, b, d)) || (d3 == 0 && on(c, d, a)) ||
         (d4 == 0 && on(c, d, b));
}

}  // namespace

bool chord_inside(const std::vector<Point>& ring, std::size_t p, const Point& end,
                  std::size_t edge) {
  const std::size_t n = ring.size();
  const Point& a = ring[p];
  // Pulled in a hair at both ends, so that the corners and the edge it ends on do not count.
  const Point a2{a.north + (end.north - a.north) * 1e-9, a.east + (end.east - a.east) * 1e-9};
  const Point b2{end.north + (a.north - end.north) * 1e-9, end.east + (a.east - end.east) * 1e-9};
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    if (i == p || j == p || i == edge) continue;
    if (segments_meet(a2, b2, ring[i], ring[j])) return false;
  }
  const Point mid{(a.north + end.north) / 2, (a.east + end.east) / 2};
  return geometry::inside_ring(std::span<const Point>(ring), mid) &&
         geometry::distance(a, end) > 1e-6;
}

CornerCut solve_through(const std::vector<Point>& ring, std::size_t p, int dir, double area) {
  CornerCut cut;
  const std::size_t n = ring.size();
  const auto at = [&](std::size_t j) {  // the j-th corner from p's neighbour on the side dir
    const std::size_t step = (j + 1) % n;
    return dir > 0 ? (p + step) % n : (p + n - step) % n;
  };
  const Point& o = ring[p];
  double before = 0;  // the piece's area up to corner j
  bool passed_over = false;
  for (std::size_t j = 0; j + 2 < n; ++j) {
    const Point& v = ring[at(j)];
    const Point& w = ring[at(j + 1)];
    const double slice = dir * cross(o, v, w) / 2;
    const double after = before + slice;
    if (slice != 0 && (area - before) * (area - after) <= 0 && area != before) {
      const double k = (area - before) / slice;
      const Point end{v.north + k * (w.north - v.north), v.east + k * (w.east - v.east)};
      const std::size_t edge = dir > 0 ? at(j) : at(j + 1);
      // The last corner before p on this side only closes the lot: a cut to it is an edge.
      if (j + 2 < n - 1 || k < 1) {
        if (chord_inside(ring, p, end, edge)) {
          cut.reach = Reach::kFound;
          cut.edge = edge;
          cut.end = end;
          cut.span = j;
          return cut;
        }
        passed_over = true;
      }
    }
    before = after;
  }
  cut.reach = passed_over ? Reach::kNotConnected : Reach::kTooLarge;
  return cut;
}

}  // namespace kelvara::division
