// The registry map layer's lookups and figures, which need no map reader.
#include "viewer/map_layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "geometry/box_tree.h"

namespace kelvara::viewer {
// Must run after parcels and points are filled, as map_layer_from does. Each boundary point goes
// into the tree as a zero-size box carrying its index into points.
void MapLayer::index() {
  parcel_index_ = PolygonIndex(*this);
  std::vector<geometry::BoxTree<std::int32_t>::Entry> entries;
  entries.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    entries.emplace_back(geometry::Box::around(points[i].at, 0), static_cast<std::int32_t>(i));
  }
  point_tree_ = std::make_shared<const geometry::BoxTree<std::int32_t>>(entries);
}

std::vector<std::int32_t> MapLayer::parcels_in(const Bounds& box) const {
  return parcel_index_.in(box);
}

std::vector<std::int32_t> MapLayer::points_in(const Bounds& box) const {
  // Before index() there is no tree, so the query gives nothing.
  if (!point_tree_) return {};
  return point_tree_->query(box);
}

std::optional<std::size_t> MapLayer::parcel_at(const geometry::Point& at) const {
  return parcel_index_.at(*this, at);
}

bool looks_like_map_file(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // Only a dot after the last slash or backslash counts. A dot in a folder name, as in
  // "plots.v2/map", gives false.
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string suffix = path.substr(dot + 1);
  // The suffix is lowercased first, so "A.ZIP" counts as a zip.
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == "xml" || suffix == "zip";
}

Facts map_parcel_facts(const MapLayer& layer, std::size_t parcel) {
  // An index past the parcels gives no facts.
  if (parcel >= layer.parcels.size()) return {};
  const MapParcelShape& p = layer.parcels[parcel];
  Facts facts = {{"地番", p.lot},
                 {"大字名", p.oaza_name},
                 {"精度区分", p.precision_text},
                 {"座標値種別", p.coordinate_kind},
                 {"面積", p.area_text.empty() ? "形状なし" : p.area_text + " m²"}};
  // Every ring after the exterior is a hole, so three rings list as 2 か所.
  if (p.rings > 1) facts.emplace_back("中抜き", std::to_string(p.rings - 1) + " か所");
  return facts;
}

// Names and units are taken by a field's position in the eight fields. Empty fields are skipped,
// so a row without a map match lists fewer facts.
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
  if (!row.note.empty()) facts.emplace_back("備考", row.note);
  return facts;
}

double offset_exaggeration(double largest_offset, double parcel_extent) {
  // An offset or extent that is zero, negative, NaN or infinite gives 1.
  if (!(largest_offset > 0) || !(parcel_extent > 0) || !std::isfinite(largest_offset) ||
      !std::isfinite(parcel_extent)) {
    return 1;
  }
  // For example, an extent of 30 m and an offset of 0.02 m want 300. The power is 100, 5 × 100 is
  // too much and 2 × 100 fits, so the factor is 200.
  const double wanted = parcel_extent / 5 / largest_offset;
  if (wanted <= 1) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= wanted) return step * power;
  }
  return power;
}

}  // namespace kelvara::viewer
