// Each parcel on its own: its vertices, the points it repeats, whether it has three places and
// an area, its orientation, and whether its boundary is simple. A boundary that is not simple
// is either a keyhole (an edge walked out to a hole and back along itself, which the coordinate
// method handles: the hole, walked the other way round, is subtracted) or a fault: a crossing,
// a touch, or a walk that doubles back on itself.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "checks/internal.h"
#include "core/parcel_list.h"
#include "geometry/ring.h"

namespace kelvara::checks::detail {
namespace {

constexpr std::size_t kMostBridges = 64;          // a walk with more is judged as crossing
constexpr std::size_t kMostReported = 50;         // crossings reported for one parcel
constexpr std::uint64_t kMostTests = 20'000'000;  // segment pairs tested for one parcel
// A boundary that meets itself at more places than this is not repaired into an area for the
// checks between parcels: the repair's work grows much faster than the number of crossings
// (a star of 1,001 points crossing itself 500,000 times would take gigabytes and hours), and
// such a boundary is no parcel to compare with its neighbours until it is drawn again.
constexpr std::size_t kMostRepaired = 250;
// Work units per vertex and per crossing of the repair.
constexpr std::uint64_t kRepairWeight = 16;

std::uint64_t edge_key(std::int32_t from, std::int32_t to) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) |
         static_cast<std::uint32_t>(to);
}

// The sense of the turn a -> b -> c as GEOS judges it, robustly: 1 to the left on the map
// (counter-clockwise), -1 to the right, 0 on one line.
int orientation_index(GEOSContextHandle_t h, const Point& a, const Point& b, const Point& c) {
  const geometry::FileXY fa = geometry::file_xy(a);
  const geometry::FileXY fb = geometry::file_xy(b);
  const geometry::FileXY fc = geometry::file_xy(c);
  return GEOSOrientationIndex_r(h, fa.x, fa.y, fb.x, fb.y, fc.x, fc.y);
}

// Where the segments a0-a1 and b0-b1 meet (one place of it, when they overlap), or nothing.
std::optional<Point> segment_intersection(GEOSContextHandle_t h, const Point& a0, const Point& a1,
                                          const Point& b0, const Point& b1) {
  const geometry::FileXY p = geometry::file_xy(a0);
  const geometry::FileXY q = geometry::file_xy(a1);
  const geometry::FileXY r = geometry::file_xy(b0);
  const geometry::FileXY t = geometry::file_xy(b1);
  geometry::FileXY c;
  if (GEOSSegmentIntersection_r(h, p.x, p.y, q.x, q.y, r.x, r.y, t.x, t.y, &c.x, &c.y) != 1) {
    return std::nullopt;
  }
  return geometry::from_file_xy(c);
}

Point midpoint(const Point& a, const Point& b) {
  return Point{(a.north + b.north) / 2, (a.east + b.east) / 2};
}

// A closed walk through ring positions (each position the start of one edge of the ring).
using Walk = std::vector<std::int32_t>;

struct Bridge {
  std::int32_t out;       // ring position where the edge a -> b starts
  std::int32_t back;      // ring position where the edge b -> a starts
  bool dead_end = false;  // one side holds fewer than 3 places: a walk out and back to nothing
};

struct Split {
  std::vector<Walk> loops;   // closed walks with at least 3 places
  std::vector<Walk> spikes;  // walks out and back to nothing (fewer than 3 places)
  std::vector<Bridge> bridges;
};

