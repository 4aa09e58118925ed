#include "registry_map/compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/numeric.h"
#include "core/ordering.h"
#include "core/parcel_list.h"
#include "geometry/box_tree.h"
#include "geometry/label_point.h"
#include "geometry/ring.h"
#include "registry_map/rings.h"

namespace kelvara::registry_map {
namespace {

using geometry::Box;
using geometry::distance;

std::string extent_text(const Box& b) {
  return "X " + fmt_fixed(b.min_north, 0, 3) + "〜" + fmt_fixed(b.max_north, 0, 3) + "、Y " +
         fmt_fixed(b.min_east, 0, 3) + "〜" + fmt_fixed(b.max_east, 0, 3);
}

// The corners of an outline in the geometry core's index, for the nearest corner to each
// survey point: a survey lot of thousands of points against a map parcel of a million costs
// what the points hold, not their product.
geometry::BoxTree<std::size_t> corner_index(const std::vector<Position>& outline) {
  std::vector<geometry::BoxTree<std::size_t>::Entry> corners;
  corners.reserve(outline.size());
  for (std::size_t i = 0; i < outline.size(); ++i)
    corners.emplace_back(Box::around(outline[i], 0), i);
  return geometry::BoxTree<std::size_t>(corners);
}

// A closed outline with its corners and its edges indexed.
struct IndexedOutline {
  explicit IndexedOutline(const std::vector<Position>& o)
      : outline(o), corners(corner_index(o)), edges(o) {}
  const std::vector<Position>& outline;
  geometry::BoxTree<std::size_t> corners;
  OutlineIndex edges;
};

// Whether two closed outlines come within reach of each other: a corner of one near the other's
// boundary, or inside it (the two overlap). Only the corners within reach of the other's box
// are looked at, each against the index of the other's edges.
bool outlines_meet(const IndexedOutline& p, const IndexedOutline& q, double reach) {
  const auto any_corner = [reach](const IndexedOutline& a, const IndexedOutline& b) {
    bool meets = false;
    a.corners.query(b.edges.box().grown(reach), [&](std::size_t i) {
      meets = meets || b.edges.within(a.outline[i], reach) || b.edges.inside(a.outline[i]);
    });
    return meets;
  };
  return !p.outline.empty() && !q.outline.empty() && (any_corner(p, q) || any_corner(q, p));
}

// Why a map parcel's offsets are shown for reference and not judged against a tolerance.
std::string why_not_judged(const Header& header, const Parcel& p) {
  if (header.zone == 0) return "任意座標系の地図で公共座標がないため、判定しません";
  if (to_narrow(p.coordinate_kind) == "図上測量")
    return "図上測量（図面から読み取った座標）の地図のため、判定しません";
  if (p.precision_text.empty()) return "精度区分がないため、判定しません";
  return "精度区分「" + p.precision_text + "」には公差がないため、判定しません";
}

// A survey point this near the straight line from the corner before it to the corner after it,
// between the two, lies on that side: a division joins a point within a millimetre to a side.
constexpr double kOnSide = 0.001;

bool on_side(const Position& before, const Position& p, const Position& after) {
  const double dn = after.north - before.north, de = after.east - before.east;
  const double length2 = dn * dn + de * de;
  if (!(length2 > 0)) return false;
  const double t = ((p.north - before.north) * dn + (p.east - before.east) * de) / length2;
  if (!(t > 0 && t < 1)) return false;
  const double off = std::fabs((p.north - before.north) * de - (p.east - before.east) * dn);
  return off <= kOnSide * std::sqrt(length2);
}

// The label point of a survey lot with a shape: a map parcel holding it lies under the lot.
std::optional<Position> inner_point(const SurveyParcel& s) {
  if (s.boundary.size() < 3) return std::nullopt;
  return geometry::label_point(s.boundary);
}

// A further sentence of a row's 備考.
void add_note(std::string& note, const std::string& sentence) {
  note += (note.empty() ? "" : "。") + sentence;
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

MapLotIndex::MapLotIndex(const MapSet& maps) : maps_(maps) {
  for (std::size_t m = 0; m < maps.maps.size(); ++m) {
    const RegistryMap& map = maps.maps[m];
    for (std::size_t k = 0; k < map.parcels.size(); ++k) {
      const Parcel& p = map.parcels[k];
      if (p.pseudo) continue;
      by_lot_[plain_lot(p.lot)].push_back(MapParcelRef{m, k});
      by_full_lot_[plain_lot(p.oaza_name + p.chome_name + p.lot)].push_back(MapParcelRef{m, k});
    }
  }
}

const Parcel& MapLotIndex::parcel(const MapParcelRef& ref) const {
  return maps_.maps[ref.map].parcels[ref.parcel];
}

const std::vector<MapParcelRef>* MapLotIndex::parcels_of(std::string_view label) const {
  const std::string lot = plain_lot(label);
  if (const auto full = by_full_lot_.find(lot); full != by_full_lot_.end()) return &full->second;
  if (const auto plain = by_lot_.find(lot); plain != by_lot_.end()) return &plain->second;
  return nullptr;
}

std::optional<MapParcelRef> MapLotIndex::parcel_of(const SurveyParcel& s,
                                                   const Under& under) const {
  const std::vector<MapParcelRef>* same = parcels_of(s.label);
  if (same == nullptr) return std::nullopt;
  const std::optional<Position> inner = inner_point(s);
  const auto lies_under = [&](const MapParcelRef& ref) {
    if (under) return under(ref);
    const Parcel& p = parcel(ref);
    return inner && !p.exterior.empty() &&
           geometry::inside_ring(ring_positions(maps_.maps[ref.map], p.exterior), *inner);
  };
  bool shaped = false;
  for (const MapParcelRef& ref : *same) {
    shaped = shaped || !parcel(ref).exterior.empty();
    if (lies_under(ref)) return ref;
  }
  if (!inner || !shaped) return same->front();
  // A map in a local system has no place to compare with the survey's: its lot is known by
  // the number alone (and only shown for reference).
  for (const MapParcelRef& ref : *same) {
    if (maps_.maps[ref.map].header.zone == 0) return ref;
  }
  return std::nullopt;
}

double shown_area(double area) {
  round_half_up(area, 2);
  return area;
}

Comparison compare_with_map(const std::vector<SurveyParcel>& survey, const MapSet& maps) {
  Comparison result;
  std::vector<Candidate> candidates;
  std::vector<geometry::BoxTree<std::size_t>::Entry> boxes;
  const MapLotIndex lots(maps);
  // The candidate of each map parcel: candidate_of[map][parcel].
  std::vector<std::vector<std::size_t>> candidate_of(maps.maps.size());
  Box map_box;
  for (std::size_t m = 0; m < maps.maps.size(); ++m) {
    const RegistryMap& map = maps.maps[m];
    candidate_of[m].assign(map.parcels.size(), 0);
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
      c.judged = (map.header.zone != 0 || map.header.fitted_to_survey) &&
                 to_narrow(p.coordinate_kind) != "図上測量" &&
                 boundary_point_tolerance(p.precision).has_value();
      map_box.add(c.box);
      const std::size_t index = candidates.size();
      candidate_of[m][k] = index;
      boxes.emplace_back(c.box, index);
      candidates.push_back(std::move(c));
    }
  }
  const geometry::BoxTree<std::size_t> tree(boxes);
  // The map parcels' indexed outlines, made when a comparison first needs one.
  std::vector<std::unique_ptr<IndexedOutline>> indexed(candidates.size());
  const auto indexed_of = [&](const Candidate& c) -> const IndexedOutline& {
    auto& slot = indexed[static_cast<std::size_t>(&c - candidates.data())];
    if (!slot) slot = std::make_unique<IndexedOutline>(c.outline);
    return *slot;
  };
  Box survey_box;
  for (const SurveyParcel& s : survey) {
    for (const Position& p : s.boundary) survey_box.add(p);
  }
  if (!survey_box.empty() && !map_box.empty() && !survey_box.meets(map_box)) {
    const bool local = std::any_of(maps.maps.begin(), maps.maps.end(),
                                   [](const RegistryMap& m) { return m.header.zone == 0; });
    // A map in a local system has no public coordinates: no zone makes it meet the survey, only
    // a fit of the map onto the survey's points does.
    result.no_overlap =
        "測量の座標（" + extent_text(survey_box) + "）と地図の座標（" + extent_text(map_box) +
        "）が重なりません。" +
        (local ? "地図は任意座標系で公共座標を持たないため、そのままでは重なりません。"
                 "map-compare --fit で（ビューアーでは ファイル > 地図を合わせる "
                 "で）地図を測量の境界点に"
                 "合わせて比べてください"
               : "地図の座標系と測量の座標系（系）が同じか確かめてください");
    return result;
  }

  for (const SurveyParcel& s : survey) {
    ComparisonRow row;
    row.label = s.label;
    row.survey_area = s.area;
    const std::string lot = plain_lot(s.label);
    Box box;
    for (const Position& p : s.boundary) box.add(p);
    // Whether a map parcel lies under the survey lot: the point well inside the survey lot
    // where its label goes lies inside the map parcel (a neighbour that only shares a boundary
    // does not hold it).
    const std::optional<Position> inner = inner_point(s);
    const auto under = [&](const Candidate& c) {
      return inner && !c.outline.empty() && c.box.contains(*inner) &&
             indexed_of(c).edges.inside(*inner);
    };
    const auto candidate = [&](const MapParcelRef& ref) -> const Candidate& {
      return candidates[candidate_of[ref.map][ref.parcel]];
    };
    // The map parcel of the lot, as the map fit takes it.
    const Candidate* match = nullptr;
    const std::vector<MapParcelRef>* same = lots.parcels_of(s.label);
    if (const auto ref =
            lots.parcel_of(s, [&](const MapParcelRef& r) { return under(candidate(r)); })) {
      match = &candidate(*ref);
    }
    if (same != nullptr) {
      if (match == nullptr) {
        std::vector<std::string> places;
        for (const MapParcelRef& ref : *same) {
          const Parcel& p = lots.parcel(ref);
          const std::string place = p.oaza_name.empty() && p.chome_name.empty()
                                        ? "大字名のない地区"
                                        : p.oaza_name + p.chome_name;
          if (std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(place);
        }
        std::string where;
        for (const std::string& place : places) where += (where.empty() ? "" : "・") + place;
        row.note = "地番 " + lot + " の筆は地図の " + where +
                   " にありますが、この画地の位置にはありません";
      }
    }
    if (match == nullptr && inner) {
      // What the map has where the survey lot lies.
      const Candidate* beneath = nullptr;
      std::vector<std::size_t> here = tree.query(Box::around(*inner, 0));
      std::sort(here.begin(), here.end());
      for (const std::size_t i : here) {
        if (under(candidates[i])) {
          beneath = &candidates[i];
          break;
        }
      }
      if (beneath != nullptr) {
        const Parcel& p = *beneath->parcel;
        const std::string place = p.oaza_name + p.chome_name;
        row.note += std::string(row.note.empty() ? "" : "。") + "この位置の地図の筆は " +
                    (place.empty() ? "" : place + " ") + "地番 " + p.lot + " です";
      }
    }
    if (match != nullptr) {
      row.match = match->ref;
      row.precision_text = match->parcel->precision_text;
      row.verdict = Verdict::kReference;
      if (!match->outline.empty()) {
        row.map_area = match->parcel->area;
        double largest = 0;
        const IndexedOutline& map_outline = indexed_of(*match);
        const std::size_t n = s.boundary.size();
        for (std::size_t k = 0; k < n; ++k) {
          const Position& p = s.boundary[k];
          Offset o{p, match->outline.front(), std::numeric_limits<double>::infinity()};
          if (n >= 3 && on_side(s.boundary[(k + n - 1) % n], p, s.boundary[(k + 1) % n])) {
            // A point on a straight side (where a neighbour's boundary meets it, or a corner a
            // division added) is a corner the map parcel need not have: it is as far off as
            // the map's boundary line, not as the nearest corner along the side.
            o.map = map_outline.edges.nearest_on_edges(p);
            o.distance = distance(p, o.map);
            ++row.points_on_sides;
          } else {
            map_outline.corners.nearest(p, 1, [&](std::size_t i) {
              o.map = match->outline[i];
              o.distance = distance(p, o.map);
            });
          }
          largest = std::max(largest, o.distance);
          row.offsets.push_back(o);
        }
        if (!s.boundary.empty()) row.max_offset = largest;
      }
      if (!match->judged)
        row.note = why_not_judged(maps.maps[match->ref.map].header, *match->parcel);
      if (match->judged) {
        row.tolerance = boundary_point_tolerance(match->parcel->precision);
        if (row.max_offset) {
          // Judged on the offset as shown, to the millimetre.
          double shown = *row.max_offset;
          round_half_up(shown, 3);
          row.verdict = shown <= *row.tolerance + 1e-9 ? Verdict::kWithin : Verdict::kBeyond;
        }
        // Corners in place do not make the areas agree: a map parcel with a courtyard, or a
        // side that bends between two corners the survey does not have.
        if (row.map_area && row.max_offset) {
          row.area_tolerance = area_tolerance(match->parcel->precision, s.area);
          const double gap = shown_area(s.area) - shown_area(*row.map_area);
          if (row.area_tolerance && std::fabs(gap) > *row.area_tolerance + 1e-9) {
            row.verdict = Verdict::kBeyond;
            add_note(row.note, "面積差 " + fmt_fixed(gap, 0, 2) + " m² が面積の公差（" +
                                   match->parcel->precision_text + "）±" +
                                   fmt_fixed(*row.area_tolerance, 0, 2) + " m² を超えています");
          }
        }
      }
      if (row.points_on_sides > 0) {
        add_note(row.note, "辺の途中の点 " + std::to_string(row.points_on_sides) +
                               " 点は地図の筆界線までの距離で比べています");
      }
      if (!match->outline.empty() && !match->parcel->holes.empty()) {
        add_note(row.note, "地図の筆に内周（穴）が " + std::to_string(match->parcel->holes.size()) +
                               " か所あり、地図面積はその分を除いた面積です");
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
    std::optional<IndexedOutline> survey_outline;
    if (!near.empty() && s.boundary.size() >= 2) survey_outline.emplace(s.boundary);
    for (const std::size_t i : near) {
      const Candidate& c = candidates[i];
      if (&c == match || c.outline.empty()) continue;
      const bool touches = (survey_outline && box.grown(reach).meets(c.box) &&
                            outlines_meet(*survey_outline, indexed_of(c), reach)) ||
                           (shaped_match && match->box.grown(kTouching).meets(c.box) &&
                            outlines_meet(indexed_of(*match), indexed_of(c), kTouching));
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
  for (const std::int32_t p : store.boundary(parcel)) s.boundary.push_back(store.point(p));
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
