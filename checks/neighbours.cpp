// Parcels against their neighbours: overlaps and slivers of land left between them.
//
// In a clean parcel map neighbours share their corner points, so a shared boundary is the same
// edge walked in opposite senses (each parcel's walk taken counter-clockwise, its interior on
// the left). Measuring every pair of neighbours with polygon overlay would be slow on a district
// of tens of thousands of parcels, so a cheap look at the edges first picks the pairs that need
// it. Edges are found through an R-tree of boundary pieces; an edge pair within the gap
// width of each other is
//   - the same edge in opposite senses: a shared boundary, nothing to look at;
//   - the same edge in the same sense: both parcels lie on one side of it (overlap);
//   - two edges from one shared place: their interiors may meet at that place (overlap), and
//     when the far end of one lies within the gap width of the other the two run side by side
//     (near);
//   - any other two edges within the gap width: they cross, touch or run side by side (near).
// A parcel wholly inside another, without touching it, is found by one of its points.
// For the pairs picked, GEOS measures the overlap (the intersection's area) and the gap: the
// space that closing the two parcels together (a buffer out and back in by half the gap width)
// fills, less every other parcel there. A gap piece counts when it borders both parcels and
// lies where their edges run near each other, so a corner where two parcels merely meet at an
// angle is no gap. Shared points make exact coincidence the rule, so clean neighbours cost no
// overlay at all.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "checks/internal.h"
#include "geometry/box_tree.h"

namespace kelvara::checks::detail {
namespace {

constexpr std::int32_t kChunkEdges = 8;  // edges of one boundary piece in the tree
constexpr std::size_t kMostPoints = 20;  // points listed with an overlap or a gap

// A run of consecutive edges of one parcel: the item of the edge tree.
struct Chunk {
  std::int32_t parcel;
  std::size_t first_edge;  // in Neighbours::edges_
  std::size_t edges;
  Box box;
};

struct PairFlags {
  bool overlap = false;  // the interiors may share area
  bool near = false;     // the boundaries run within the gap width without being shared
  Box zone;              // where they run near each other
};

std::uint64_t pair_key(std::int32_t a, std::int32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// Work units per vertex of an overlay (intersection, union, difference) and of a buffer.
constexpr std::uint64_t kOverlayWeight = 8;
constexpr std::uint64_t kBufferWeight = 40;
constexpr std::uint64_t kPointInShapeWork = 8;

// An edge of a parcel taken in the counter-clockwise sense, with the vertex before it.
struct Edge {
  const Vertex* from;
  const Vertex* to;
  const Vertex* before;
  Box box;
};

double point_to_segment(const Vertex& v, const Edge& s) {
  const Point& p = v.at;
  const Point& from = s.from->at;
  const double de = s.to->at.east - from.east;
  const double dn = s.to->at.north - from.north;
  const double len2 = de * de + dn * dn;
  double t = len2 > 0 ? ((p.east - from.east) * de + (p.north - from.north) * dn) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.east - (from.east + t * de), p.north - (from.north + t * dn));
}

// Twice the signed area of the triangle a, b, c: positive when it turns left on the map.
double cross(const Vertex& a, const Vertex& b, const Vertex& c) {
  return (b.at.east - a.at.east) * (c.at.north - a.at.north) -
         (b.at.north - a.at.north) * (c.at.east - a.at.east);
}

double segment_distance(const Edge& a, const Edge& b) {
  const double d1 = cross(*a.from, *a.to, *b.from);
  const double d2 = cross(*a.from, *a.to, *b.to);
  const double d3 = cross(*b.from, *b.to, *a.from);
  const double d4 = cross(*b.from, *b.to, *a.to);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    return 0;
  }
  return std::min({point_to_segment(*a.from, b), point_to_segment(*a.to, b),
                   point_to_segment(*b.from, a), point_to_segment(*b.to, a)});
}

// The direction from one vertex to another, counter-clockwise from east.
double direction(const Vertex& from, const Vertex& to) {
  return std::atan2(to.at.north - from.at.north, to.at.east - from.at.east);
}

// Counter-clockwise turn from one direction to another, in [0, 2 pi).
double turn(double from, double to) {
  constexpr double kFull = 2 * std::numbers::pi;
  double d = to - from;
  if (d < 0) d += kFull;
  if (d >= kFull) d -= kFull;
  return d;
}

// Two parcels leave one place along edges a and b: do their interiors meet there? Each
// interior is the sector from the outgoing edge counter-clockwise to the edge it came along.
bool sectors_meet(const Edge& a, const Edge& b) {
  const Vertex& v = *a.from;
  const double a_start = direction(v, *a.to);
  const double a_span = turn(a_start, direction(v, *a.before));
  const double b_start = direction(v, *b.to);
  const double b_span = turn(b_start, direction(v, *b.before));
  if (a_span == 0 || b_span == 0) return false;
  const double start = turn(a_start, b_start);
  const double end = turn(a_start, direction(v, *b.before));
  return start < a_span || (end > 0 && end < start);
}

class Neighbours {
 public:
  explicit Neighbours(Run& run) : run_(run), h_(run.h()), width_(run.options.max_gap_width) {}

