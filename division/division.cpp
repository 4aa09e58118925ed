#include "division/division.h"

#include <algorithm>
#include <array>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <map>
#include <set>

#include "core/land_area.h"
#include "core/numeric.h"
#include "core/parcel_list.h"
#include "core/sima_reader.h"
#include "division/cut.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/scripted.h"
#include "platform/utf8.h"

namespace kelvara::division {
namespace {

namespace bg = boost::geometry;

constexpr double kMillimetre = 0.001;
// A new corner is within this of the line of the edge it stands on: the nearest millimetre
// place to a point of any line is at most half a millimetre along each axis from it.
constexpr double kOnEdge = 0.00075;
constexpr double kNeighbourReach = 0.001;  // a new point this near a neighbour's side joins it
constexpr int kMaxParts = 100;

// A corner of a ring being cut: its place and its point (a number of the survey, or a new
// point: -1 - its index among the new points). A new point stands on a side of the lot: side is
// that side's first corner in the lot's ring (-1 for the lot's own corners), so that a later cut
// keeps its corners on the same line rather than on the line between two rounded points.
struct Corner {
  Point at;
  std::int32_t id = 0;
  std::int32_t side = -1;
};

std::string area_text(double area) {
  // A figure no lot reaches is named in short form rather than in hundreds of digits.
  if (!std::isfinite(area) || std::fabs(area) >= 1e12) return "1,000,000,000,000 m² 以上";
  return fmt_fixed(area, 0, 6) + " m²";
}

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

// A place in whole millimetres, as the coordinate-method table takes it.
std::int64_t millimetres(double metres) { return std::llround(metres / kMillimetre); }

// Twice the area of a ring of places in mm², exact for places on the millimetre (as the
// survey's corners and every new corner are): the figure the area table and the 地積 are cut
// from.
std::int64_t twice_area_mm2(const std::vector<const Point*>& ring) {
  std::int64_t sum = 0;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = *ring[i];
    const Point& b = *ring[(i + 1) % n];
    sum += millimetres(a.north) * millimetres(b.east) - millimetres(b.north) * millimetres(a.east);
  }
  return sum < 0 ? -sum : sum;
}

// What the piece asked for must reach: without a land category, the area itself, met when
// within kAreaSlack; with one, the 地積 asked under the registry's cut (an area of 宅地 asked as
// 150 is met by any area from 150.00 to just under 150.01).
constexpr double kAreaSlack = 0.001;
struct Goal {
  double target = 0;       // m²: the area asked, or the middle of the 地積's span
  std::string category;    // the land category, or empty
  std::string registered;  // the 地積 asked, in the register's form (with a category)
  double rest_target = 0;  // m² of what is left after the cut, when it matters (the last part)
  // How far the double area (mm²) misses the goal, in m²: 0 when met.
  double miss(std::int64_t twice) const {
    const double area = static_cast<double>(twice) / 2e6;
    if (category.empty()) return std::max(0.0, std::fabs(area - target) - kAreaSlack);
    if (registered_area_text(twice, category) == registered) return 0;
    return std::fabs(area - target);
  }
};

// The millimetre places a new corner may take on the edge a-b near the exact point, no further
// than off_edge from the line of the lot's side it stands on (from line_a to line_b).
std::vector<Corner> candidates(const Corner& a, const Corner& b, const Point& line_a,
                               const Point& line_b, std::int32_t side, const Point& exact,
                               double off_edge, double reach) {
  std::vector<Corner> found;
  const double len = geometry::distance(a.at, b.at);
  const double line_len = geometry::distance(line_a, line_b);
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
      const double off = std::fabs(cross(line_a, line_b, g)) / line_len;
      if (along <= 0 || along >= 1 || off > off_edge + 1e-9) continue;
      found.push_back(Corner{g, 0, side});  // a new point; its id is given when chosen
    }
  }
  if (found.empty()) {
    found.push_back(Corner{Point{base_n * kMillimetre, base_e * kMillimetre}, 0, side});
  }
  return found;
}

// One cut, solved exactly: the pieces as nodes of the ring cut, the seed's piece first among
// what the caller looks at.
struct ExactCut {
  std::vector<Piece> pieces;
  std::size_t seed_piece = 0;
};

struct RoundedCut {
  std::vector<std::vector<Corner>> pieces;  // the seed's piece first
  bool met = false;                         // the goal is reached
  // With a land category and the goal not met: the nearest 地積 the places tried give below
  // and above the one asked (empty when none).
  std::string below, above;
};

