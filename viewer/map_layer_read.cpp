// The registry map layer from the program's map reader, and the survey compared with it by the
// comparison that kelvara-cli map-compare prints.
#include <algorithm>

#include "core/numeric.h"
#include "geometry/ring.h"
#include "registry_map/compare.h"
#include "registry_map/registry_map.h"
#include "viewer/document.h"
#include "viewer/geometry.h"
#include "viewer/map_layer.h"
#include "viewer/map_survey.h"

namespace kelvara::viewer {
namespace {

namespace rm = registry_map;

// The counts run over every data set. Lots leave out pseudo parcels. Points count every boundary
// point, including those add_shapes skips for unusable coordinates.
void add_header_facts(const rm::MapSet& maps, const std::string& path, MapLayer& layer) {
  std::size_t parcels = 0, lots = 0, points = 0, sheets = 0;
  for (const rm::RegistryMap& map : maps.maps) {
    parcels += map.parcels.size();
    for (const rm::Parcel& p : map.parcels) lots += p.pseudo ? 0 : 1;
    for (const rm::MapPoint& p : map.points) points += p.boundary_point ? 1 : 0;
    sheets += map.sheets.size();
  }
  Facts& facts = layer.facts;
  // A zip may hold several data sets: each one's header, numbered when there are more.
  layer.zone = maps.maps.empty() ? 0 : maps.maps.front().header.zone;
  for (std::size_t m = 0; m < maps.maps.size(); ++m) {
    const rm::Header& h = maps.maps[m].header;
    if (h.zone != layer.zone) layer.zone = 0;
    // Only 地図名 is numbered, as in 地図名（2）. With one data set there is no suffix.
    const std::string more = maps.maps.size() > 1 ? "（" + std::to_string(m + 1) + "）" : "";
    facts.emplace_back("地図名" + more, h.map_name);
    facts.emplace_back("市区町村",
                       h.city_name + (h.city_code.empty() ? "" : "（" + h.city_code + "）"));
    facts.emplace_back("座標系", h.system_text);
    facts.emplace_back("測地系判別", h.datum_kind.empty() ? "記載なし" : h.datum_kind);
    // A converted map names the program and parameters of the conversion (変換プログラム …).
    for (const auto& [name, value] : h.other) facts.emplace_back(name, value);
  }
  // For example, 120 parcels of which 5 are pseudo read 115（地区外・別図 5 件を除く）.
  facts.emplace_back(
      "筆", std::to_string(lots) +
                (parcels > lots ? "（地区外・別図 " + std::to_string(parcels - lots) + " 件を除く）"
                                : std::string()));
  facts.emplace_back("筆界点", std::to_string(points));
  facts.emplace_back("図郭", std::to_string(sheets));
  facts.emplace_back("ファイル", split_path(path).name);
  facts.emplace_back("フォルダー", split_path(path).folder);
  if (!maps.warnings.empty())
    facts.emplace_back("読込時の注意", std::to_string(maps.warnings.size()) + " 件");
}

void add_shapes(const rm::MapSet& maps, MapLayer& layer) {
  for (const rm::RegistryMap& map : maps.maps) {
    // Each data set's first layer index is recorded before its parcels are added, so
    // compare_with_layer can turn a (data set, parcel) match into an index into parcels.
    layer.first_parcel.push_back(layer.parcels.size());
    for (const rm::Parcel& p : map.parcels) {
      MapParcelShape shape;
      shape.lot = p.lot;
      shape.oaza_name = p.oaza_name + p.chome_name;
      shape.precision_text = p.precision_text;
      shape.coordinate_kind = p.coordinate_kind;
      shape.pseudo = p.pseudo;
      // This is set before any of the parcel's rings are added, so it names the ring that follows.
      shape.first_ring = layer.ring_start.size() - 1;
      // A parcel without an exterior is still pushed so indices keep the reader's order. It has no
      // rings, no area text, is not drawable and does not widen the layer's bounds.
      if (!p.exterior.empty()) {
        shape.area_text = fmt_fixed(p.area, 0, 2);
        // Appends each position to the shared ring_xy, widens the parcel's bounds, closes the ring
        // and counts it. The exterior comes first, then the holes.
        const auto add_ring = [&](const rm::Ring& ring) {
          for (const rm::Position& at : rm::ring_positions(map, ring)) {
            layer.ring_xy.push_back(at);
            shape.bounds.add(layer.ring_xy.back());
          }
          layer.end_ring();
          ++shape.rings;
        };
        shape.drawable = true;
        add_ring(p.exterior);
        for (const rm::Ring& hole : p.holes) add_ring(hole);
        layer.bounds.add(shape.bounds);
      }
      layer.parcels.push_back(std::move(shape));
    }
    for (const rm::MapPoint& p : map.points) {
      // Only boundary points with usable coordinates are kept, so a damaged point cannot stretch
      // the layer's bounds.
      if (!p.boundary_point || !geometry::usable(p.at)) continue;
      layer.points.push_back(MapBoundaryMark{p.at, p.name});
      layer.bounds.add(p.at);
    }
    for (const rm::Sheet& s : map.sheets) {
      MapSheetShape sheet;
      // The reader gives lower left, upper left, lower right, upper right; drawn round.
      sheet.corners = {s.corners[0], s.corners[1], s.corners[3], s.corners[2]};
      for (const geometry::Point& c : sheet.corners) sheet.bounds.add(c);
      // The scale is appended only when positive, as in "12 1/500".
      sheet.label = s.number + (s.scale > 0 ? " 1/" + std::to_string(s.scale) : std::string());
      layer.bounds.add(sheet.bounds);
      layer.sheets.push_back(std::move(sheet));
    }
  }
}

}  // namespace

bool registry_map_built() { return true; }

MapLayer open_map_layer(const std::string& path) {
  MapLayer layer;
  layer.source = path;
  auto maps = std::make_shared<rm::MapSet>(rm::read_registry_maps(path));
  // The warnings are taken before maps is moved, both for the error layers returned below and for
  // the layer that is shown.
  layer.warnings = maps->warnings;
  if (maps->error) {
    layer.error = *maps->error;
    return layer;
  }
  if (maps->maps.empty()) {
    layer.error = split_path(path).name + " には地図XML（.xml）がありません";
    return layer;
  }
  MapLayer shown = map_layer_from(std::move(maps), path);
  // map_layer_from sets no warnings, so the reader's messages are moved onto the layer that is
  // shown.
  shown.warnings = std::move(layer.warnings);
  return shown;
}

// The order matters. place_labels needs the rings that add_shapes adds, index needs the parcels
// and points, and maps is set last, so loaded() is false until the layer is complete.
MapLayer map_layer_from(std::shared_ptr<const rm::MapSet> maps, const std::string& path) {
  MapLayer layer;
  layer.source = path;
  add_header_facts(*maps, path, layer);
  add_shapes(*maps, layer);
  place_labels(layer);
  layer.index();
  layer.maps = std::move(maps);
  return layer;
}

std::vector<rm::SurveyParcel> survey_parcels(const SurveyStore& store, const DrawingModel& model) {
  std::vector<rm::SurveyParcel> survey;
  survey.reserve(model.parcels.size());
  // One parcel per model parcel in model order, looked up by store index. The comparison's row i
  // is therefore the model's parcel i.
  for (const ParcelShape& p : model.parcels)
    survey.push_back(rm::survey_parcel(store, p.store_index));
  return survey;
}

MapComparison compare_with_layer(const SurveyStore& store, const DrawingModel& model,
                                 const MapLayer& layer) {
  MapComparison result;
  // An unloaded layer gives an empty result with no message.
  if (!layer.loaded()) return result;
  if (model.parcels.empty()) {
    result.message = "測量に画地がないため、地図と比較できません。";
    return result;
  }
  const rm::Comparison comparison = rm::compare_with_map(survey_parcels(store, model), *layer.maps);
  if (comparison.no_overlap) {
    result.message = *comparison.no_overlap;
    return result;
  }
  result.summary = rm::comparison_summary(comparison);
  for (std::size_t i = 0; i < comparison.rows.size(); ++i) {
    const rm::ComparisonRow& row = comparison.rows[i];
    MapComparisonRow shown;
    shown.fields = rm::comparison_fields(row);
    shown.beyond = row.verdict == rm::Verdict::kBeyond;
    shown.survey_parcel = i;
    // A match whose data set index lies outside first_parcel leaves map_parcel empty. Otherwise
    // the parcel index is offset by that data set's first layer index.
    if (row.match && row.match->map < layer.first_parcel.size())
      shown.map_parcel = layer.first_parcel[row.match->map] + row.match->parcel;
    for (const rm::Offset& o : row.offsets) {
      shown.offsets.emplace_back(o.survey, o.map);
      shown.largest_offset = std::max(shown.largest_offset, o.distance);
    }
    for (const std::string& n : row.neighbours)
      shown.neighbours += (shown.neighbours.empty() ? "" : "・") + n;
    shown.note = row.note;
    result.rows.push_back(std::move(shown));
  }
  return result;
}

}  // namespace kelvara::viewer
