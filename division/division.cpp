#include "division/division.h"

#include <algorithm>
#include <array>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <map>
#include <set>

#include "core/numeric.h"
#include "core/parcel_list.h"
#include "division/cut.h"
#include "platform/utf8.h"

namespace kelvara::division {
namespace {

namespace bg = boost::geometry;

constexpr double kMillimetre = 0.001;
// A new corner is within this of the line of the edge it stands on: the nearest millimetre
// place to a point of any line is at most half a millimetre along each axis from it.
constexpr double kOnEdge = 0.00075;
// When no corner that close reaches the area within this, a millimetre off the edge is allowed
// (what a neighbour accepts as a point of its side).
constexpr double kCloseEnough = 0.01;
constexpr double kNeighbourReach = 0.001;  // a new point this near a neighbour's side joins it
constexpr int kMaxParts = 100;

// A corner of a ring being cut: its place and its point (a number of the survey, or a new
// point: -1 - its index among the new points).
struct Corner {
  Point at;
  std::int32_t id = 0;
};

std::string area_text(double area) { return fmt_fixed(area, 0, 6) + " m²"; }

Point point_of(const SurveyStore& store, std::int32_t p) { return store.point(p); }

bool simple_ring(const std::vector<Point>& ring) {
  using BPoint = bg::model::d2::point_xy<double>;
  bg::model::polygon<BPoint> polygon;
  for (const Point& p : ring) {
    const geometry::FileXY at =
        geometry::file_xy(Point{p.north - ring[0].north, p.east - ring[0].east});
    polygon.outer().emplace_back(at.x, at.y);
  }
  polygon.outer().emplace_back(0.0, 0.0);
  bg::correct(polygon);
  return bg::is_valid(polygon);
}

std::vector<Point> places(const std::vector<Corner>& ring) {
  std::vector<Point> pts;
  pts.reserve(ring.size());
  for (const Corner& c : ring) pts.push_back(c.at);
  return pts;
}

// The millimetre places a new corner may take on the edge a-b near the exact point.
std::vector<Corner> candidates(const Corner& a, const Corner& b, const Point& exact,
                               double off_edge, double reach) {
  std::vector<Corner> found;
  const double len = geometry::distance(a.at, b.at);
  const double base_n = std::round(exact.north / kMillimetre);
  const double base_e = std::round(exact.east / kMillimetre);
  const int steps = static_cast<int>(std::ceil(reach / kMillimetre));
  for (int i = -steps; i <= steps; ++i) {
    for (int j = -steps; j <= steps; ++j) {
      const Point g{(base_n + i) * kMillimetre, (base_e + j) * kMillimetre};
      if (geometry::distance(g, exact) > reach + 1e-9) continue;
      if (geometry::distance(g, a.at) < 1e-6) {
        found.push_back(a);
        continue;
      }
      if (geometry::distance(g, b.at) < 1e-6) {
        found.push_back(b);
        continue;
      }
      const double along = ((g.north - a.at.north) * (b.at.north - a.at.north) +
                            (g.east - a.at.east) * (b.at.east - a.at.east)) /
                           (len * len);
      const double off = std::fabs(cross(a.at, b.at, g)) / len;
      if (along <= 0 || along >= 1 || off > off_edge + 1e-9) continue;
      found.push_back(Corner{g, 0});  // a new point; its id is given when chosen
    }
  }
  if (found.empty()) found.push_back(Corner{Point{base_n * kMillimetre, base_e * kMillimetre}, 0});
  return found;
}

// One cut, solved exactly: the pieces as nodes of the ring cut, the seed's piece first among
// what the caller looks at.
struct ExactCut {
  std::vector<Piece> pieces;
  std::size_t seed_piece = 0;
};

// Chooses the millimetre places of the cut's new corners so that the seed's piece comes
// closest to the area, and gives the pieces as corners. fresh gathers the new points.
std::vector<std::vector<Corner>> round_cut(const std::vector<Corner>& ring, const ExactCut& cut,
                                           double area, std::vector<Point>& fresh) {
  const std::size_t n = ring.size();
  // The edges the cut crosses, in the order the seed's piece meets them.
  std::vector<std::int32_t> edges;
  std::map<std::int32_t, Point> exact;
  for (const Node& node : cut.pieces[cut.seed_piece].nodes) {
    if (node.corner >= 0) continue;
    if (!exact.count(node.edge)) edges.push_back(node.edge);
    exact[node.edge] = node.at;
  }
  const Piece& seed = cut.pieces[cut.seed_piece];
  std::map<std::int32_t, Corner> chosen;
  const auto seed_area = [&] {
    std::vector<Point> pts;
    pts.reserve(seed.nodes.size());
    for (const Node& node : seed.nodes) {
      pts.push_back(node.corner >= 0 ? ring[static_cast<std::size_t>(node.corner)].at
                                     : chosen[node.edge].at);
    }
    return twice_area_of(pts) / 2;
  };
  double best_gap = 0;
  // First the places next to the exact corner; when they miss by more than kCloseEnough (a
  // long cut moves a lot of area per millimetre), places up to 2 mm from it and 1 mm off the
  // edge. (A cut at 45° to the grid moves its area in steps of half its length times 0.71 mm
  // whatever places are taken: 0.035 m² for 100 m, so up to 0.018 m² from the area asked.)
  for (const auto& [off_edge, reach] :
       {std::pair{kOnEdge, 1.5 * kMillimetre}, std::pair{kMillimetre, 2 * kMillimetre}}) {
    std::map<std::int32_t, std::vector<Corner>> options;
    for (const std::int32_t e : edges) {
      const auto ei = static_cast<std::size_t>(e);
      options[e] = candidates(ring[ei], ring[(ei + 1) % n], exact[e], off_edge, reach);
    }
    std::map<std::int32_t, Corner> trial;
    for (const std::int32_t e : edges) {  // start at the nearest millimetre place
      const auto& opts = options[e];
      trial[e] = *std::min_element(opts.begin(), opts.end(), [&](const Corner& x, const Corner& y) {
        return geometry::distance(x.at, exact[e]) < geometry::distance(y.at, exact[e]);
      });
    }
    std::swap(chosen, trial);
    // What a choice costs: the gap to the area asked, and as much again the area the lot (and
    // the neighbour across the side) gains or loses where a new corner stands off its edge, so
    // that the pieces still add up to the lot; of places within a hair of the same cost, the
    // ones nearer the exact cut (a tenth of a mm² per millimetre moved), which keep it
    // straightest.
    const auto moved = [&] {
      double mm = 0;
      double lot_change = 0;
      for (const std::int32_t e : edges) {
        const auto ei = static_cast<std::size_t>(e);
        mm += geometry::distance(chosen[e].at, exact[e]) * 1000;
        lot_change += cross(ring[ei].at, chosen[e].at, ring[(ei + 1) % n].at) / 2;
      }
      return std::pair{mm, std::fabs(lot_change)};
    };
    const auto score = [&] {
      const auto [mm, lot_change] = moved();
      return std::fabs(seed_area() - area) + lot_change + 1e-4 * mm;
    };
    double best = score();
    // The ends of one chord move together (pairs of edges in the piece's order); a few rounds
    // over the chords settle cuts with several.
    for (int round = 0; round < 3; ++round) {
      for (std::size_t k = 0; k < edges.size(); k += 2) {
        const std::int32_t e1 = edges[k];
        const bool pair = k + 1 < edges.size();
        const std::int32_t e2 = pair ? edges[k + 1] : e1;
        Corner best1 = chosen[e1];
        Corner best2 = chosen[e2];
        for (const Corner& c1 : options[e1]) {
          chosen[e1] = c1;
          for (const Corner& c2 : pair ? options[e2] : std::vector<Corner>{c1}) {
            chosen[e2] = c2;
            if (const double v = score(); v < best - 1e-12) {
              best = v;
              best1 = c1;
              best2 = c2;
            }
          }
        }
        chosen[e1] = best1;
        chosen[e2] = best2;
      }
    }
    const double gap = std::fabs(seed_area() - area);
    if (off_edge == kOnEdge) {
      best_gap = gap;
      trial = chosen;
      if (gap <= kCloseEnough) break;
    } else if (gap >= best_gap) {
      chosen = trial;  // the millimetre off the edge bought nothing
    }
  }
  // New points for the places chosen that are no corner of the ring.
  for (const std::int32_t e : edges) {
    Corner& c = chosen[e];
    if (c.id == 0) {
      fresh.push_back(c.at);
      c.id = -static_cast<std::int32_t>(fresh.size());
    }
  }
  std::vector<std::vector<Corner>> pieces;
  for (const Piece& piece : cut.pieces) {
    std::vector<Corner> corners;
    for (const Node& node : piece.nodes) {
      const Corner c =
          node.corner >= 0 ? ring[static_cast<std::size_t>(node.corner)] : chosen[node.edge];
      if (corners.empty() || corners.back().id != c.id) corners.push_back(c);
    }
    while (corners.size() > 1 && corners.front().id == corners.back().id) corners.pop_back();
    pieces.push_back(std::move(corners));
  }
  // The seed's piece first.
  std::rotate(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(cut.seed_piece),
              pieces.begin() + static_cast<std::ptrdiff_t>(cut.seed_piece) + 1);
  return pieces;
}

std::string not_reached(const std::string& lot, double area, const OffsetSolution& s) {
  return "画地 " + lot + " からこの向きの一本の線で一続きの部分として " + area_text(area) +
         " を切り取ることはできません（切り取れる面積は " + area_text(s.below) + " までと " +
         area_text(s.above) + " から）。何も書き出していません";
}

// A name of the new points that no point of the survey begins with.
std::string free_prefix(const SurveyStore& store) {
  static constexpr std::array<const char*, 8> kTried = {"N", "B", "K", "S", "T", "D", "P", "BN"};
  for (const char* prefix : kTried) {
    bool used = false;
    for (std::int32_t p = 1; p <= store.max_point_no && !used; ++p) {
      if (store.pt_state[SurveyStore::idx(p)] == kNoCoordinate) continue;
      used = trim_blanks(store.pt_name[SurveyStore::idx(p)]).starts_with(prefix);
    }
    if (!used) return prefix;
  }
  return "分筆";
}

double segment_distance(const Point& p, const Point& a, const Point& b) {
  const double dn = b.north - a.north;
  const double de = b.east - a.east;
  const double len2 = dn * dn + de * de;
  double t = len2 > 0 ? ((p.north - a.north) * dn + (p.east - a.east) * de) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return geometry::distance(p, Point{a.north + t * dn, a.east + t * de});
}

}  // namespace

std::string default_piece_name(const std::string& lot, std::size_t k) {
  if (k == 0) return lot;
  if (k < 20) {
    // ① is U+2460; ② … ⑳ follow it.
    const auto code = static_cast<char32_t>(0x2460 + k);
    std::string s;
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
    return s;
  }
  return "(" + std::to_string(k + 1) + ")";
}

std::int32_t parcel_named(const SurveyStore& store, const std::string& name) {
  const std::string wanted = lot_name_key(name);
  if (wanted.empty()) return 0;
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    if (trim_blanks(store.parcel_label[SurveyStore::idx(k)]) == wanted) return k;
  }
  return 0;
}