  void check();

 private:
  bool usable(std::int32_t k) const {
    return static_cast<bool>(run_.shapes[SurveyStore::idx(k)].polygon);
  }
  Edge edge(std::int32_t k, std::int32_t t) const;
  void build_trees();
  void compare(const Chunk& c, const Chunk& d);
  void find_contained();
  void measure_overlap(std::int32_t a, std::int32_t b);
  void measure_gap(std::int32_t a, std::int32_t b, const Box& zone);
  void add_gap(std::int32_t a, std::int32_t b, const GEOSGeometry* piece, double area);
  std::vector<std::int32_t> points_near(std::int32_t a, std::int32_t b, const GEOSGeometry* g,
                                        double distance);
  std::vector<std::int32_t> parcels_meeting(const Box& box);
  bool failed(GEOSGeometry* g, std::int32_t a, std::int32_t b, Geom& out);

  Run& run_;
  GEOSContextHandle_t h_;
  double width_;
  std::vector<Edge> edges_;
  std::vector<Chunk> chunks_;
  std::vector<std::int32_t> parcels_;            // usable parcels, the items of the parcel tree
  geometry::BoxTree<std::size_t> chunk_tree_;    // indices into chunks_
  geometry::BoxTree<std::int32_t> parcel_tree_;  // parcel indices
  std::unordered_set<std::uint64_t> touching_;   // pairs whose edges come within the gap width
  // A bound on the work, so that a damaged file (thousands of parcels stacked on one place)
  // ends in a finding instead of running for hours or filling the memory.
  std::uint64_t work_ = 0;
  std::int32_t cut_at_ = 0;  // the parcel being compared when the bound was reached
  bool over_pairs(std::int32_t parcel) {
    if (cut_at_ == 0 &&
        (++work_ > 25 * run_.options.most_pairs || touching_.size() >= run_.options.most_pairs ||
         flags_.size() >= run_.options.most_pairs)) {
      cut_at_ = parcel;
    }
    return cut_at_ != 0;
  }
  std::unordered_map<std::uint64_t, PairFlags> flags_;
  struct GapPiece {
    Geom geometry;
    std::size_t finding;
  };
  std::vector<GapPiece> gaps_;
};

Edge Neighbours::edge(std::int32_t k, std::int32_t t) const {
  const Shape& s = run_.shapes[SurveyStore::idx(k)];
  const auto at = [&](std::int32_t i) {
    return &run_.vertex(s, ((i % s.count) + s.count) % s.count);
  };
  Edge e = s.sense >= 0 ? Edge{at(t), at(t + 1), at(t - 1), Box{}}
                        : Edge{at(t + 1), at(t), at(t + 2), Box{}};
  e.box.add(e.from->at);
  e.box.add(e.to->at);
  return e;
}

void Neighbours::build_trees() {
  std::vector<geometry::BoxTree<std::size_t>::Entry> chunk_boxes;
  std::vector<geometry::BoxTree<std::int32_t>::Entry> parcel_boxes;
  for (std::int32_t k = 1; k <= run_.store.parcel_count; ++k) {
    if (!usable(k)) continue;
    const Shape& s = run_.shape(k);
    for (std::int32_t t = 0; t < s.count; t += kChunkEdges) {
      Chunk c{k, edges_.size(), static_cast<std::size_t>(std::min(kChunkEdges, s.count - t)),
              Box{}};
      for (std::int32_t i = t; i < t + kChunkEdges && i < s.count; ++i) {
        edges_.push_back(edge(k, i));
        c.box.add(edges_.back().box);
      }
      chunk_boxes.emplace_back(c.box, chunks_.size());
      chunks_.push_back(c);
    }
    parcel_boxes.emplace_back(s.box, k);
    parcels_.push_back(k);
  }
  chunk_tree_ = geometry::BoxTree<std::size_t>(chunk_boxes);
  parcel_tree_ = geometry::BoxTree<std::int32_t>(parcel_boxes);
}

void Neighbours::compare(const Chunk& c, const Chunk& d) {
  bool touching = false;
  PairFlags* flags = nullptr;
  const auto pair = [&]() -> PairFlags& {
    if (flags == nullptr) flags = &flags_[pair_key(c.parcel, d.parcel)];
    return *flags;
  };
  const Box reach_d = d.box.grown(width_);
  for (std::size_t ia = c.first_edge; ia < c.first_edge + c.edges; ++ia) {
    const Edge& a = edges_[ia];
    if (!reach_d.meets(a.box)) continue;
    const Box reach_a = a.box.grown(width_);
    for (std::size_t ib = d.first_edge; ib < d.first_edge + d.edges; ++ib) {
      const Edge& b = edges_[ib];
      if (!reach_a.meets(b.box)) continue;
      touching = true;
      const std::int32_t a0 = a.from->place;
      const std::int32_t a1 = a.to->place;
      const std::int32_t b0 = b.from->place;
      const std::int32_t b1 = b.to->place;
      if (a0 == b1 && a1 == b0) continue;  // a shared edge with the parcels on its two sides
      if (a0 == b0 && a1 == b1) {          // both parcels on the same side of one edge
        pair().overlap = true;
        continue;
      }
      bool near = false;
      if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) {
        if (a0 == b0 && sectors_meet(a, b)) pair().overlap = true;
        const Vertex& far_a = (a0 == b0 || a0 == b1) ? *a.to : *a.from;
        const Vertex& far_b = (b0 == a0 || b0 == a1) ? *b.to : *b.from;
        near = point_to_segment(far_a, b) <= width_ || point_to_segment(far_b, a) <= width_;
      } else {
        near = segment_distance(a, b) <= width_;
      }
      if (near) {
        PairFlags& f = pair();
        f.near = true;
        f.zone.add(a.box);
        f.zone.add(b.box);
      }
    }
  }
  if (touching) touching_.insert(pair_key(c.parcel, d.parcel));
}