// Cuts the ring's walk at every edge that is walked out and later back (a -> b, then b -> a):
// the part between the two passages is one closed walk, the rest another.
Split split_walks(const std::vector<Vertex>& ring) {
  const auto n = static_cast<std::int32_t>(ring.size());
  const auto place = [&](std::int32_t pos) { return ring[static_cast<std::size_t>(pos)].place; };
  const auto places_in = [&](const Walk& walk) {
    std::vector<std::int32_t> places;
    for (const std::int32_t pos : walk) places.push_back(place(pos));
    std::sort(places.begin(), places.end());
    return std::unique(places.begin(), places.end()) - places.begin();
  };
  Split out;
  std::vector<Walk> pending{Walk(static_cast<std::size_t>(n))};
  for (std::int32_t i = 0; i < n; ++i) pending.front()[static_cast<std::size_t>(i)] = i;
  while (!pending.empty()) {
    Walk walk = std::move(pending.back());
    pending.pop_back();
    const std::size_t len = walk.size();
    const auto next_place = [&](std::size_t i) { return place(walk[(i + 1) % len]); };
    if (places_in(walk) < 3) {
      out.spikes.push_back(std::move(walk));
      continue;
    }
    std::unordered_map<std::uint64_t, std::size_t> edges;
    for (std::size_t i = 0; i < len; ++i) edges.emplace(edge_key(place(walk[i]), next_place(i)), i);
    std::size_t cut_i = len;
    std::size_t cut_j = len;
    if (out.bridges.size() < kMostBridges) {
      for (std::size_t i = 0; i < len && cut_i == len; ++i) {
        const auto back = edges.find(edge_key(next_place(i), place(walk[i])));
        if (back != edges.end()) {
          cut_i = i;
          cut_j = back->second;
        }
      }
    }
    if (cut_i == len) {
      out.loops.push_back(std::move(walk));
      continue;
    }
    // Between the passages: from b (after a -> b) up to the start of b -> a; the rest: from a
    // (after b -> a) up to the start of a -> b.
    const auto part = [&](std::size_t from, std::size_t to) {
      Walk w;
      for (std::size_t i = from % len; i != to % len; i = (i + 1) % len) w.push_back(walk[i]);
      return w;
    };
    Walk inner = part(cut_i + 1, cut_j);
    Walk rest = part(cut_j + 1, cut_i);
    out.bridges.push_back(
        Bridge{walk[cut_i], walk[cut_j], places_in(inner) < 3 || places_in(rest) < 3});
    for (Walk* w : {&inner, &rest}) {
      if (w->empty()) continue;
      pending.push_back(std::move(*w));
    }
  }
  return out;
}

std::vector<Vertex> vertices_of(const std::vector<Vertex>& ring, const Walk& walk) {
  std::vector<Vertex> v;
  v.reserve(walk.size());
  for (const std::int32_t pos : walk) v.push_back(ring[static_cast<std::size_t>(pos)]);
  return v;
}

// The polygons of a geometry: GEOS's repair of a crossing boundary may also hold lines where
// part of it collapsed, and the overlay of the checks between parcels takes areas only.
Geom polygonal(const Run& run, Geom g) {
  const GEOSContextHandle_t h = run.h();
  if (!g) return g;
  const int type = GEOSGeomTypeId_r(h, g.get());
  if (type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON) return g;
  std::vector<GEOSGeometry*> parts;
  const int n = GEOSGetNumGeometries_r(h, g.get());
  for (int i = 0; i < n; ++i) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(h, g.get(), i);
    const int t = GEOSGeomTypeId_r(h, part);
    const int subparts = t == GEOS_MULTIPOLYGON ? GEOSGetNumGeometries_r(h, part) : 0;
    if (t == GEOS_POLYGON) parts.push_back(GEOSGeom_clone_r(h, part));
    for (int j = 0; j < subparts; ++j) {
      parts.push_back(GEOSGeom_clone_r(h, GEOSGetGeometryN_r(h, part, j)));
    }
  }
  if (parts.empty()) return run.own(nullptr);
  return run.own(GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(),
                                             static_cast<unsigned>(parts.size())));
}

class ShapeBuilder {
 public:
  ShapeBuilder(Run& run, std::int32_t k) : run_(run), k_(k), report_(run.is_selected(k)) {}

  void build();

