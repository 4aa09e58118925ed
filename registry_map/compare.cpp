#include "registry_map/compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/numeric.h"
#include "core/ordering.h"
#include "core/parcel_list.h"
#include "geometry/box_tree.h"
#include "geometry/ring.h"

namespace kelvara::registry_map {
namespace {

using geometry::Box;
using geometry::distance;

std::string extent_text(const Box& b) {
  return "X " + fmt_fixed(b.min_north, 0, 3) + "〜" + fmt_fixed(b.max_north, 0, 3) + "、Y " +
         fmt_fixed(b.min_east, 0, 3) + "〜" + fmt_fixed(b.max_east, 0, 3);
}

// Whether two closed outlines come within reach of each other: a corner of one near the other's
// boundary, or inside it (the two overlap).
bool outlines_meet(const std::vector<Position>& p, const std::vector<Position>& q, double reach) {
  for (const Position& a : p) {
    if (geometry::distance_to_ring(q, a) <= reach || geometry::inside_ring(q, a)) return true;
  }
  for (const Position& b : q) {
    if (geometry::distance_to_ring(p, b) <= reach || geometry::inside_ring(p, b)) return true;
  }
  return false;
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
  std::vector<geometry::BoxTree<std::size_t>::Entry> boxes;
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
      map_box.add(c.box);
      const std::size_t index = candidates.size();
      by_lot.try_emplace(plain_lot(p.lot), index);
      by_full_lot.try_emplace(plain_lot(p.oaza_name + p.chome_name + p.lot), index);
      boxes.emplace_back(c.box, index);
      candidates.push_back(std::move(c));
    }
  }
  const geometry::BoxTree<std::size_t> tree(boxes);
  Box survey_box;
  for (const SurveyParcel& s : survey) {
    for (const Position& p : s.boundary) survey_box.add(p);
  }
  if (!survey_box.empty() && !map_box.empty() && !survey_box.meets(map_box)) {
    result.no_overlap =
        "測量の座標（" + extent_text(survey_box) + "）と地図の座標（" + extent_text(map_box) +
        "）が重なりません。地図の座標系と測量の座標系（系）が同じか確かめてください";
    return result;
  }

  for (const SurveyParcel& s : survey) {
    ComparisonRow row;
    row.label = s.label;
    row.survey_area = s.area;
    const std::string lot = plain_lot(s.label);
    const Candidate* match = nullptr;
    if (const auto full = by_full_lot.find(lot); full != by_full_lot.end()) {
      match = &candidates[full->second];
    } else if (const auto plain = by_lot.find(lot); plain != by_lot.end()) {
      match = &candidates[plain->second];
    }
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
    const bool shaped_match = match != nullptr && !match->outline.empty();
    std::vector<std::size_t> near;
    if (s.boundary.size() >= 2)
      tree.query(box.grown(reach), [&](std::size_t i) { near.push_back(i); });
    if (shaped_match)
      tree.query(match->box.grown(kTouching), [&](std::size_t i) { near.push_back(i); });
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (const std::size_t i : near) {
      const Candidate& c = candidates[i];
      if (&c == match || c.outline.empty()) continue;
      const bool touches = (s.boundary.size() >= 2 && box.grown(reach).meets(c.box) &&
                            outlines_meet(s.boundary, c.outline, reach)) ||
                           (shaped_match && match->box.grown(kTouching).meets(c.box) &&
                            outlines_meet(match->outline, c.outline, kTouching));
      if (touches) row.neighbours.push_back(c.parcel->lot);
    }
    // In lot order, as a surveyor lists them (1-2 before 1-10, lots before 道 and 水), whatever
    // order the map file holds its parcels in.
    std::stable_sort(row.neighbours.begin(), row.neighbours.end(),
                     [](const std::string& a, const std::string& b) {
                       const double ka = compute_sort_key(to_narrow(a), 0, true);
                       const double kb = compute_sort_key(to_narrow(b), 0, true);
                       return ka != kb ? ka < kb : a < b;
                     });
    result.rows.push_back(std::move(row));
  }
  return result;
}

SurveyParcel survey_parcel(const SurveyStore& store, std::int32_t parcel) {
  const auto q = SurveyStore::idx(parcel);
  SurveyParcel s;
  s.label = std::string(trim_blanks(store.parcel_label[q]));
  s.area = store.parcel_area[q];
  for (std::int32_t v = store.parcel_first[q]; v <= store.parcel_last[q]; ++v) {
    const auto p = SurveyStore::idx(store.vertex_pt[SurveyStore::idx(v)]);
    s.boundary.push_back(Position{store.pt_x[p], store.pt_y[p]});
  }
  return s;
}

std::array<std::string, 8> comparison_fields(const ComparisonRow& row) {
  const auto area = [](double a) { return fmt_fixed(a, 0, 2); };
  return {row.label,
          area(row.survey_area),
          row.map_area ? area(*row.map_area) : "",
          row.map_area ? area(shown_area(row.survey_area) - shown_area(*row.map_area)) : "",
          row.max_offset ? fmt_fixed(*row.max_offset, 0, 3) : "",
          row.precision_text,
          row.tolerance ? fmt_fixed(*row.tolerance, 0, 2) : "",
          verdict_label(row.verdict)};
}

std::string comparison_summary(const Comparison& comparison) {
  std::array<int, 4> count{};
  for (const ComparisonRow& row : comparison.rows) ++count[static_cast<std::size_t>(row.verdict)];
  return "比較した画地 " + std::to_string(comparison.rows.size()) + " 筆：適合 " +
         std::to_string(count[0]) + "、超過 " + std::to_string(count[1]) + "、参考 " +
         std::to_string(count[2]) + "、地図になし " + std::to_string(count[3]);
}

}  // namespace kelvara::registry_map
