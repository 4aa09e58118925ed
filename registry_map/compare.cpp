#include "registry_map/compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/numeric.h"

namespace kelvara::registry_map {
namespace {

struct Box {
  double n0 = std::numeric_limits<double>::infinity();
  double n1 = -std::numeric_limits<double>::infinity();
  double e0 = std::numeric_limits<double>::infinity();
  double e1 = -std::numeric_limits<double>::infinity();

  void add(const Position& p) {
    n0 = std::min(n0, p.north);
    n1 = std::max(n1, p.north);
    e0 = std::min(e0, p.east);
    e1 = std::max(e1, p.east);
  }
  bool empty() const { return n0 > n1; }
  bool meets(const Box& o, double margin) const {
    return !empty() && !o.empty() && n0 <= o.n1 + margin && o.n0 <= n1 + margin &&
           e0 <= o.e1 + margin && o.e0 <= e1 + margin;
  }
  std::string text() const {
    return "X " + fmt_fixed(n0, 0, 3) + "〜" + fmt_fixed(n1, 0, 3) + "、Y " + fmt_fixed(e0, 0, 3) +
           "〜" + fmt_fixed(e1, 0, 3);
  }
};

double distance(const Position& a, const Position& b) {
  return std::hypot(a.north - b.north, a.east - b.east);
}

double point_segment(const Position& p, const Position& a, const Position& b) {
  const double dn = b.north - a.north, de = b.east - a.east;
  const double len2 = dn * dn + de * de;
  double t = len2 > 0 ? ((p.north - a.north) * dn + (p.east - a.east) * de) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return distance(p, Position{a.north + t * dn, a.east + t * de});
}

double cross(const Position& o, const Position& a, const Position& b) {
  return (a.east - o.east) * (b.north - o.north) - (a.north - o.north) * (b.east - o.east);
}

double segment_segment(const Position& a, const Position& b, const Position& c, const Position& d) {
  const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    return 0;
  }
  return std::min({point_segment(a, c, d), point_segment(b, c, d), point_segment(c, a, b),
                   point_segment(d, a, b)});
}

// The least distance between two closed outlines.
double outline_distance(const std::vector<Position>& p, const std::vector<Position>& q,
                        double enough) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Position& a = p[i];
    const Position& b = p[(i + 1) % p.size()];
    for (std::size_t j = 0; j < q.size(); ++j) {
      best = std::min(best, segment_segment(a, b, q[j], q[(j + 1) % q.size()]));
      if (best <= enough) return best;
    }
  }
  return best;
}

// A map parcel with its outline, ready for the comparison.
struct Candidate {
  MapParcelRef ref;
  const Parcel* parcel = nullptr;
  std::vector<Position> outline;
  Box box;
  bool judged = false;  // surveyed coordinates in a plane rectangular zone with a class
};

// Two outlines closer than this touch: the map's neighbours share their corner points.
constexpr double kTouching = 0.001;
// A survey outline this near a map parcel's touches it where the class gives no tolerance.
constexpr double kTouchingUnjudged = 0.10;

}  // namespace

const char* verdict_label(Verdict v) {
  switch (v) {
    case Verdict::kWithin:
      return "適合";
    case Verdict::kBeyond:
      return "超過";
    case Verdict::kReference:
      return "参考";
    case Verdict::kNotInMap:
      return "地図になし";
  }
  return "";
}

double shown_area(double area) {
  round_half_up(area, 2);
  return area;
}

Comparison compare_with_map(const std::vector<SurveyParcel>& survey, const MapSet& maps) {
  Comparison result;
  std::vector<Candidate> candidates;
  std::unordered_map<std::string, std::size_t> by_lot, by_full_lot;
  Box map_box;
  for (std::size_t m = 0; m < maps.maps.size(); ++m) {
    const RegistryMap& map = maps.maps[m];
    for (std::size_t k = 0; k < map.parcels.size(); ++k) {
      const Parcel& p = map.parcels[k];
      if (p.pseudo) continue;
      Candidate c;
      c.ref = MapParcelRef{m, k};
      c.parcel = &p;
      for (const std::int32_t i : p.exterior) {
        c.outline.push_back(map.points[static_cast<std::size_t>(i)].at);
        c.box.add(c.outline.back());
      }
      c.judged = map.header.zone != 0 && to_narrow(p.coordinate_kind) != "図上測量" &&
                 boundary_point_tolerance(p.precision).has_value();
      if (!c.box.empty()) {
        map_box.add(Position{c.box.n0, c.box.e0});
        map_box.add(Position{c.box.n1, c.box.e1});
      }
      const std::size_t index = candidates.size();
      by_lot.try_emplace(plain_lot(p.lot), index);
      by_full_lot.try_emplace(plain_lot(p.oaza_name + p.chome_name + p.lot), index);
      candidates.push_back(std::move(c));
    }
  }
  Box survey_box;
  for (const SurveyParcel& s : survey) {
    for (const Position& p : s.boundary) survey_box.add(p);
  }
  if (!survey_box.empty() && !map_box.empty() && !survey_box.meets(map_box, 0)) {
    result.no_overlap =
        "測量の座標（" + survey_box.text() + "）と地図の座標（" + map_box.text() +
        "）が重なりません。地図の座標系と測量の座標系（系）が同じか確かめてください";
    return result;
  }

  for (const SurveyParcel& s : survey) {
    ComparisonRow row;
    row.label = s.label;
    row.survey_area = s.area;
    const std::string lot = plain_lot(s.label);
    auto it = by_full_lot.find(lot);
    if (it == by_full_lot.end()) it = by_lot.find(lot);
    const Candidate* match = it != by_lot.end() ? &candidates[it->second] : nullptr;
    Box box;
    for (const Position& p : s.boundary) box.add(p);
    if (match != nullptr) {
      row.match = match->ref;
      row.precision_text = match->parcel->precision_text;
      row.verdict = Verdict::kReference;
      if (!match->outline.empty()) {
        row.map_area = match->parcel->area;
        double largest = 0;
        for (const Position& p : s.boundary) {
          Offset o{p, match->outline.front(), std::numeric_limits<double>::infinity()};
          for (const Position& q : match->outline) {
            const double d = distance(p, q);
            if (d < o.distance) {
              o.distance = d;
              o.map = q;
            }
          }
          largest = std::max(largest, o.distance);
          row.offsets.push_back(o);
        }
        if (!s.boundary.empty()) row.max_offset = largest;
      }
      if (match->judged) {
        row.tolerance = boundary_point_tolerance(match->parcel->precision);
        if (row.max_offset) {
          // Judged on the offset as shown, to the millimetre.
          double shown = *row.max_offset;
          round_half_up(shown, 3);
          row.verdict = shown <= *row.tolerance + 1e-9 ? Verdict::kWithin : Verdict::kBeyond;
        }
      }
    }
    // Neighbours: map parcels that touch the survey outline (within the class's tolerance,
    // as the survey and the map differ by up to that much) or, on the map, the matched parcel.
    const double reach = row.tolerance.value_or(kTouchingUnjudged);
    for (const Candidate& c : candidates) {
      if (&c == match || c.outline.empty()) continue;
      bool touches = false;
      if (box.meets(c.box, reach) && s.boundary.size() >= 2) {
        touches = outline_distance(s.boundary, c.outline, reach) <= reach;
      }
      if (!touches && match != nullptr && !match->outline.empty() &&
          match->box.meets(c.box, kTouching)) {
        touches = outline_distance(match->outline, c.outline, kTouching) <= kTouching;
      }
      if (touches) row.neighbours.push_back(c.parcel->lot);
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace kelvara::registry_map