 private:
  const SurveyStore& store() const { return run_.store; }
  std::int32_t point(std::int32_t j) const {
    return store().vertex_pt[SurveyStore::idx(store().parcel_first[SurveyStore::idx(k_)] + j)];
  }
  Finding* add(FindingKind kind, std::string text) {
    if (!report_) return nullptr;
    return &run_.add(kind, {k_}, std::move(text));
  }
  void failure() {
    if (report_) run_.geometry_failure({k_}, "境界の形");
    run_.geos.take_error();
  }
  bool collinear() const;
  void analyse_walk(Geom plain);
  bool keyholes_hold(const Split& split, std::vector<bool>& accepted);
  std::size_t find_crossings(const std::vector<std::int32_t>& bridge_ends, bool explained,
                             const Geom& plain);

  Run& run_;
  std::int32_t k_;
  bool report_;
  std::vector<Vertex> ring_;
};

void ShapeBuilder::build() {
  const SurveyStore& s = store();
  const std::int32_t m = s.vertex_count(k_);
  Shape& shape = run_.shape(k_);
  if (m <= 0) {
    add(FindingKind::kTooFewPoints, "境界点がありません");
    return;
  }
  if (!run_.spend(static_cast<std::uint64_t>(m), k_)) return;
  std::vector<std::int32_t> bad;
  std::int32_t good = 0;
  for (std::int32_t j = 0; j < m; ++j) {
    const std::int32_t p = point(j);
    if (usable_coordinates(s, p)) {
      if (good == 0) good = p;
    } else if (std::find(bad.begin(), bad.end(), p) == bad.end()) {
      bad.push_back(p);
    }
  }
  if (!bad.empty()) {
    if (Finding* f = add(FindingKind::kBadCoordinate,
                         "点 " + points_text(bad) +
                             " の座標が数値でないか大きすぎます。この画地の形は検査していません")) {
      f->points = bad;
      if (good != 0) run_.locate(*f, run_.plane(good));
    }
    return;
  }
  for (std::int32_t j = 0; j < m && m > 1; ++j) {
    const std::int32_t p = point(j);
    if (p != point((j + 1) % m)) continue;
    if (Finding* f =
            add(FindingKind::kRepeatedPoint,
                j + 1 < m ? "点 " + std::to_string(p) + " が続けて 2 回並んでいます"
                          : "最後の点 " + std::to_string(p) +
                                " が最初の点と同じです（境界は最初の点へ自動で戻ります）")) {
      f->points = {p};
      run_.locate(*f, run_.plane(p));
    }
  }
  // The ring without repeats: a place is a set of coordinates, so the geometry's ring of the
  // boundary's coordinates keeps exactly the vertices whose place differs from the one before.
  std::vector<Point> walk;
  walk.reserve(static_cast<std::size_t>(m));
  for (std::int32_t j = 0; j < m; ++j) walk.push_back(survey_point(s, point(j)));
  for (const std::size_t j : geometry::build_ring(walk).taken) {
    const std::int32_t p = point(static_cast<std::int32_t>(j));
    ring_.push_back(Vertex{p, run_.place[SurveyStore::idx(p)], run_.plane(p)});
  }
  std::vector<std::int32_t> places;
  for (const Vertex& v : ring_) places.push_back(v.place);
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  if (places.size() < 3) {
    if (Finding* f = add(FindingKind::kTooFewPoints,
                         "境界点が " + std::to_string(places.size()) +
                             " 点しかありません（別の位置の点が 3 点以上必要です）")) {
      f->points = places;
      run_.locate(*f, ring_.front().at);
    }
    return;
  }

  const double signed_area = parcel_signed_area(s, k_);
  shape.sense = signed_area < 0 ? -1 : 1;
  if (report_) {
    run_.report.orientation[SurveyStore::idx(k_)] = signed_area > 0 ? Orientation::kCounterClockwise
                                                    : signed_area < 0 ? Orientation::kClockwise
                                                                      : Orientation::kNone;
  }
  for (const Vertex& v : ring_) shape.box.add(v.at);
  if (s.parcel_area[SurveyStore::idx(k_)] == 0) {
    if (Finding* f = add(FindingKind::kZeroArea, "面積がゼロです")) {
      for (const Vertex& v : ring_) f->points.push_back(v.point);
      run_.locate(*f, shape.box.centre());
    }
    if (collinear()) return;
  }

  shape.first = static_cast<std::int32_t>(run_.vertices.size());
  shape.count = static_cast<std::int32_t>(ring_.size());
  run_.vertices.insert(run_.vertices.end(), ring_.begin(), ring_.end());
  Geom plain = ring_polygon(run_, ring_);
  if (!plain) return failure();
  const char valid = GEOSisValid_r(run_.h(), plain.get());
  if (valid == 2) return failure();
  if (valid == 1) {
    shape.polygon = std::move(plain);
    shape.state = ShapeState::kSimple;
    return;
  }
  analyse_walk(std::move(plain));
}