void Neighbours::find_contained() {
  for (const std::int32_t inner : parcels_) {
    if (cut_at_ != 0 || run_.stopped) return;
    const Shape& s = run_.shape(inner);
    const Vertex& v = run_.vertex(s, 0);
    const Geom point = point_at(run_, v.at);
    if (!point) continue;
    parcel_tree_.query(Box::around(v.at, 0), [&](std::int32_t outer) {
      if (over_pairs(inner)) return;
      if (outer == inner || !run_.shape(outer).box.contains(run_.shape(inner).box)) return;
      if (!run_.is_selected(outer) && !run_.is_selected(inner)) return;
      // A parcel inside another is the smaller of the two.
      const auto& area = run_.store.parcel_area;
      if (!(area[SurveyStore::idx(outer)] > area[SurveyStore::idx(inner)])) return;
      if (touching_.count(pair_key(outer, inner)) != 0) return;
      const GEOSPreparedGeometry* prepared = run_.prepared(outer);
      // A prepared shape answers for a point in about the logarithm of its vertices.
      if (prepared != nullptr && run_.spend(kPointInShapeWork, inner) &&
          GEOSPreparedIntersects_r(h_, prepared, point.get()) == 1) {
        flags_[pair_key(outer, inner)].overlap = true;
      }
    });
  }
}

