// The registry map layer's lookups and figures, which need no map reader.
#include "viewer/map_layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "geometry/box_tree.h"

namespace kelvara::viewer {
void MapLayer::index() {
  std::vector<geometry::BoxTree<std::int32_t>::Entry> entries;
  entries.reserve(parcels.size());
  for (std::size_t i = 0; i < parcels.size(); ++i) {
    if (parcels[i].rings > 0) entries.emplace_back(parcels[i].bounds, static_cast<std::int32_t>(i));
  }
  parcel_tree_ = std::make_shared<const geometry::BoxTree<std::int32_t>>(entries);
  entries.clear();
  entries.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    entries.emplace_back(geometry::Box::around(points[i].at, 0), static_cast<std::int32_t>(i));
  }
  point_tree_ = std::make_shared<const geometry::BoxTree<std::int32_t>>(entries);
}

std::vector<std::int32_t> MapLayer::parcels_in(const Bounds& box) const {
  if (!parcel_tree_) return {};
  std::vector<std::int32_t> found = parcel_tree_->query(box);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::int32_t> MapLayer::points_in(const Bounds& box) const {
  if (!point_tree_) return {};
  return point_tree_->query(box);
}

std::optional<std::size_t> MapLayer::parcel_at(const geometry::Point& at) const {
  std::optional<std::size_t> best;
  double best_area = 0;
  for (const std::int32_t i : parcels_in(Bounds{at.north, at.east, at.north, at.east})) {
    const auto k = static_cast<std::size_t>(i);
    const MapParcelShape& p = parcels[k];
    // Inside the exterior and in none of the holes: an odd count of rings around the place.
    bool inside = false;
    for (std::size_t r = p.first_ring; r < p.first_ring + p.rings; ++r) {
      if (inside_ring(ring(r), at)) inside = !inside;
    }
    if (!inside) continue;
    const double size = p.bounds.width() * p.bounds.height();
    if (!best || size < best_area) {
      best = k;
      best_area = size;
    }
  }
  return best;
}

bool looks_like_map_file(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string suffix = path.substr(dot + 1);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == "xml" || suffix == "zip";
}

Facts map_parcel_facts(const MapLayer& layer, std::size_t parcel) {
  if (parcel >= layer.parcels.size()) return {};
  const MapParcelShape& p = layer.parcels[parcel];
  Facts facts = {{"地番", p.lot},
                 {"大字名", p.oaza_name},
                 {"精度区分", p.precision_text},
                 {"座標値種別", p.coordinate_kind},
                 {"面積", p.area_text.empty() ? "形状なし" : p.area_text + " m²"}};
  if (p.rings > 1) facts.emplace_back("中抜き", std::to_string(p.rings - 1) + " か所");
  return facts;
}

Facts comparison_facts(const MapComparisonRow& row) {
  static const char* const kNames[] = {"地番",     "測量面積", "地図面積", "面積差",
                                       "最大較差", "精度区分", "公差",     "判定"};
  static const char* const kUnits[] = {"", " m²", " m²", " m²", " m", "", " m", ""};
  Facts facts;
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    if (row.fields[i].empty()) continue;
    facts.emplace_back(kNames[i], row.fields[i] + kUnits[i]);
  }
  if (!row.neighbours.empty()) facts.emplace_back("隣接地", row.neighbours);
  return facts;
}

double offset_exaggeration(double largest_offset, double parcel_extent) {
  if (!(largest_offset > 0) || !(parcel_extent > 0) || !std::isfinite(largest_offset) ||
      !std::isfinite(parcel_extent)) {
    return 1;
  }
  const double wanted = parcel_extent / 5 / largest_offset;
  if (wanted <= 1) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= wanted) return step * power;
  }
  return power;
}

}  // namespace kelvara::viewer