bool ShapeBuilder::collinear() const {
  const Vertex& a = ring_.front();
  const auto other =
      std::find_if(ring_.begin(), ring_.end(), [&](const Vertex& v) { return v.place != a.place; });
  return std::all_of(ring_.begin(), ring_.end(), [&](const Vertex& v) {
    return orientation_index(run_.h(), a.at, other->at, v.at) == 0;
  });
}

// The keyholes hold when, apart from the largest closed walk (the outer boundary), every walk is
// a hole: a simple ring strictly inside the outer one and walked the other way round, so that
// the coordinate method subtracts it. `accepted` tells per bridge whether it joins a hole.
bool ShapeBuilder::keyholes_hold(const Split& split, std::vector<bool>& accepted) {
  const GEOSContextHandle_t h = run_.h();
  if (split.loops.empty()) return false;
  std::vector<Geom> polygons;
  std::vector<double> areas;
  for (const Walk& w : split.loops) {
    polygons.push_back(ring_polygon(run_, vertices_of(ring_, w)));
    double area = 0;
    if (!polygons.back() || GEOSArea_r(h, polygons.back().get(), &area) != 1) return false;
    areas.push_back(area);
  }
  const auto outer =
      static_cast<std::size_t>(std::max_element(areas.begin(), areas.end()) - areas.begin());
  const auto ccw = [&](const Geom& polygon) {
    char is_ccw = 0;
    const GEOSCoordSequence* seq =
        GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, polygon.get()));
    return seq != nullptr && GEOSCoordSeq_isCCW_r(h, seq, &is_ccw) == 1 && is_ccw == 1;
  };
  if (GEOSisValid_r(h, polygons[outer].get()) != 1) return false;
  const Prepared outer_prepared(GEOSPrepare_r(h, polygons[outer].get()), PreparedDeleter{h});
  std::vector<bool> hole(split.loops.size(), false);
  for (std::size_t i = 0; i < split.loops.size(); ++i) {
    hole[i] = i != outer && GEOSisValid_r(h, polygons[i].get()) == 1 &&
              ccw(polygons[i]) != ccw(polygons[outer]) &&
              GEOSPreparedContainsProperly_r(h, outer_prepared.get(), polygons[i].get()) == 1;
  }
  // A bridge joins a hole when the walks on its two sides are the outer one and a hole.
  std::vector<std::int32_t> loop_at(ring_.size(), -1);
  for (std::size_t i = 0; i < split.loops.size(); ++i) {
    for (const std::int32_t pos : split.loops[i])
      loop_at[static_cast<std::size_t>(pos)] = static_cast<std::int32_t>(i);
  }
  const auto n = ring_.size();
  bool all = split.spikes.empty();
  for (std::size_t b = 0; b < split.bridges.size(); ++b) {
    const auto side_b = loop_at[(static_cast<std::size_t>(split.bridges[b].out) + 1) % n];
    const auto side_a = loop_at[(static_cast<std::size_t>(split.bridges[b].back) + 1) % n];
    const auto is_hole = [&](std::int32_t l) {
      return l >= 0 && hole[static_cast<std::size_t>(l)];
    };
    const auto is_outer = [&](std::int32_t l) { return l == static_cast<std::int32_t>(outer); };
    accepted[b] = (is_hole(side_b) && is_outer(side_a)) || (is_hole(side_a) && is_outer(side_b));
    all = all && accepted[b];
  }
  for (std::size_t i = 0; i < split.loops.size(); ++i) all = all && (i == outer || hole[i]);
  if (!all) return false;

  // The outer ring with its holes must be a valid polygon, and every bridge must run inside it.
  std::vector<GEOSGeometry*> holes;
  for (std::size_t i = 0; i < split.loops.size(); ++i) {
    if (i == outer) continue;
    holes.push_back(GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, polygons[i].get())));
  }
  GEOSGeometry* shell = GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, polygons[outer].get()));
  Geom polygon = run_.own(
      GEOSGeom_createPolygon_r(h, shell, holes.data(), static_cast<unsigned>(holes.size())));
  if (!polygon || GEOSisValid_r(h, polygon.get()) != 1) return false;
  for (const Bridge& b : split.bridges) {
    const Vertex& from = ring_[static_cast<std::size_t>(b.out)];
    const Vertex& to = ring_[(static_cast<std::size_t>(b.out) + 1) % n];
    const geometry::FileXY from_xy = geometry::file_xy(from.at);
    const geometry::FileXY to_xy = geometry::file_xy(to.at);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, seq, 0, from_xy.x, from_xy.y);
    GEOSCoordSeq_setXY_r(h, seq, 1, to_xy.x, to_xy.y);
    const Geom line = run_.own(GEOSGeom_createLineString_r(h, seq));
    if (!line || GEOSCoveredBy_r(h, line.get(), polygon.get()) != 1) return false;
  }
  run_.shape(k_).polygon = std::move(polygon);
  return true;
}

