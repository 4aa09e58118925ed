#include "registry_map/map_fit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "geometry/box_tree.h"
#include "geometry/ring.h"

namespace kelvara::registry_map {
namespace {

using fitting::Model;
using geometry::Box;
using geometry::Point;

// The centre of area of a closed outline (taken about its first point, so that plane
// coordinates keep their millimetres); the mean of its points when it encloses nothing.
Point centroid(const std::vector<Position>& walk) {
  const geometry::Ring ring = geometry::build_ring(walk);
  const std::vector<Point>& r = ring.points;
  if (r.empty()) return {};
  const Point o = r.front();
  double a = 0, cn = 0, ce = 0, mn = 0, me = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Point p{r[i].north - o.north, r[i].east - o.east};
    const Point& next = r[(i + 1) % r.size()];
    const Point q{next.north - o.north, next.east - o.east};
    const double cross = p.north * q.east - q.north * p.east;
    a += cross;
    cn += (p.north + q.north) * cross;
    ce += (p.east + q.east) * cross;
    mn += p.north;
    me += p.east;
  }
  const double n = static_cast<double>(r.size());
  if (std::fabs(a) < 1e-9) return Point{o.north + mn / n, o.east + me / n};
  return Point{o.north + cn / (3 * a), o.east + ce / (3 * a)};
}

struct MapPlace {
  Position at;
  std::string name;
};

// The lots in both: the survey's outline and the map's, by the lot as the comparison matches it
// (大字名 and 地番, else 地番 alone).
struct CommonLot {
  std::vector<Position> survey;
  std::vector<Position> map;
};

std::vector<CommonLot> common_lots(const std::vector<SurveyParcel>& survey, const MapSet& maps) {
  const MapLotIndex index(maps);
  std::vector<CommonLot> lots;
  std::unordered_map<std::string, bool> seen;
  for (const SurveyParcel& s : survey) {
    if (s.boundary.size() < 3) continue;
    const std::string lot = plain_lot(s.label);
    if (!seen.try_emplace(lot, true).second) continue;
    // The parcel the comparison takes for the lot. Before the fit the map may lie anywhere, so
    // no parcel lies under the lot: where a 地番 repeats across 大字 the first is taken, as the
    // comparison takes it for a lot without a place.
    std::optional<MapParcelRef> ref = index.parcel_of(s);
    if (!ref) {
      if (const auto* same = index.parcels_of(s.label)) ref = same->front();
    }
    if (!ref) continue;
    const Parcel& p = index.parcel(*ref);
    if (p.exterior.size() < 3) continue;
    lots.push_back(CommonLot{s.boundary, ring_positions(maps.maps[ref->map], p.exterior)});
  }
  return lots;
}

// The first transform, map onto survey: a similarity through the lots' centroids (the lots that
// miss the others left out), or with one lot alone through its corners, taken in whichever
// order round the outline fits best. Sets radius to the reach of the point pairing.
std::optional<fitting::Transform> first_transform(const std::vector<CommonLot>& lots,
                                                  double& radius, std::string& error) {
  if (lots.empty()) {
    error =
        "測量と地図に地番の同じ筆がないため、地図を合わせられません（地図の合わせ込みは地番の一致す"
        "る筆から始めます）";
    return std::nullopt;
  }
  if (lots.size() >= 2) {
    std::vector<Point> from, to;
    for (const CommonLot& lot : lots) {
      from.push_back(centroid(lot.map));
      to.push_back(centroid(lot.survey));
    }
    const fitting::SettledFit settled = fitting::fit_settled(Model::kHelmert, from, to);
    if (settled.outcome.fit) {
      const auto& sigma = settled.outcome.fit->sigma0;
      // A lot's centroid moves with every corner the map has wrong; the corners lie within a few
      // times that spread.
      radius = sigma ? std::clamp(4 * *sigma, 1.0, 10.0) : 3.0;
      return settled.outcome.fit->transform;
    }
  }
  // One lot (or lots whose centroids fix nothing): its corners.
  const CommonLot& lot = lots.front();
  const geometry::Ring s = geometry::build_ring(lot.survey);
  const geometry::Ring m = geometry::build_ring(lot.map);
  if (s.size() != m.size() || s.size() < 3) {
    error = "地番の一致する筆が " + std::to_string(lots.size()) +
            " 筆しかなく、測量と地図で境界点の数も違うため、地図を合わせられません";
    return std::nullopt;
  }
  const std::size_t n = s.size();
  std::optional<fitting::Fit> best;
  double best_rss = 0;
  for (const bool reverse : {false, true}) {
    for (std::size_t k = 0; k < n; ++k) {
      std::vector<Point> to;
      for (std::size_t i = 0; i < n; ++i)
        to.push_back(s.points[reverse ? (k + n - i) % n : (i + k) % n]);
      const fitting::FitOutcome o = fitting::fit_points(Model::kHelmert, m.points, to);
      if (!o.fit) continue;
      double rss = 0;
      for (const fitting::PointFit& p : o.fit->points) rss += p.v * p.v;
      if (!best || rss < best_rss) {
        best = o.fit;
        best_rss = rss;
      }
    }
  }
  if (!best) {
    error = "地番の一致する筆の形から地図の位置を決められません";
    return std::nullopt;
  }
  radius = std::clamp(4 * std::sqrt(best_rss / static_cast<double>(n)), 1.0, 10.0);
  return best->transform;
}

// The map's boundary points (筆界点); a map without them, the corners of its parcels.
std::vector<MapPlace> map_boundary_points(const MapSet& maps) {
  std::vector<MapPlace> places;
  for (const RegistryMap& map : maps.maps) {
    const std::size_t before = places.size();
    for (const MapPoint& p : map.points) {
      if (p.boundary_point) places.push_back(MapPlace{p.at, p.name});
    }
    if (places.size() > before) continue;
    std::vector<bool> taken(map.points.size(), false);
    for (const Parcel& parcel : map.parcels) {
      if (parcel.pseudo) continue;
      for (const std::int32_t i : parcel.exterior) {
        const auto k = static_cast<std::size_t>(i);
        if (taken[k]) continue;
        taken[k] = true;
        places.push_back(MapPlace{map.points[k].at, map.points[k].name});
      }
    }
  }
  return places;
}

std::vector<Position> survey_points(const std::vector<SurveyParcel>& survey) {
  std::vector<Position> points;
  for (const SurveyParcel& s : survey) {
    for (const Position& p : s.boundary) {
      if (geometry::usable(p)) points.push_back(p);
    }
  }
  const auto order = [](const Position& a, const Position& b) {
    return a.north < b.north || (a.north == b.north && a.east < b.east);
  };
  std::sort(points.begin(), points.end(), order);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

struct Pairing {
  std::vector<std::size_t> survey, map;  // indices of the paired points
};

// Each survey point with the map point nearest to it through the transform, when each is the
// other's nearest and they lie within the radius. Both sides in R-trees: the pairing takes time
// by the points, never by their product.
Pairing pair_points(const std::vector<Position>& survey, const std::vector<MapPlace>& map,
                    const fitting::Transform& t, double radius) {
  Box reach;
  for (const Position& p : survey) reach.add(p);
  reach = reach.grown(radius);
  std::vector<Position> moved(map.size());
  std::vector<geometry::BoxTree<std::size_t>::Entry> map_boxes, survey_boxes;
  for (std::size_t i = 0; i < map.size(); ++i) {
    moved[i] = t.apply(map[i].at);
    if (reach.contains(moved[i])) map_boxes.emplace_back(Box::around(moved[i], 0), i);
  }
  for (std::size_t i = 0; i < survey.size(); ++i)
    survey_boxes.emplace_back(Box::around(survey[i], 0), i);
  const geometry::BoxTree<std::size_t> map_tree(map_boxes), survey_tree(survey_boxes);
  Pairing pairing;
  for (std::size_t s = 0; s < survey.size(); ++s) {
    std::optional<std::size_t> m;
    map_tree.nearest(survey[s], 1, [&](std::size_t i) { m = i; });
    if (!m || geometry::distance(moved[*m], survey[s]) > radius) continue;
    std::optional<std::size_t> back;
    survey_tree.nearest(moved[*m], 1, [&](std::size_t i) { back = i; });
    if (back != s) continue;
    pairing.survey.push_back(s);
    pairing.map.push_back(*m);
  }
  return pairing;
}

std::string place_text(const Position& p) {
  return "(" + fitting::fixed(p.north, 3) + ", " + fitting::fixed(p.east, 3) + ")";
}

}  // namespace

std::size_t MapFit::left_out() const {
  return static_cast<std::size_t>(
      std::count_if(pairs.begin(), pairs.end(), [](const FitPair& p) { return p.left_out; }));
}

MapFitOutcome fit_map_to_survey(const std::vector<SurveyParcel>& survey, const MapSet& maps,
                                Model model) {
  MapFitOutcome outcome;
  const std::vector<CommonLot> lots = common_lots(survey, maps);
  double radius = 3.0;
  const auto first = first_transform(lots, radius, outcome.error);
  if (!first) return outcome;
  const std::vector<Position> points = survey_points(survey);
  const std::vector<MapPlace> places = map_boundary_points(maps);

  // Paired through the first transform, fitted until no point is marked; then paired again
  // through that fit (which finds the pairs the first transform set too far apart), within the
  // same reach so that a disturbed point is paired and shown as left out, and fitted once more.
  fitting::Transform through = *first;
  std::optional<MapFit> result;
  for (int cycle = 0; cycle < 2; ++cycle) {
    const Pairing pairing = pair_points(points, places, through, radius);
    std::vector<Point> from, to;
    for (std::size_t i = 0; i < pairing.survey.size(); ++i) {
      from.push_back(places[pairing.map[i]].at);
      to.push_back(points[pairing.survey[i]]);
    }
    const fitting::SettledFit settled = fitting::fit_settled(model, from, to);
    if (!settled.outcome.fit) {
      if (result) break;  // the first cycle's fit stands
      outcome.error = "測量の境界点と組になる地図の筆界点が " + std::to_string(from.size()) +
                      " 点しか見つからないため、地図を合わせられません（" +
                      fitting::model_label(model) + "には " +
                      std::to_string(fitting::minimum_points(model)) + " 点以上必要です）";
      if (!settled.outcome.error.empty() && from.size() >= fitting::minimum_points(model))
        outcome.error = settled.outcome.error + "（地図の合わせ込み）";
      return outcome;
    }
    const fitting::Fit& fit = *settled.outcome.fit;
    MapFit f;
    f.model = model;
    f.transform = fit.transform;
    f.lots = lots.size();
    f.used = fit.used;
    f.sigma0 = fit.sigma0;
    for (std::size_t i = 0; i < from.size(); ++i) {
      FitPair p;
      p.survey = to[i];
      p.map = from[i];
      p.fitted = fit.points[i].fitted;
      p.map_name = places[pairing.map[i]].name;
      p.left_out = fit.points[i].judgement == fitting::Judgement::kExcluded;
      f.pairs.push_back(std::move(p));
    }
    outcome.warnings = settled.outcome.warnings;
    result = std::move(f);
    through = fit.transform;
  }
  outcome.fit = std::move(result);
  return outcome;
}

MapSet moved_maps(const MapSet& maps, const fitting::Transform& transform) {
  MapSet moved = maps;
  move_maps(moved, transform);
  return moved;
}

void move_maps(MapSet& moved, const fitting::Transform& transform) {
  // Areas grow with the square of the scale (the determinant of the linear part).
  const double* m = transform.m;
  const double stretch = std::fabs(m[0] * m[3] - m[1] * m[2]);
  for (RegistryMap& map : moved.maps) {
    map.header.fitted_to_survey = true;
    for (MapPoint& p : map.points) p.at = transform.apply(p.at);
    for (Sheet& sheet : map.sheets) {
      for (Position& corner : sheet.corners) corner = transform.apply(corner);
    }
    for (Parcel& parcel : map.parcels) parcel.area *= stretch;
  }
}

bool arbitrary_frame(const MapSet& maps) {
  return std::any_of(maps.maps.begin(), maps.maps.end(),
                     [](const RegistryMap& map) { return map.header.zone == 0; });
}

std::string arbitrary_frame_message() {
  return "地図が任意座標系のため、測量の座標とは比べられません。--fit rigid、helmert、affine "
         "のいずれかを付けると、地図を測量に合わせてから比べます";
}

std::vector<std::pair<std::string, std::string>> map_fit_figures(const MapFit& fit) {
  const Point shift = fit.transform.shift();
  std::vector<std::pair<std::string, std::string>> figures = {
      {"モデル", fitting::transform_label(fit.transform)},
      {"共通地番", std::to_string(fit.lots)},
      {"点数", std::to_string(fit.used)},
      {"除外点数", std::to_string(fit.left_out())},
      {"標準偏差", fit.sigma0 ? fitting::fixed(*fit.sigma0, 4) : ""},
      {"縮尺", fitting::scale_text(fit.transform.scale())},
      {"回転角", fitting::rotation_text(fit.transform.rotation_degrees())},
      {"移動X", fitting::fixed(shift.north, 4)},
      {"移動Y", fitting::fixed(shift.east, 4)},
  };
  if (fit.model == fitting::Model::kAffine)
    figures.emplace_back("鏡像", fit.transform.mirrored() ? "はい" : "いいえ");
  // The points left out, by the map's point name (or place); a long list is cut.
  constexpr std::size_t kNamed = 20;
  std::string names;
  std::size_t named = 0;
  for (const FitPair& p : fit.pairs) {
    if (!p.left_out || ++named > kNamed) continue;
    names += (names.empty() ? "" : "・") + (p.map_name.empty() ? place_text(p.map) : p.map_name);
  }
  if (named > kNamed) names += "ほか " + std::to_string(named - kNamed) + " 点";
  figures.emplace_back("除外点", names);
  return figures;
}

}  // namespace kelvara::registry_map
