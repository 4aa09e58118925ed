/*
 * Copies a set of parsed registry maps into a SurveyStore, numbering points in the order they are
 * first used and turning each parcel into one run of vertices. Holes are joined to the exterior by
 * keyhole_boundary, so a parcel always has one contiguous vertex range. The copy stops with a
 * message when point, parcel or vertex limits would be passed, leaving what was already written in
 * the store. clean_for_sima is run afterwards to pass every stored label and point name through
 * clean_text.
 */
#include "registry_map/map_store.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/ordering.h"
#include "geometry/box_tree.h"
#include "platform/utf8.h"

namespace kelvara::registry_map {
namespace {

// Squared distance; the bridge search only compares distances, so no square root is taken.
double squared(const Position& a, const Position& b) {
  const double dn = a.north - b.north, de = a.east - b.east;
  return dn * dn + de * de;
}

// The exterior with each hole joined in along a short bridge: from the hole's corner nearest to
// an exterior corner (found through the geometry core's index of the exterior's corners) out to
// that corner and back, the hole walked against the exterior's sense. Every hole goes out to
// the exterior itself, so the walk is built in one pass whatever the number of holes.
Ring keyhole_boundary(const RegistryMap& map, const Parcel& p) {
  if (p.holes.empty()) return p.exterior;
  const double sense = ring_signed_area(map, p.exterior);
  const auto at = [&](std::int32_t i) { return map.points[static_cast<std::size_t>(i)].at; };
  std::vector<geometry::BoxTree<std::size_t>::Entry> corners;
  corners.reserve(p.exterior.size());
  for (std::size_t w = 0; w < p.exterior.size(); ++w)
    corners.emplace_back(geometry::Box::around(at(p.exterior[w]), 0), w);
  const geometry::BoxTree<std::size_t> tree(corners);
  std::vector<std::vector<Ring>> detours(p.exterior.size());
  std::size_t size = p.exterior.size();
  for (const Ring& h : p.holes) {
    Ring hole = h;
    // A hole is reversed when its signed area has the same sign as the exterior's, so it is always
    // walked against the exterior's sense.
    if ((ring_signed_area(map, hole) > 0) == (sense > 0)) std::reverse(hole.begin(), hole.end());
    std::size_t best_w = 0, best_h = 0;
    double best = INFINITY;
    for (std::size_t j = 0; j < hole.size(); ++j) {
      // For each hole corner the tree is asked for the one nearest exterior corner, and the
      // closest pair over all hole corners is kept.
      tree.nearest(at(hole[j]), 1, [&](std::size_t w) {
        const double d = squared(at(p.exterior[w]), at(hole[j]));
        if (d < best) {
          best = d;
          best_w = w;
          best_h = j;
        }
      });
    }
    Ring detour;
    detour.reserve(hole.size() + 2);
    // j runs up to hole.size() so the starting corner appears twice and closes the hole; e.g. a
    // 4-corner hole with best_h 2 gives 2,3,0,1,2, then the exterior corner, 6 entries in all.
    for (std::size_t j = 0; j <= hole.size(); ++j)
      detour.push_back(hole[(best_h + j) % hole.size()]);
    detour.push_back(p.exterior[best_w]);
    size += detour.size();
    // Detours are filed by exterior corner, and several holes may share one corner.
    detours[best_w].push_back(std::move(detour));
  }
  Ring walk;
  walk.reserve(size);
  // Each detour ends on its own exterior corner, so the walk returns there before going on:
  // exterior A,B,C with a hole bridged at B gives A,B,h…,h,B,C.
  for (std::size_t w = 0; w < p.exterior.size(); ++w) {
    walk.push_back(p.exterior[w]);
    for (const Ring& detour : detours[w]) walk.insert(walk.end(), detour.begin(), detour.end());
  }
  return walk;
}

}  // namespace

StoreOutcome map_to_store(const MapSet& maps, bool with_pseudo, SurveyStore& store) {
  StoreOutcome outcome;
  store.reset();
  // Point numbers by (map, point index), given in file order as points are first used.
  std::vector<std::vector<std::int32_t>> number(maps.maps.size());
  std::int32_t points = 0, vertices = 0, parcels = 0;
  const auto use = [&](std::size_t m, std::int32_t i) -> std::int32_t {
    std::int32_t& n = number[m][static_cast<std::size_t>(i)];
    // Zero means the point has no number yet, so numbers start at 1; -1 is returned once
    // kMaxPointNo numbers are in use.
    if (n == 0) {
      if (points == SurveyStore::kMaxPointNo) return -1;
      n = ++points;
      const MapPoint& p = maps.maps[m].points[static_cast<std::size_t>(i)];
      store.grow_points(n);
      const auto s = SurveyStore::idx(n);
      store.set_point(n, p.at);
      store.pt_name[s] = !p.name.empty() ? p.name : p.id;
      store.pt_state[s] = kLoaded;
      store.xsort_x[s] = static_cast<float>(p.at.north);
      store.xsort_pt[s] = n;
      store.max_point_no = n;
    }
    return n;
  };
  const std::string too_many_points = "地図の点が " + std::to_string(SurveyStore::kMaxPointNo) +
                                      " を超えるため、一度に書き出せません";
  for (std::size_t m = 0; m < maps.maps.size(); ++m) {
    const RegistryMap& map = maps.maps[m];
    number[m].assign(map.points.size(), 0);
    for (const Parcel& p : map.parcels) {
      // A skipped pseudo parcel takes no parcel number.
      if (p.pseudo && !with_pseudo) continue;
      if (parcels == SurveyStore::kMaxParcels) {
        outcome.error = "地図の筆が " + std::to_string(SurveyStore::kMaxParcels) +
                        " を超えるため、一度に書き出せません";
        return outcome;
      }
      const std::int32_t k = ++parcels;
      store.grow_parcels(k);
      const auto q = SurveyStore::idx(k);
      store.parcel_label[q] = p.lot;
      // An overlong lot is only counted; the label is stored whole.
      if (utf8::length(p.lot) > static_cast<std::size_t>(SurveyStore::kLabelLength))
        ++outcome.long_lots;
      store.parcel_regno[q] = k;
      store.parcel_first[q] = vertices + 1;
      const Ring walk = keyhole_boundary(map, p);
      // The limit is checked before any vertex of this parcel is written, although its parcel slot
      // is already filled.
      if (vertices + static_cast<std::int32_t>(walk.size()) > SurveyStore::kMaxVertices) {
        outcome.error = "地図の境界点の数が " + std::to_string(SurveyStore::kMaxVertices) +
                        " を超えるため、一度に書き出せません";
        return outcome;
      }
      for (const std::int32_t i : walk) {
        const std::int32_t n = use(m, i);
        if (n < 0) {
          outcome.error = too_many_points;
          return outcome;
        }
        // Every point on a walk is marked as a boundary point, overriding the kLoaded set when it
        // was numbered.
        store.pt_state[SurveyStore::idx(n)] = kBoundary;
        ++vertices;
        store.grow_vertices(vertices);
        store.vertex_pt[SurveyStore::idx(vertices)] = n;
      }
      store.parcel_last[q] = vertices;
    }
    // Boundary points and reference points that no exported parcel uses.
    for (std::size_t i = 0; i < map.points.size(); ++i) {
      // Points flagged as boundary points get a number even when no exported parcel uses them.
      if (map.points[i].boundary_point && use(m, static_cast<std::int32_t>(i)) < 0) {
        outcome.error = too_many_points;
        return outcome;
      }
    }
    for (const ControlPoint& c : map.control_points) {
      const std::int32_t n = use(m, c.point);
      if (n < 0) {
        outcome.error = too_many_points;
        return outcome;
      }
      // A control point's name replaces the name or id given when the point was numbered.
      store.pt_name[SurveyStore::idx(n)] = c.name;
    }
  }
  store.parcel_count = parcels;
  store.vertex_next = vertices + 1;
  store.grow_parcels(parcels);
  // Order and sort key both start as the parcel number itself.
  for (std::int32_t k = 1; k <= parcels; ++k) {
    store.parcel_order[SurveyStore::idx(k)] = k;
    store.parcel_sortkey[SurveyStore::idx(k)] = k;
  }
  SHELLSORTx(store);
  return outcome;
}

// Labels and names are rewritten in place, and notes gathers what clean_text reports for all of
// them.
TextNotes clean_for_sima(SurveyStore& store) {
  TextNotes notes;
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    std::string& label = store.parcel_label[SurveyStore::idx(k)];
    label = clean_text(label, true, notes, ',');
  }
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    std::string& name = store.pt_name[SurveyStore::idx(p)];
    name = clean_text(name, true, notes, ',');
  }
  return notes;
}

}  // namespace kelvara::registry_map