void Neighbours::check() {
  if (run_.stopped) return;
  build_trees();
  for (std::size_t i = 0; i < chunks_.size() && cut_at_ == 0 && !run_.stopped; ++i) {
    const Chunk& c = chunks_[i];
    if (!run_.is_selected(c.parcel)) continue;
    chunk_tree_.query(c.box.grown(width_), [&](std::size_t j) {
      const Chunk& d = chunks_[j];
      if (c.parcel == d.parcel || over_pairs(c.parcel)) return;
      // A pair of chunks of two selected parcels is compared once, from the first.
      if (run_.is_selected(d.parcel) && j < i) return;
      if (!run_.spend(c.edges * d.edges, c.parcel)) return;
      compare(c, d);
    });
  }
  find_contained();

  std::vector<std::uint64_t> keys;
  for (const auto& [key, f] : flags_) {
    if (f.overlap || f.near) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  if (keys.size() > run_.options.most_pairs / 100) {
    keys.resize(run_.options.most_pairs / 100);
    if (cut_at_ == 0) cut_at_ = static_cast<std::int32_t>(keys.back() >> 32);
  }
  if (cut_at_ != 0) {
    run_.add(FindingKind::kGeometryFailure, {cut_at_},
             "重なり合う画地や隣り合う画地が多すぎるため、ここから先の重なりとすき間の検査を"
             "打ち切りました");
  }
  for (const std::uint64_t key : keys) {
    const auto a = static_cast<std::int32_t>(key >> 32);
    const auto b = static_cast<std::int32_t>(key & 0xFFFFFFFFu);
    measure_overlap(a, b);
    if (flags_[key].near) measure_gap(a, b, flags_[key].zone);
    if (run_.stopped) break;
  }
}

// Takes a GEOS result; on a failure reports it on the pair and answers true.
bool Neighbours::failed(GEOSGeometry* g, std::int32_t a, std::int32_t b, Geom& out) {
  out = run_.own(g);
  if (out) return false;
  run_.geometry_failure({a, b}, "重なりとすき間");
  return true;
}

std::vector<std::int32_t> Neighbours::points_near(std::int32_t a, std::int32_t b,
                                                  const GEOSGeometry* g, double distance) {
  std::vector<std::int32_t> points;
  const Prepared prepared(GEOSPrepare_r(h_, g), PreparedDeleter{h_});
  if (!prepared) return points;
  const Box reach = box_of(run_, g).grown(distance);
  for (const std::int32_t k : {a, b}) {
    const Shape& s = run_.shape(k);
    for (std::int32_t i = 0; i < s.count && points.size() < kMostPoints; ++i) {
      const Vertex& v = run_.vertex(s, i);
      if (!reach.contains(v.at) ||
          std::find(points.begin(), points.end(), v.point) != points.end()) {
        continue;
      }
      const Geom p = point_at(run_, v.at);
      if (p && GEOSPreparedDistanceWithin_r(h_, prepared.get(), p.get(), distance) == 1) {
        points.push_back(v.point);
      }
    }
  }
  return points;
}

void Neighbours::measure_overlap(std::int32_t a, std::int32_t b) {
  if (!run_.spend(
          run_.work_of({run_.shape(a).polygon.get(), run_.shape(b).polygon.get()}, kOverlayWeight),
          a)) {
    return;
  }
  Geom common;
  if (failed(GEOSIntersection_r(h_, run_.shape(a).polygon.get(), run_.shape(b).polygon.get()), a, b,
             common)) {
    return;
  }
  double area = 0;
  if (GEOSArea_r(h_, common.get(), &area) != 1 || !(area > run_.options.min_overlap_area)) return;
  Geom where;
  if (failed(GEOSPointOnSurface_r(h_, common.get()), a, b, where)) return;
  const std::vector<std::int32_t> points = points_near(a, b, common.get(), 0.001);
  Finding& f = run_.add(FindingKind::kOverlap, {a, b},
                        "2 筆が " + area_text(area) + " 重なっています" +
                            (points.empty() ? "" : "（点 " + points_text(points) + "）"));
  run_.locate(f, place_of(run_, where.get()));
  f.area = area;
  f.points = points;
}

std::vector<std::int32_t> Neighbours::parcels_meeting(const Box& box) {
  std::vector<std::int32_t> found = parcel_tree_.query(box);
  std::sort(found.begin(), found.end());
  return found;
}

void Neighbours::measure_gap(std::int32_t a, std::int32_t b, const Box& zone) {
  const double half = width_ / 2;
  const Box window = zone.grown(std::max(1.0, 5 * width_));
  const Geom frame = rectangle(run_, window);
  if (!frame) return;
  if (!run_.spend(
          run_.work_of({run_.shape(a).polygon.get(), run_.shape(b).polygon.get()}, kOverlayWeight),
          a)) {
    return;
  }
  Geom part_a;
  Geom part_b;
  Geom both;
  Geom grown;
  Geom closed;
  Geom gap;
  if (failed(GEOSIntersection_r(h_, run_.shape(a).polygon.get(), frame.get()), a, b, part_a) ||
      failed(GEOSIntersection_r(h_, run_.shape(b).polygon.get(), frame.get()), a, b, part_b) ||
      failed(GEOSUnion_r(h_, part_a.get(), part_b.get()), a, b, both) ||
      !run_.spend(run_.work_of({both.get()}, 2 * kBufferWeight), a) ||
      failed(
          GEOSBufferWithStyle_r(h_, both.get(), half, 2, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0),
          a, b, grown) ||
      failed(GEOSBufferWithStyle_r(h_, grown.get(), -half, 2, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE,
                                   5.0),
             a, b, closed) ||
      failed(GEOSDifference_r(h_, closed.get(), both.get()), a, b, gap)) {
    return;
  }
  double total = 0;
  if (GEOSArea_r(h_, gap.get(), &total) != 1 || total < run_.options.min_gap_area) return;
  // Land that another parcel covers is no gap. Only a parcel that reaches into what is left of
  // the gap changes it (a quick test on its prepared shape), and once nothing is left the rest
  // need not be looked at: under a pile of parcels the work stays with the few that matter.
  for (const std::int32_t k : parcels_meeting(box_of(run_, gap.get()))) {
    if (k == a || k == b) continue;
    const GEOSPreparedGeometry* other = run_.prepared(k);
    if (other == nullptr) continue;
    if (!run_.spend(run_.work_of({gap.get()}, 1), a)) return;
    if (GEOSPreparedIntersects_r(h_, other, gap.get()) != 1) continue;
    if (!run_.spend(run_.work_of({gap.get(), run_.shape(k).polygon.get()}, kOverlayWeight), a)) {
      return;
    }
    Geom rest;
    if (failed(GEOSDifference_r(h_, gap.get(), run_.shape(k).polygon.get()), a, b, rest)) return;
    gap = std::move(rest);
    if (GEOSisEmpty_r(h_, gap.get()) == 1) return;
  }
  const Geom edge_of_frame = run_.own(GEOSBoundary_r(h_, frame.get()));
  const Box near_zone = zone.grown(width_);
  const int pieces = GEOSGetNumGeometries_r(h_, gap.get());
  for (int i = 0; i < pieces; ++i) {
    const GEOSGeometry* piece = GEOSGetGeometryN_r(h_, gap.get(), i);
    double area = 0;
    if (piece == nullptr || GEOSGeomTypeId_r(h_, piece) != GEOS_POLYGON ||
        GEOSArea_r(h_, piece, &area) != 1 || area < run_.options.min_gap_area ||
        !box_of(run_, piece).meets(near_zone)) {
      continue;
    }
    // It must lie between the two parcels, and not be an effect of the window's edge.
    double to_a = 1;
    double to_b = 1;
    double to_frame = 0;
    if (GEOSDistance_r(h_, piece, part_a.get(), &to_a) != 1 ||
        GEOSDistance_r(h_, piece, part_b.get(), &to_b) != 1 || !edge_of_frame ||
        GEOSDistance_r(h_, piece, edge_of_frame.get(), &to_frame) != 1) {
      run_.geometry_failure({a, b}, "すき間");
      return;
    }
    if (to_a > 1e-6 || to_b > 1e-6 || to_frame < 1e-6) continue;
    add_gap(a, b, piece, area);
  }
}

void Neighbours::add_gap(std::int32_t a, std::int32_t b, const GEOSGeometry* piece, double area) {
  auto& findings = run_.report.findings;
  const auto text = [&](const Finding& f) {
    return std::to_string(f.parcels.size()) + " 筆の間に " + area_text(f.area) +
           " のすき間があります" + (f.points.empty() ? "" : "（点 " + points_text(f.points) + "）");
  };
  // The same sliver seen from another pair of its parcels is one gap.
  const Box box = box_of(run_, piece);
  for (GapPiece& known : gaps_) {
    if (!box.meets(box_of(run_, known.geometry.get()))) continue;
    const Geom common = run_.own(GEOSIntersection_r(h_, piece, known.geometry.get()));
    double shared = 0;
    Finding& f = findings[known.finding];
    if (!common || GEOSArea_r(h_, common.get(), &shared) != 1 ||
        shared < 0.5 * std::min(area, f.area)) {
      continue;
    }
    for (const std::int32_t k : {a, b}) {
      if (std::find(f.parcels.begin(), f.parcels.end(), k) == f.parcels.end()) {
        f.parcels.push_back(k);
      }
    }
    f.area = std::max(f.area, area);
    f.text = text(f);
    return;
  }
  Geom where = run_.own(GEOSPointOnSurface_r(h_, piece));
  Finding& f = run_.add(FindingKind::kGap, {a, b}, "");
  f.area = area;
  f.points = points_near(a, b, piece, width_);
  if (where) run_.locate(f, place_of(run_, where.get()));
  f.text = text(f);
  gaps_.push_back(GapPiece{run_.own(GEOSGeom_clone_r(h_, piece)), findings.size() - 1});
}

}  // namespace

void check_neighbours(Run& run) { Neighbours(run).check(); }

}  // namespace kelvara::checks::detail