std::int32_t point_named(const SurveyStore& store, const std::string& name) {
  const std::string wanted = to_narrow(trim_blanks(name));
  if (wanted.empty()) return 0;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] == kNoCoordinate) continue;
    if (to_narrow(trim_blanks(store.pt_name[SurveyStore::idx(p)])) == wanted) return p;
  }
  // No point of that name: a point number.
  if (wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() <= 6) {
    const std::int32_t p = std::stoi(wanted);
    if (p >= 1 && p <= store.max_point_no && store.pt_state[SurveyStore::idx(p)] != kNoCoordinate) {
      return p;
    }
  }
  return 0;
}

std::vector<std::int32_t> lot_corners(const SurveyStore& store, std::int32_t parcel) {
  std::vector<std::int32_t> ring;
  for (const std::int32_t p : store.boundary(parcel)) {
    if (!ring.empty() && point_of(store, ring.back()) == point_of(store, p)) continue;
    ring.push_back(p);
  }
  while (ring.size() > 1 && point_of(store, ring.front()) == point_of(store, ring.back())) {
    ring.pop_back();
  }
  return ring;
}

Division divide(const SurveyStore& store, const Request& request) {
  Division result;
  const auto refuse = [&](std::string text) {
    Division refused;
    refused.error = std::move(text);
    return refused;
  };
  const std::string lot = lot_name_key(request.lot);
  const std::int32_t parcel = parcel_named(store, request.lot);
  if (parcel == 0) return refuse("画地 " + request.lot + " はこのファイルにありません");
  result.parcel = parcel;

  // The lot's ring, counter-clockwise as the cut's geometry takes it.
  std::vector<Corner> ring;
  for (const std::int32_t p : lot_corners(store, parcel)) ring.push_back({point_of(store, p), p});
  double twice = twice_area_of(places(ring));
  if (ring.size() < 3 || twice == 0) return refuse("画地 " + lot + " には面積がありません");
  if (!simple_ring(places(ring))) {
    return refuse("画地 " + lot + " の境界が自らと交わるか接するため、分筆できません");
  }
  const bool reversed = twice < 0;
  if (reversed) std::reverse(ring.begin(), ring.end());
  result.lot_area = std::fabs(twice) / 2;

  if (request.parts != 0) {
    if (request.mode == Mode::kThrough) {
      return refuse(
          "等分（--parts）は平行（--parallel）か垂直（--perpendicular）で指定してください");
    }
    if (request.parts < 2 || request.parts > kMaxParts) {
      return refuse("等分の数は 2 以上 " + std::to_string(kMaxParts) + " 以下にしてください");
    }
  } else if (!request.area) {
    return refuse("面積（--area）か等分の数（--parts）を指定してください");
  } else if (!(*request.area > 0)) {
    return refuse("面積は 0 より大きくしてください");
  } else if (*request.area >= result.lot_area) {
    return refuse("面積 " + area_text(*request.area) + " は画地 " + lot + " の面積 " +
                  area_text(result.lot_area) + " より小さくしてください");
  }

  const std::int32_t first = point_named(store, request.first);
  const std::int32_t second = point_named(store, request.second);
  if (first == 0) return refuse("点 " + request.first + " はこのファイルにありません");
  if (second == 0) return refuse("点 " + request.second + " はこのファイルにありません");
  const Point a = point_of(store, first);
  const Point b = point_of(store, second);
  if (first == second || geometry::distance(a, b) < kMillimetre) {
    return refuse("点 " + request.first + " と " + request.second + " が同じ位置です");
  }
  const auto corner_index = [&](std::int32_t p) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (ring[i].id == p || ring[i].at == point_of(store, p)) return i;
    }
    return std::nullopt;
  };
  const std::size_t n = ring.size();

  std::vector<Point> fresh;
  std::vector<std::vector<Corner>> pieces;
  std::vector<double> targets;
  if (request.mode == Mode::kThrough) {
    const auto p = corner_index(first);
    const auto q = corner_index(second);
    if (!p) return refuse("点 " + request.first + " は画地 " + lot + " の角ではありません");
    if (!q || (*q != (*p + 1) % n && *p != (*q + 1) % n)) {
      return refuse("点 " + request.second + " は画地 " + lot + " の角 " + request.first +
                    " の隣の角ではありません");
    }
    const int dir = *q == (*p + 1) % n ? 1 : -1;
    const double area = *request.area;
    const CornerCut cut = solve_through(places(ring), *p, dir, area);
    if (cut.reach != Reach::kFound) {
      return refuse("角 " + request.first + " を通る一本の線で、角 " + request.second +
                    " の側に一続きの部分として " + area_text(area) +
                    " を切り取ることはできません。" + "何も書き出していません");
    }
    // The two pieces as nodes: the cut's end is the one node off the corners.
    ExactCut exact;
    Piece held;
    Piece rest;
    const auto at = [&](std::size_t j) {
      const std::size_t step = (j + 1) % n;
      return dir > 0 ? (*p + step) % n : (*p + n - step) % n;
    };
    const Node end{cut.end, -1, static_cast<std::int32_t>(cut.edge)};
    held.nodes.push_back(Node{ring[*p].at, static_cast<std::int32_t>(*p), -1});
    for (std::size_t j = 0; j <= cut.span; ++j) {
      held.nodes.push_back(Node{ring[at(j)].at, static_cast<std::int32_t>(at(j)), -1});
    }
    held.nodes.push_back(end);
    rest.nodes.push_back(end);
    for (std::size_t j = cut.span + 1; j + 1 < n; ++j) {
      rest.nodes.push_back(Node{ring[at(j)].at, static_cast<std::int32_t>(at(j)), -1});
    }
    rest.nodes.push_back(Node{ring[*p].at, static_cast<std::int32_t>(*p), -1});
    if (dir < 0) {  // walked against the ring: turn both to run counter-clockwise
      std::reverse(held.nodes.begin(), held.nodes.end());
      std::reverse(rest.nodes.begin(), rest.nodes.end());
    }
    exact.pieces = {held, rest};
    exact.seed_piece = 0;
    pieces = round_cut(ring, exact, area, fresh);
    result.cuts.push_back({ring[*p].at, cut.end});
    targets = {area, 0};
  } else {
    // The family of cut lines and the corner the piece grows from.
    const Point dir{(b.north - a.north) / geometry::distance(a, b),
                    (b.east - a.east) / geometry::distance(a, b)};
    LineFamily family;
    family.origin = a;
    std::size_t seed = 0;
    if (request.mode == Mode::kPerpendicular) {
      family.normal_north = dir.north;
      family.normal_east = dir.east;
      if (const auto p = corner_index(first)) {
        seed = *p;
      } else {  // the corner nearest the point stands for it
        for (std::size_t i = 1; i < n; ++i) {
          if (geometry::distance(ring[i].at, a) < geometry::distance(ring[seed].at, a)) seed = i;
        }
      }
    } else {
      family.normal_north = -dir.east;
      family.normal_east = dir.north;
      const auto p = corner_index(first);
      const auto q = corner_index(second);
      const bool side = p && q && (*q == (*p + 1) % n || *p == (*q + 1) % n);
      if (side) {
        // A side of the lot: the strip along it, so the offset grows into the lot.
        const std::size_t from = *q == (*p + 1) % n ? *p : *q;
        const Point inward{ring[from].at.north + family.normal_north,
                           ring[from].at.east + family.normal_east};
        if (cross(ring[from].at, ring[(from + 1) % n].at, inward) < 0) {
          family.normal_north = -family.normal_north;
          family.normal_east = -family.normal_east;
        }
        seed = *p;
      } else {
        // A line away from the lot (a road's edge): the offset grows towards the lot.
        Point mean{0, 0};
        for (const Corner& c : ring) {
          mean.north += c.at.north / static_cast<double>(n);
          mean.east += c.at.east / static_cast<double>(n);
        }
        if (family.offset(mean) < 0) {
          family.normal_north = -family.normal_north;
          family.normal_east = -family.normal_east;
        }
        for (std::size_t i = 1; i < n; ++i) {
          if (family.offset(ring[i].at) < family.offset(ring[seed].at)) seed = i;
        }
      }
    }
    const int cuts = request.parts != 0 ? request.parts - 1 : 1;
    const double each = request.parts != 0 ? result.lot_area / request.parts : *request.area;
    std::vector<Corner> left = ring;  // what is still to be cut
    for (int k = 0; k < cuts; ++k) {
      const std::vector<Point> pts = places(left);
      if (k > 0) {  // the next piece grows from the last cut
        seed = 0;
        for (std::size_t i = 1; i < pts.size(); ++i) {
          if (family.offset(pts[i]) < family.offset(pts[seed])) seed = i;
        }
      }
      const OffsetSolution solution = solve_offset(pts, family, seed, each);
      if (solution.reach == Reach::kNotConnected) return refuse(not_reached(lot, each, solution));
      if (solution.reach != Reach::kFound) {
        return refuse("画地 " + lot + " からこの向きで " + area_text(each) +
                      " を切り取れませんでした。何も書き出していません");
      }
      const Split split = split_at(pts, family, solution.t, seed);
      if (!split.ok) return refuse("画地 " + lot + " を切る線が求まりませんでした");
      ExactCut exact{split.pieces, split.seed_piece};
      std::vector<std::vector<Corner>> cut = round_cut(left, exact, each, fresh);
      if (request.parts != 0 && cut.size() != 2) {
        return refuse("画地 " + lot + " はこの向きの平行な線では " + std::to_string(request.parts) +
                      " 個の一続きの部分に等分できません。何も書き出していません");
      }
      // The cut's chords: the sides of the seed's piece that lie on the cut line.
      const std::vector<Corner>& held = cut.front();
      for (std::size_t i = 0; i < held.size(); ++i) {
        const Corner& u = held[i];
        const Corner& v = held[(i + 1) % held.size()];
        if (std::fabs(family.offset(u.at) - solution.t) < 2 * kMillimetre &&
            std::fabs(family.offset(v.at) - solution.t) < 2 * kMillimetre) {
          result.cuts.push_back({u.at, v.at});
        }
      }
      pieces.push_back(cut.front());
      targets.push_back(each);
      if (k + 1 == cuts) {
        for (std::size_t i = 1; i < cut.size(); ++i) {
          pieces.push_back(cut[i]);
          targets.push_back(0);
        }
      } else {
        left = cut[1];
      }
    }
  }

  // Every piece must be a sound lot.
  for (const auto& piece : pieces) {
    if (piece.size() < 3 || twice_area_of(places(piece)) <= 0) {
      return refuse("画地 " + lot + " の分筆で面積のない部分ができるため、分筆できません");
    }
  }

  // Names of the pieces.
  if (request.names.size() > pieces.size()) {
    return refuse("名前（--names）が " + std::to_string(request.names.size()) + " 個ありますが、" +
                  "分筆でできる画地は " + std::to_string(pieces.size()) + " 個です");
  }
  std::set<std::string> taken;
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    if (k != parcel)
      taken.insert(std::string(trim_blanks(store.parcel_label[SurveyStore::idx(k)])));
  }
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::string name =
        k < request.names.size() ? request.names[k] : default_piece_name(lot, k);
    const std::string key = lot_name_key(name);
    if (key.empty()) return refuse("画地の名前が空です");
    if (utf8::take(to_narrow(trim_blanks(name)), SurveyStore::kLabelLength).size() <
        to_narrow(trim_blanks(name)).size()) {
      return refuse("画地の名前 " + name + " が長すぎます（" +
                    std::to_string(SurveyStore::kLabelLength) + " 文字まで）");
    }
    if (!taken.insert(key).second) return refuse("画地の名前 " + name + " はすでに使われています");
    PieceResult piece;
    piece.name = key;
    piece.target = targets[k];
    result.pieces.push_back(piece);
  }

  // The new points: numbers after the survey's largest, names from the prefix.
  if (std::int64_t{store.max_point_no} + static_cast<std::int64_t>(fresh.size()) >
      SurveyStore::kMaxPointNo) {
    return refuse("新しい点に付ける番号が " + std::to_string(SurveyStore::kMaxPointNo) +
                  " を超えます");
  }
  const std::string prefix =
      request.point_prefix.empty() ? free_prefix(store) : to_narrow(request.point_prefix);
  // A SIMA record ends its fields with commas, and a boundary record keeps 15 characters of
  // a name: a comma would split the record, a long prefix leave no room for the number.
  if (prefix.find_first_of(",\r\n") != std::string::npos ||
      utf8::take(prefix, 10).size() < prefix.size()) {
    return refuse("新しい点の名前の頭 " + request.point_prefix +
                  " は使えません（コンマを含まない 10 文字までにしてください）");
  }
  std::set<std::string> names_in_use;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] != kNoCoordinate) {
      names_in_use.insert(std::string(trim_blanks(store.pt_name[SurveyStore::idx(p)])));
    }
  }
  int counter = 1;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    std::string name;
    do {
      name = prefix + std::to_string(counter++);
    } while (names_in_use.count(name));
    result.new_points.push_back(
        NewPoint{store.max_point_no + 1 + static_cast<std::int32_t>(i), name, fresh[i]});
  }
  const auto number_of = [&](const Corner& c) {
    return c.id > 0 ? c.id : store.max_point_no - c.id;  // -1 - i gives max + 1 + i
  };

  // The pieces in the lot's sense, each from its corner that comes first in the lot.
  std::map<std::int32_t, std::size_t> lot_place;
  for (std::size_t i = 0; i < ring.size(); ++i) lot_place[ring[i].id] = reversed ? n - i : i;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    std::vector<Corner> piece = pieces[k];
    if (reversed) std::reverse(piece.begin(), piece.end());
    std::size_t start = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const auto place = [&](std::size_t j) {
        const auto it = lot_place.find(piece[j].id);
        return it == lot_place.end() ? n + 1 : it->second;
      };
      if (place(i) < place(start)) start = i;
    }
    std::rotate(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(start), piece.end());
    result.pieces[k].area = std::fabs(twice_area_of(places(piece))) / 2;
    for (const Corner& c : piece) result.pieces[k].points.push_back(number_of(c));
  }

  // New points on a side of another lot go into that lot's boundary.
  for (const NewPoint& np : result.new_points) {
    for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
      if (k == parcel) continue;
      const std::vector<std::int32_t> other = lot_corners(store, k);
      for (std::size_t i = 0; i < other.size() && other.size() >= 2; ++i) {
        const std::int32_t u = other[i];
        const std::int32_t v = other[(i + 1) % other.size()];
        const Point pu = point_of(store, u);
        const Point pv = point_of(store, v);
        if (geometry::distance(np.at, pu) < 1e-6 || geometry::distance(np.at, pv) < 1e-6) continue;
        if (segment_distance(np.at, pu, pv) <= kNeighbourReach + 1e-9) {
          result.insertions.push_back(Insertion{k, np.number, u, v});
        }
      }
    }
  }
  return result;
}