void ShapeBuilder::analyse_walk(Geom plain) {
  Shape& shape = run_.shape(k_);
  const Split split = split_walks(ring_);
  std::vector<bool> accepted(split.bridges.size(), false);
  const bool keyholed = !split.bridges.empty() && keyholes_hold(split, accepted);
  run_.geos.take_error();
  const auto n = ring_.size();
  if (keyholed) {
    shape.state = ShapeState::kKeyholed;
    for (const Bridge& b : split.bridges) {
      const Vertex& a = ring_[static_cast<std::size_t>(b.out)];
      const Vertex& c = ring_[(static_cast<std::size_t>(b.out) + 1) % n];
      if (Finding* f = add(FindingKind::kKeyhole,
                           "辺 " + std::to_string(a.point) + "-" + std::to_string(c.point) +
                               " を往復して内側の穴を外周につないでいます（キーホール）。"
                               "面積は外周から穴を引いた値です")) {
        f->points = {a.point, c.point};
        run_.locate(*f, midpoint(a.at, c.at));
      }
    }
    return;
  }
  // The ends of an edge walked out and back are visited twice by design; what is wrong there is
  // told once, by the edge: a keyhole to something that is no hole, or a walk to a dead end
  // (reported where it turns round).
  std::vector<std::int32_t> bridge_ends;
  bool explained = false;
  for (std::size_t b = 0; b < split.bridges.size(); ++b) {
    const Vertex& a = ring_[static_cast<std::size_t>(split.bridges[b].out)];
    const Vertex& c = ring_[(static_cast<std::size_t>(split.bridges[b].out) + 1) % n];
    bridge_ends.push_back(a.place);
    bridge_ends.push_back(c.place);
    if (accepted[b] || split.bridges[b].dead_end) continue;
    explained = true;
    if (Finding* f = add(FindingKind::kSelfIntersection,
                         "辺 " + std::to_string(a.point) + "-" + std::to_string(c.point) +
                             " を往復していますが、その先は内側の穴ではありません")) {
      f->points = {a.point, c.point};
      run_.locate(*f, midpoint(a.at, c.at));
    }
  }
  const std::size_t meets = find_crossings(bridge_ends, explained, plain);
  if (meets > kMostRepaired) {
    if (Finding* f = add(FindingKind::kGeometryFailure,
                         "境界が " + std::to_string(kMostRepaired) +
                             " か所を超えて交差しているため、隣の画地との重なりとすき間は"
                             "検査していません")) {
      run_.locate(*f, ring_.front().at);
      f->points = {ring_.front().point};
    }
    return;
  }
  if (!run_.spend(run_.work_of({plain.get()}, kRepairWeight) + meets * kRepairWeight, k_)) return;
  Geom repaired = run_.own(GEOSMakeValid_r(run_.h(), plain.get()));
  if (!repaired) return failure();
  shape.polygon = polygonal(run_, std::move(repaired));
  shape.state = shape.polygon ? ShapeState::kCrossing : ShapeState::kUnusable;
}