// Chooses the millimetre places of the cut's new corners so that the seed's piece meets the
// goal, and gives the pieces as corners. lot is the lot's own ring (the sides new corners
// stand on); fresh gathers the new points.
RoundedCut round_cut(const std::vector<Corner>& lot, const std::vector<Corner>& ring,
                     const ExactCut& cut, const Goal& goal, std::vector<Point>& fresh) {
  const std::size_t n = ring.size();
  // The edges the cut crosses, in the order the seed's piece meets them.
  std::vector<std::int32_t> edges;
  std::map<std::int32_t, Point> exact;
  for (const Node& node : cut.pieces[cut.seed_piece].nodes) {
    if (node.corner >= 0) continue;
    if (!exact.count(node.edge)) edges.push_back(node.edge);
    exact[node.edge] = node.at;
  }
  // The line of the lot's side each edge lies on, and that side.
  struct Line {
    Point a, b;
    std::int32_t side = -1;
  };
  std::map<std::int32_t, Line> lines;
  for (const std::int32_t e : edges) {
    const auto ei = static_cast<std::size_t>(e);
    const Corner& u = ring[ei];
    const Corner& v = ring[(ei + 1) % n];
    std::int32_t side = -1;
    if (u.id < 0 && v.id >= 0) side = u.side;
    if (v.id < 0 && u.id >= 0) side = v.side;
    if (side < 0 && u.id >= 0 && v.id >= 0) {
      for (std::size_t i = 0; i < lot.size(); ++i) {
        if (lot[i].id == u.id && lot[(i + 1) % lot.size()].id == v.id) {
          side = static_cast<std::int32_t>(i);
        }
      }
    }
    if (side >= 0) {
      const auto si = static_cast<std::size_t>(side);
      lines[e] = Line{lot[si].at, lot[(si + 1) % lot.size()].at, side};
    } else {
      lines[e] = Line{u.at, v.at, -1};
    }
  }
  std::map<std::int32_t, Corner> chosen;
  std::vector<const Point*> places_of;
  const auto twice_of = [&](const Piece& piece) {
    places_of.resize(piece.nodes.size());
    for (std::size_t i = 0; i < piece.nodes.size(); ++i) {
      const Node& node = piece.nodes[i];
      places_of[i] = node.corner >= 0 ? &ring[static_cast<std::size_t>(node.corner)].at
                                      : &chosen[node.edge].at;
    }
    return twice_area_mm2(places_of);
  };
  const auto seed_twice = [&] { return twice_of(cut.pieces[cut.seed_piece]); };
  // The last of equal parts: what is left must be a part too.
  const Piece* other =
      goal.rest_target > 0 && cut.pieces.size() == 2 ? &cut.pieces[1 - cut.seed_piece] : nullptr;
  // What a choice costs, compared in order: how far it misses the goal; then the area the lot
  // (and the neighbour across the side) gains or loses where a new corner stands off its side,
  // so that the pieces still add up to the lot, with a tenth of a mm² per millimetre moved from
  // the exact cut (of near ties, the straightest cut). The area is never traded for the lot's:
  // a placement that meets the goal beats every one that does not.
  struct Cost {
    double miss = 0;
    double rest = 0;
    bool operator<(const Cost& o) const {
      if (std::fabs(miss - o.miss) > 1e-9) return miss < o.miss;
      return rest < o.rest - 1e-12;
    }
  };
  std::map<std::string, double> reached;  // 地積 of the places tried, with a category
  const auto score = [&] {
    const std::int64_t twice = seed_twice();
    if (!goal.category.empty()) {
      std::string text = registered_area_text(twice, goal.category);
      const double value = std::strtod(text.c_str(), nullptr);
      reached.emplace(std::move(text), value);
    }
    double rest = 0;
    for (const std::int32_t e : edges) {
      const Line& line = lines[e];
      rest += geometry::distance(chosen[e].at, exact[e]) * 0.1;
      rest += std::fabs(cross(line.a, chosen[e].at, line.b)) / 2;
    }
    double miss = goal.miss(twice);
    if (other != nullptr) {
      const double left = static_cast<double>(twice_of(*other)) / 2e6;
      miss = std::max(miss, std::max(0.0, std::fabs(left - goal.rest_target) - kAreaSlack));
    }
    return Cost{miss, rest};
  };
  std::map<std::int32_t, Corner> kept;
  Cost kept_cost;
  // First the places next to the exact corner; when none meets the goal, places further along
  // the side and up to a millimetre off it (what a neighbour takes as a point of its side).
  constexpr std::array<std::pair<double, double>, 4> kStages = {
      std::pair{kOnEdge, 1.5 * kMillimetre}, std::pair{kMillimetre, 2.5 * kMillimetre},
      std::pair{kMillimetre, 6 * kMillimetre}, std::pair{kMillimetre, 20 * kMillimetre}};
  for (std::size_t stage = 0; stage < kStages.size(); ++stage) {
    const auto [off_edge, reach] = kStages[stage];
    std::map<std::int32_t, std::vector<Corner>> options;
    for (const std::int32_t e : edges) {
      const auto ei = static_cast<std::size_t>(e);
      const Line& line = lines[e];
      options[e] = candidates(ring[ei], ring[(ei + 1) % n], line.a, line.b, line.side, exact[e],
                              off_edge, reach);
    }
    chosen.clear();
    for (const std::int32_t e : edges) {  // start at the nearest millimetre place
      const auto& opts = options[e];
      chosen[e] =
          *std::min_element(opts.begin(), opts.end(), [&](const Corner& x, const Corner& y) {
            return geometry::distance(x.at, exact[e]) < geometry::distance(y.at, exact[e]);
          });
    }
    Cost best = score();
    // The ends of one chord move together (pairs of edges in the piece's order); a few rounds
    // over the chords settle cuts with several.
    for (int round = 0; round < 3; ++round) {
      bool changed = false;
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
            if (const Cost v = score(); v < best) {
              best = v;
              best1 = c1;
              best2 = c2;
              changed = true;
            }
          }
        }
        chosen[e1] = best1;
        chosen[e2] = best2;
      }
      if (!changed || edges.size() <= 2) break;
    }
    if (stage == 0 || best < kept_cost) {
      kept = chosen;
      kept_cost = best;
    }
    if (kept_cost.miss == 0) break;
  }
  chosen = kept;
  RoundedCut result;
  result.met = kept_cost.miss == 0;
  if (!result.met && !goal.category.empty()) {
    const double asked = std::strtod(goal.registered.c_str(), nullptr);
    for (const auto& [text, value] : reached) {
      if (value < asked &&
          (result.below.empty() || value > std::strtod(result.below.c_str(), nullptr))) {
        result.below = text;
      }
      if (value > asked &&
          (result.above.empty() || value < std::strtod(result.above.c_str(), nullptr))) {
        result.above = text;
      }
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
  std::vector<std::vector<Corner>>& pieces = result.pieces;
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
  return result;
}

// The area of a piece's corners in m², as the table computes it.
double area_of(const std::vector<Corner>& piece) {
  std::vector<const Point*> ring;
  ring.reserve(piece.size());
  for (const Corner& c : piece) ring.push_back(&c.at);
  return static_cast<double>(twice_area_mm2(ring)) / 2e6;
}

std::string registered_missed(const Goal& goal, const RoundedCut& rounded) {
  std::string near;
  if (!rounded.below.empty()) near += rounded.below + " m²";
  if (!rounded.above.empty()) near += (near.empty() ? "" : " と ") + rounded.above + " m²";
  return "地目 " + goal.category + " で地積 " + goal.registered +
         " m² になる新しい点の置き方（1 mm 単位）がありません" +
         (near.empty() ? std::string() : "（近くで得られる地積は " + near + "）") +
         "。何も書き出していません";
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

std::vector<std::int32_t> parcels_named(const SurveyStore& store, const std::string& name) {
  std::vector<std::int32_t> found;
  const std::string wanted = lot_name_key(name);
  if (wanted.empty()) return found;
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    if (trim_blanks(store.parcel_label[SurveyStore::idx(k)]) == wanted) found.push_back(k);
  }
  return found;
}

std::int32_t parcel_named(const SurveyStore& store, const std::string& name) {
  const std::vector<std::int32_t> found = parcels_named(store, name);
  return found.empty() ? 0 : found.front();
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

std::map<std::string, std::pair<double, double>> point_places(const SurveyStore& store) {
  std::map<std::string, std::pair<double, double>> found;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] == kNoCoordinate) continue;
    const Point at = point_of(store, p);
    found.emplace(std::string(trim_blanks(store.pt_name[SurveyStore::idx(p)])),
                  std::pair{at.north, at.east});
  }
  return found;
}

