/*
 * Joins a surface's curves into one ring of point indices, and indexes a closed outline's edges in
 * a box tree so that questions of inside, nearness and nearest place look only at edges near the
 * place. build_ring appends each curve to the end of the ring so far, reversed when it ends there,
 * then drops the closing repeat and doubled points. holes_problem builds an OutlineIndex of the
 * exterior and rejects a hole that leaves it, or holes whose areas together reach the exterior's.
 */
#include "registry_map/rings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/numeric.h"
#include "geometry/box_tree.h"
#include "geometry/ring.h"

namespace kelvara::registry_map {

using geometry::distance;

RingResult build_ring(const std::vector<CurvePiece>& pieces,
                      const std::function<Position(std::int32_t)>& at) {
  RingResult result;
  if (pieces.empty()) {
    result.error = "線がありません";
    return result;
  }
  // Two indices are one place when equal or when their positions lie within kSamePlace, so two
  // distinct points written at the same millimetre still join curves.
  const auto same = [&](std::int32_t a, std::int32_t b) {
    return a == b || distance(at(a), at(b)) <= kSamePlace;
  };
  Ring& ring = result.ring;
  // The ring starts as the first curve's points in their written order; only the second curve can
  // show whether that order must be turned round.
  ring = *pieces.front().points;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::vector<std::int32_t>& c = *pieces[i].points;
    // The first curve's direction is known only from the second: turn it round when the
    // second continues from its start instead of its end.
    if (i == 1 && !same(ring.back(), c.front()) && !same(ring.back(), c.back()) &&
        (same(ring.front(), c.front()) || same(ring.front(), c.back()))) {
      std::reverse(ring.begin(), ring.end());
    }
    if (same(ring.back(), c.front())) {
      // The curve's first point is the ring's last place, so it is skipped: a ring ending at 7 and
      // a curve [7, 8, 9] gives ..., 7, 8, 9.
      ring.insert(ring.end(), c.begin() + 1, c.end());
    } else if (same(ring.back(), c.back())) {
      // A curve that ends where the ring ends is walked backwards, its last point skipped: a ring
      // ending at 7 and a curve [9, 8, 7] gives ..., 7, 8, 9.
      ring.insert(ring.end(), c.rbegin() + 1, c.rend());
    } else {
      const double gap = std::min(distance(at(ring.back()), at(c.front())),
                                  distance(at(ring.back()), at(c.back())));
      result.error = "線 " + pieces[i].id + " が前の線 " + pieces[i - 1].id +
                     " につながりません（" + fmt_fixed(gap, 0, 3) + " m 離れています）";
      return result;
    }
  }
  if (!same(ring.front(), ring.back())) {
    result.error = "輪が閉じていません（始点と終点が " +
                   fmt_fixed(distance(at(ring.front()), at(ring.back())), 0, 3) +
                   " m 離れています）";
    return result;
  }
  // The last entry repeats the first (or lies within kSamePlace of it) and is removed, so the ring
  // holds no closing repeat.
  ring.pop_back();
  // A point repeated in a row (a curve of one place) is one vertex.
  ring.erase(std::unique(ring.begin(), ring.end(), same), ring.end());
  while (ring.size() > 1 && same(ring.front(), ring.back())) ring.pop_back();
  if (ring.size() < 3) {
    result.error = "点が " + std::to_string(ring.size()) + " つしかありません（3 つ以上要ります）";
    return result;
  }
  return result;
}

// Edge i runs from vertex i to vertex i + 1, the last edge back to vertex 0; only a reference to
// the outline is kept, so the vector must not move or change while the index is used.
OutlineIndex::OutlineIndex(const std::vector<Position>& outline) : outline_(outline) {
  std::vector<geometry::BoxTree<std::size_t>::Entry> edges;
  edges.reserve(outline.size());
  for (std::size_t i = 0; i < outline.size(); ++i) {
    geometry::Box b;
    b.add(outline[i]);
    b.add(outline[(i + 1) % outline.size()]);
    edges.emplace_back(b, i);
    box_.add(outline[i]);
  }
  tree_ = geometry::BoxTree<std::size_t>(edges);
}