// Reports each place where the boundary crosses, touches or doubles back on itself (for a
// parcel being checked) and counts them, up to a little beyond what is repaired.
std::size_t ShapeBuilder::find_crossings(const std::vector<std::int32_t>& bridge_ends,
                                         bool explained, const Geom& plain) {
  const GEOSContextHandle_t h = run_.h();
  const auto n = ring_.size();
  const auto at = [&](std::size_t i) -> const Vertex& { return ring_[i % n]; };
  // One finding per place; the points of every edge that meets there are gathered into it.
  // Findings are held by their index: the list grows while they are gathered.
  std::map<std::pair<long long, long long>, std::size_t> by_place;
  std::size_t reported = 0;
  std::size_t meets = 0;
  bool more = false;  // a place beyond the findings' limit was met
  bool past = false;  // and the sweep has moved on from the edge it was met at
  auto& findings = run_.report.findings;
  const auto report = [&](const Point& where, const std::vector<std::int32_t>& points,
                          const std::string& text) {
    ++meets;
    if (!report_ || past) return;
    const auto key =
        std::make_pair(std::llround(where.east * 1e4), std::llround(where.north * 1e4));
    auto it = by_place.find(key);
    if (it == by_place.end()) {
      if (reported >= kMostReported) {
        more = true;
        return;
      }
      run_.locate(run_.add(FindingKind::kSelfIntersection, {k_}, text), where);
      it = by_place.emplace(key, findings.size() - 1).first;
      ++reported;
    }
    auto& pts = findings[it->second].points;
    for (const std::int32_t p : points) {
      if (std::find(pts.begin(), pts.end(), p) == pts.end()) pts.push_back(p);
    }
  };
  const auto edge_name = [&](std::size_t i) {
    return std::to_string(at(i).point) + "-" + std::to_string(at(i + 1).point);
  };

  // Doubling back: the walk turns round on the line it came along.
  for (std::size_t i = 0; i < n; ++i) {
    const Vertex& a = at(i);
    const Vertex& b = at(i + 1);
    const Vertex& c = at(i + 2);
    if (orientation_index(h, a.at, b.at, c.at) == 0 &&
        (b.at.east - a.at.east) * (c.at.east - b.at.east) +
                (b.at.north - a.at.north) * (c.at.north - b.at.north) <
            0) {
      report(b.at, {a.point, b.point, c.point},
             "境界が点 " + std::to_string(b.point) + " で折り返しています");
    }
  }

  // Edges that meet although they do not follow each other, found by a sweep along east.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  const auto min_e = [&](std::size_t i) { return std::min(at(i).at.east, at(i + 1).at.east); };
  const auto max_e = [&](std::size_t i) { return std::max(at(i).at.east, at(i + 1).at.east); };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return min_e(a) < min_e(b); });
  std::uint64_t tests = 0;
  // The sweep goes on past the last finding only to count the crossings for the repair.
  const auto done = [&] { return (past || !report_) && meets > kMostRepaired; };
  bool too_long = false;
  for (std::size_t oi = 0; oi < n && !done() && !too_long; ++oi) {
    past = more;
    const std::size_t s = order[oi];
    for (std::size_t oj = oi + 1; oj < n && min_e(order[oj]) <= max_e(s) && !done(); ++oj) {
      if (++tests > kMostTests) {
        more = report_ || more;
        too_long = true;
        meets = std::max(meets, kMostRepaired + 1);
        break;
      }
      const std::size_t t = order[oj];
      const std::size_t lo = std::min(s, t);
      const std::size_t hi = std::max(s, t);
      if (hi == lo + 1 || (lo == 0 && hi == n - 1)) continue;  // edges that follow each other
      const auto north_of = [&](std::size_t i) {
        return std::minmax(at(i).at.north, at(i + 1).at.north);
      };
      if (north_of(s).second < north_of(t).first || north_of(t).second < north_of(s).first) {
        continue;
      }
      const std::optional<Point> c =
          segment_intersection(h, at(s).at, at(s + 1).at, at(t).at, at(t + 1).at);
      if (!c) continue;
      // Where both edges end at one place the walk passes it twice; where a vertex of one lies
      // on the other the boundary touches itself; elsewhere the edges cross.
      const auto at_point = [&](std::size_t i) { return geometry::distance(at(i).at, *c) < 1e-9; };
      const bool s_end = at_point(s) || at_point(s + 1);
      const bool t_end = at_point(t) || at_point(t + 1);
      if (!s_end && !t_end) {
        report(*c, {at(s).point, at(s + 1).point, at(t).point, at(t + 1).point},
               "境界の辺 " + edge_name(s) + " と " + edge_name(t) + " が交差しています");
      } else if (s_end && t_end) {
        const Vertex& v = at_point(s) ? at(s) : at(s + 1);
        const Vertex& w = at_point(t) ? at(t) : at(t + 1);
        if (std::find(bridge_ends.begin(), bridge_ends.end(), v.place) != bridge_ends.end()) {
          continue;
        }
        report(*c, {v.point, w.point},
               "境界が点 " + std::to_string(v.point) + " を 2 度通っています");
      } else {
        const std::size_t edge = s_end ? t : s;
        const Vertex& v =
            s_end ? (at_point(s) ? at(s) : at(s + 1)) : (at_point(t) ? at(t) : at(t + 1));
        report(
            *c, {v.point, at(edge).point, at(edge + 1).point},
            "境界の点 " + std::to_string(v.point) + " が辺 " + edge_name(edge) + " に接しています");
      }
    }
  }
  run_.spend(tests + n, k_);
  if (more && reported > 0) findings.back().text += "（この画地にはほかにも交差があります）";
  if (!report_ || reported > 0 || explained) return meets;

  // GEOS saw a fault the edges did not show: report it where GEOS places it.
  char* reason = nullptr;
  GEOSGeometry* location = nullptr;
  if (GEOSisValidDetail_r(h, plain.get(), 0, &reason, &location) == 0 && location != nullptr) {
    const Geom where = run_.own(location);
    run_.locate(
        run_.add(FindingKind::kSelfIntersection, {k_}, "境界が自身に接しているか交差しています"),
        place_of(run_, where.get()));
  } else if (location != nullptr) {
    GEOSGeom_destroy_r(h, location);
  }
  if (reason != nullptr) GEOSFree_r(h, reason);
  return meets;
}

}  // namespace

void build_shapes(Run& run) {
  for (std::int32_t k = 1; k <= run.store.parcel_count; ++k) build_shape(run, k);
}

void build_shape(Run& run, std::int32_t k) { ShapeBuilder(run, k).build(); }

}  // namespace kelvara::checks::detail