SurveyStore divided_store(const SurveyStore& store, const Division& division) {
  SurveyStore out = store;
  for (const NewPoint& np : division.new_points) {
    out.grow_points(np.number);
    const auto i = SurveyStore::idx(np.number);
    out.set_point(np.number, np.at);
    out.pt_name[i] = np.name;
    out.pt_state[i] = kBoundary;
    out.max_point_no = std::max(out.max_point_no, np.number);
  }
  // Insertions by the neighbour's side, nearest its first corner first.
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::vector<std::int32_t>> into;
  for (const Insertion& ins : division.insertions) {
    into[{ins.parcel, ins.after, ins.before}].push_back(ins.point);
  }
  const auto place = [&](std::int32_t p) { return point_of(out, p); };
  for (auto& [key, points] : into) {
    const Point from = place(std::get<1>(key));
    std::sort(points.begin(), points.end(), [&](std::int32_t x, std::int32_t y) {
      return geometry::distance(place(x), from) < geometry::distance(place(y), from);
    });
  }
  const auto inserted = [&](std::int32_t k, std::int32_t u, std::int32_t v) {
    const auto it = into.find({k, u, v});
    return it == into.end() ? std::vector<std::int32_t>{} : it->second;
  };

  const std::int32_t count = store.parcel_count;
  const auto extra = static_cast<std::int32_t>(division.pieces.size()) - 1;
  std::vector<std::int32_t> verts{0};
  std::vector<std::int32_t> first(SurveyStore::idx(count + extra) + 1, 0);
  std::vector<std::int32_t> last(first.size(), 0);
  const auto put_piece = [&](std::int32_t k, const PieceResult& piece) {
    first[SurveyStore::idx(k)] = static_cast<std::int32_t>(verts.size());
    verts.insert(verts.end(), piece.points.begin(), piece.points.end());
    last[SurveyStore::idx(k)] = static_cast<std::int32_t>(verts.size()) - 1;
  };
  for (std::int32_t k = 1; k <= count; ++k) {
    const auto q = SurveyStore::idx(k);
    if (k == division.parcel) {
      put_piece(k, division.pieces.front());
      continue;
    }
    first[q] = static_cast<std::int32_t>(verts.size());
    const std::int32_t f = store.parcel_first[q];
    const std::int32_t l = store.parcel_last[q];
    for (std::int32_t j = f; j <= l; ++j) {
      const std::int32_t u = store.vertex_pt[SurveyStore::idx(j)];
      verts.push_back(u);
      // The boundary closes from its last record to its first unless the file repeats it.
      const bool closing = j == l;
      const std::int32_t v = store.vertex_pt[SurveyStore::idx(closing ? f : j + 1)];
      if (closing && place(u) == place(v)) continue;
      // The insertions were found on the neighbour's own corners in its order.
      for (const std::int32_t p : inserted(k, u, v)) verts.push_back(p);
    }
    last[q] = static_cast<std::int32_t>(verts.size()) - 1;
  }
  for (std::int32_t e = 0; e < extra; ++e) {
    put_piece(count + 1 + e, division.pieces[SurveyStore::idx(e + 1)]);
  }
  out.grow_vertices(static_cast<std::int32_t>(verts.size()));
  std::copy(verts.begin(), verts.end(), out.vertex_pt.begin());
  out.vertex_next = static_cast<std::int32_t>(verts.size());
  out.grow_parcels(count + extra + 1);
  std::int32_t regno = 0;
  for (std::int32_t k = 1; k <= count; ++k) {
    regno = std::max(regno, store.parcel_regno[SurveyStore::idx(k)]);
  }
  for (std::int32_t k = 1; k <= count + extra; ++k) {
    out.parcel_first[SurveyStore::idx(k)] = first[SurveyStore::idx(k)];
    out.parcel_last[SurveyStore::idx(k)] = last[SurveyStore::idx(k)];
  }
  for (std::size_t i = 0; i < division.pieces.size(); ++i) {
    const std::int32_t k = i == 0 ? division.parcel : count + static_cast<std::int32_t>(i);
    out.parcel_label[SurveyStore::idx(k)] =
        utf8::take_padded(division.pieces[i].name, SurveyStore::kLabelLength);
    if (i > 0) out.parcel_regno[SurveyStore::idx(k)] = ++regno;
  }
  // The list's order: the pieces follow the lot.
  std::vector<std::int32_t> order{0};
  for (std::int32_t n = 1; n <= count; ++n) {
    const std::int32_t k = store.parcel_order[SurveyStore::idx(n)];
    order.push_back(k);
    if (k == division.parcel) {
      for (std::int32_t e = 0; e < extra; ++e) order.push_back(count + 1 + e);
    }
  }
  for (std::size_t n = 1; n < order.size(); ++n) out.parcel_order[n] = order[n];
  out.parcel_count = count + extra;
  return out;
}

}  // namespace kelvara::division