bool OutlineIndex::inside(const Position& p) const {
  bool in = false;
  // The query box is a north-going segment from p to the outline's northernmost extent, so only
  // edges whose boxes it meets are tested for a crossing.
  const geometry::Box ray{p.north, p.east, std::max(p.north, box_.max_north), p.east};
  tree_.query(ray, [&](std::size_t i) {
    const Position& a = outline_[i];
    const Position& b = outline_[(i + 1) % outline_.size()];
    // The strict comparison on east counts a vertex lying on the ray for one of its two edges
    // only; the straddle test also guarantees b.east differs from a.east, so the division is
    // defined.
    if ((a.east > p.east) != (b.east > p.east) &&
        p.north < (b.north - a.north) * (p.east - a.east) / (b.east - a.east) + a.north) {
      in = !in;
    }
  });
  return in;
}

bool OutlineIndex::within(const Position& p, double reach) const {
  bool near = false;
  tree_.query(geometry::Box::around(p, reach), [&](std::size_t i) {
    const std::array<Position, 2> edge{outline_[i], outline_[(i + 1) % outline_.size()]};
    near = near || geometry::distance_to_ring(edge, p) <= reach;
  });
  return near;
}

Position OutlineIndex::nearest_on_edges(const Position& p) const {
  if (outline_.empty()) return p;
  Position best = outline_.front();
  double best_distance = std::numeric_limits<double>::infinity();
  const auto consider = [&](std::size_t i) {
    const Position& a = outline_[i];
    const Position& b = outline_[(i + 1) % outline_.size()];
    const double dn = b.north - a.north, de = b.east - a.east;
    const double length2 = dn * dn + de * de;
    // t is the projection of p onto the edge, clamped to its ends; a zero-length edge gives its
    // start.
    const double t =
        length2 > 0
            ? std::clamp(((p.north - a.north) * dn + (p.east - a.east) * de) / length2, 0.0, 1.0)
            : 0.0;
    const Position at{a.north + t * dn, a.east + t * de};
    const double d = geometry::distance(p, at);
    if (d < best_distance) {
      best_distance = d;
      best = at;
    }
  };
  // The edge whose box is nearest gives a bound; every nearer edge has a box within it.
  tree_.nearest(p, 1, consider);
  // Any edge nearer than the current best has a box that meets the square of that reach around p,
  // so this second pass finds the true nearest place.
  tree_.query(geometry::Box::around(p, best_distance), consider);
  return best;
}

std::optional<std::string> holes_problem(const std::vector<Position>& exterior,
                                         const std::vector<std::vector<Position>>& holes) {
  if (holes.empty()) return std::nullopt;
  // Areas are taken as absolute values, so the rings' directions do not matter.
  const double outer = std::fabs(geometry::twice_signed_area(exterior)) / 2;
  const OutlineIndex index(exterior);
  double inner = 0;
  for (std::size_t h = 0; h < holes.size(); ++h) {
    const std::vector<Position>& hole = holes[h];
    inner += std::fabs(geometry::twice_signed_area(hole)) / 2;
    geometry::Box box;
    for (const Position& p : hole) box.add(p);
    // Outside: beyond the exterior's box, or a corner that is neither inside nor on the
    // exterior (a hole may touch the exterior at a corner).
    bool outside = !index.box().grown(kSamePlace).contains(box);
    // Corners lying on the exterior are skipped; the first corner off it alone decides by the
    // inside test, and a hole whose corners all lie on the exterior counts as inside.
    for (std::size_t k = 0; k < hole.size() && !outside; ++k) {
      if (index.within(hole[k], kSamePlace)) continue;
      outside = !index.inside(hole[k]);
      break;
    }
    if (outside) return "内周 " + std::to_string(h + 1) + " が外周の外にあります";
  }
  // Holes of 60 and 40 m² in an exterior of 100 m² total 100, which is not less, and are refused.
  if (inner >= outer) {
    return "内周の面積（計 " + fmt_fixed(inner, 0, 2) + " m²）が外周の面積（" +
           fmt_fixed(outer, 0, 2) + " m²）以上です";
  }
  return std::nullopt;
}

}  // namespace kelvara::registry_map