std::map<std::string, std::pair<double, double>> point_places_in(const std::string& path) {
  if (!file_io::exists(path)) return {};
  const file_io::FileBytes file = file_io::read_whole_file(path);
  if (file.error) return {};
  SurveyStore survey;
  ScriptedMessages quiet;
  if (load_sima_bytes(survey, file.bytes, path, true, quiet).status != LoadStatus::kLoaded) {
    return {};
  }
  return point_places(survey);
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
  // Two lots of one 地番: which one is meant cannot be told, and the pieces' names would clash.
  if (const std::vector<std::int32_t> same = parcels_named(store, request.lot); same.size() > 1) {
    std::string which;
    for (const std::int32_t k : same) {
      which += (which.empty() ? "" : "、") + std::to_string(k) + " 番目";
    }
    return refuse("画地 " + lot + " がこのファイルに " + std::to_string(same.size()) +
                  " つあります（ファイルの " + which +
                  " の画地）。どれを分筆するか決められません。地番を直してから分筆してください");
  }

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
  } else if (!(*request.area < result.lot_area)) {
    return refuse("面積 " + area_text(*request.area) + " は画地 " + lot + " の面積 " +
                  area_text(result.lot_area) + " より小さくしてください");
  }

  // What the piece asked for must reach: with a land category, the 地積 asked. It must be one
  // the register can hold (hundredths of a m² for 宅地, whole m² for 畑 over 10 m²); the exact
  // cut aims at the middle of the areas that register as it.
  Goal goal;
  if (request.area) {
    goal.target = *request.area;
    if (!request.land_category.empty()) {
      if (!is_land_category(request.land_category)) {
        return refuse("地目 " + request.land_category + " は登記の地目ではありません");
      }
      goal.category = request.land_category;
      goal.registered = registered_area_text(*request.area, goal.category);
      const std::size_t dot = goal.registered.find('.');
      const double step = dot == std::string::npos ? 1.0 : 0.01;
      if (goal.registered.empty() ||
          std::fabs(std::strtod(goal.registered.c_str(), nullptr) - *request.area) > 1e-9) {
        return refuse("地目 " + goal.category + " の地積は " +
                      (step == 1.0 ? std::string("1 m²") : std::string("0.01 m²")) +
                      " 単位です。面積 " + fmt_fixed(*request.area, 0, 6) +
                      " m² は地積にできません（" + goal.registered +
                      " m² などを指定してください）");
      }
      goal.target = *request.area + step / 2;
      if (!(goal.target < result.lot_area)) {
        return refuse("地積 " + goal.registered + " m² は画地 " + lot + " の面積 " +
                      area_text(result.lot_area) + " より小さくしてください");
      }
    }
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
    const CornerCut cut = solve_through(places(ring), *p, dir, goal.target);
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
    RoundedCut rounded = round_cut(ring, ring, exact, goal, fresh);
    if (!rounded.met && !goal.category.empty()) return refuse(registered_missed(goal, rounded));
    pieces = std::move(rounded.pieces);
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
    const double each = request.parts != 0 ? result.lot_area / request.parts : goal.target;
    // The cuts from one side, each piece grown from the last cut. Each piece aims at an equal
    // share of what is left, so that the millimetre rounding does not pile up in the last one.
    const auto cut_all = [&](const LineFamily& lines,
                             std::size_t from) -> std::optional<std::string> {
      std::vector<Corner> left = ring;  // what is still to be cut
      for (int k = 0; k < cuts; ++k) {
        const std::vector<Point> pts = places(left);
        if (k > 0) {  // the next piece grows from the last cut
          from = 0;
          for (std::size_t i = 1; i < pts.size(); ++i) {
            if (lines.offset(pts[i]) < lines.offset(pts[from])) from = i;
          }
        }
        Goal step = goal;
        // Each part is what is left shared by the parts still to cut: the lot as its rounded
        // corners now make it, so that what a corner off a side gave or took is shared too.
        if (request.parts != 0) {
          step.target = area_of(left) / static_cast<double>(request.parts - k);
          if (k + 1 == cuts) step.rest_target = step.target;
        }
        const OffsetSolution solution = solve_offset(pts, lines, from, step.target);
        const double shown = request.parts != 0 ? each : *request.area;
        if (solution.reach == Reach::kNotConnected) return not_reached(lot, shown, solution);
        if (solution.reach != Reach::kFound) {
          return "画地 " + lot + " からこの向きで " + area_text(shown) +
                 " を切り取れませんでした。何も書き出していません";
        }
        const Split split = split_at(pts, lines, solution.t, from);
        if (!split.ok) return "画地 " + lot + " を切る線が求まりませんでした";
        ExactCut exact{split.pieces, split.seed_piece};
        RoundedCut rounded = round_cut(ring, left, exact, step, fresh);
        if (!rounded.met && !goal.category.empty()) return registered_missed(goal, rounded);
        std::vector<std::vector<Corner>>& cut = rounded.pieces;
        if (request.parts != 0 && cut.size() != 2) {
          return "画地 " + lot + " はこの向きの平行な線では " + std::to_string(request.parts) +
                 " 個の一続きの部分に等分できません。何も書き出していません";
        }
        // The cut's chords: the sides of the seed's piece that lie on the cut line.
        const std::vector<Corner>& held = cut.front();
        for (std::size_t i = 0; i < held.size(); ++i) {
          const Corner& u = held[i];
          const Corner& v = held[(i + 1) % held.size()];
          if (std::fabs(lines.offset(u.at) - solution.t) < 2 * kMillimetre &&
              std::fabs(lines.offset(v.at) - solution.t) < 2 * kMillimetre) {
            result.cuts.push_back({u.at, v.at});
          }
        }
        pieces.push_back(cut.front());
        targets.push_back(request.parts != 0 ? each : *request.area);
        if (k + 1 == cuts) {
          for (std::size_t i = 1; i < cut.size(); ++i) {
            pieces.push_back(cut[i]);
            targets.push_back(0);
          }
        } else {
          left = cut[1];
        }
      }
      return std::nullopt;
    };
    std::optional<std::string> failed = cut_all(family, seed);
    if (failed && request.mode == Mode::kPerpendicular && request.parts == 0) {
      // The piece holding P1 may lie on the far side of the cut from P2 (P1 is no end of the
      // lot along P1-P2): the same cut line, the piece on its other side.
      LineFamily back = family;
      back.normal_north = -family.normal_north;
      back.normal_east = -family.normal_east;
      pieces.clear();
      targets.clear();
      fresh.clear();
      result.cuts.clear();
      if (!cut_all(back, seed)) failed.reset();
    }
    if (failed) {
      pieces.clear();
      return refuse(*failed);
    }
  }

  // Every piece must be a sound lot.
  for (const auto& piece : pieces) {
    if (piece.size() < 3 || twice_area_of(places(piece)) <= 0) {
      return refuse("画地 " + lot + " の分筆で面積のない部分ができるため、分筆できません");
    }
  }
  // Slivers: a piece too small to be a lot, a new corner staked a hair from another point.
  if (!request.allow_slivers) {
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (const double small = area_of(pieces[k]); small < kMinPieceArea) {
        return refuse(
            "画地 " + lot + " の分筆で " + fmt_fixed(small, 0, 6) + " m² の細い部分（" +
            std::to_string(k + 1) + " 番目）ができます（" + fmt_fixed(kMinPieceArea, 0, 1) +
            " m² 未満）。意図した分筆なら、細い部分を許す指定（--allow-sliver）をしてください");
      }
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      std::string near;
      double gap = kMinCornerGap;
      for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
        if (store.pt_state[SurveyStore::idx(p)] == kNoCoordinate) continue;
        if (const double d = geometry::distance(fresh[i], point_of(store, p)); d < gap) {
          gap = d;
          near = "点 " + std::string(trim_blanks(store.pt_name[SurveyStore::idx(p)]));
        }
      }
      for (std::size_t j = 0; j < fresh.size(); ++j) {
        if (const double d = geometry::distance(fresh[i], fresh[j]); j != i && d < gap) {
          gap = d;
          near = "もう一つの新しい点";
        }
      }
      if (!near.empty()) {
        return refuse(
            "画地 " + lot + " の分筆で新しい点（X " + fmt_fixed(fresh[i].north, 0, 3) + "  Y " +
            fmt_fixed(fresh[i].east, 0, 3) + "）が" + near + " から " +
            fmt_fixed(gap * 1000, 0, 0) + " mm のところにできます（" +
            fmt_fixed(kMinCornerGap * 1000, 0, 0) +
            " mm 未満）。意図した分筆なら、細い部分を許す指定（--allow-sliver）をしてください");
      }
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
    if (encode_cp932(key).unmappable != 0) {
      return refuse("画地の名前 " + name +
                    " には SIMA ファイル（Shift_JIS）に書けない文字があります");
    }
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
  if (encode_cp932(prefix).unmappable != 0) {
    return refuse("新しい点の名前の頭 " + request.point_prefix +
                  " には SIMA ファイル（Shift_JIS）に書けない文字があります");
  }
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
