#pragma once
// The official registry map (登記所備付地図) as a layer of the plot viewer, drawn under the
// survey: the map's parcels (筆) as rings with their lot (地番) and a label point, its boundary
// points (筆界点) with their names and its map sheets (図郭) with their number and scale. The
// header's facts and each parcel's are kept as the information panel shows them. The map is
// read by the program's one map reader (registry_map) and compared with the survey by the
// same comparison as kelvara-cli map-compare; nothing here holds a toolkit type.
//
// A build without the map reader (the Windows cross-build, without libxml2 and libzip) keeps
// this layer's types; opening a map there gives a message that says so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/survey_store.h"
#include "viewer/drawing_model.h"
#include "viewer/polygon_layer.h"

namespace kelvara::registry_map {
struct MapSet;
}  // namespace kelvara::registry_map

namespace kelvara::viewer {

// A name and a value, as the information panel lists them.
using Facts = std::vector<std::pair<std::string, std::string>>;

// A parcel (筆) as a polygon of the map's layer: the exterior, then its holes; no rings (and not
// drawable) without a shape.
struct MapParcelShape : PolygonShape {
  std::string lot;              // 地番
  std::string oaza_name;        // 大字名 (+丁目名)
  std::string precision_text;   // 精度区分
  std::string coordinate_kind;  // 座標値種別
  std::string area_text;        // m², 2 decimals; empty without a shape
  // 地区外-… and 別図-…: drawn, but their 地番 is no lot and is not written on the map.
  bool pseudo = false;
};

struct MapBoundaryMark {
  geometry::Point at;
  std::string name;  // 点番名, may be empty
};

struct MapSheetShape {
  // The frame's corners walked round: lower left, upper left, upper right, lower right.
  std::array<geometry::Point, 4> corners{};
  std::string label;  // "地図番号 1/500"
  Bounds bounds;
};

// parcels: every data set's parcels in file order.
struct MapLayer : PolygonLayer<MapParcelShape> {
  std::string source;  // the file opened
  std::string error;   // why nothing can be shown (the reader's message); empty when read
  std::vector<std::string> warnings;  // records the reader left out, one message each
  std::shared_ptr<const registry_map::MapSet> maps;

  Facts facts;  // the header's: 地図名, 市区町村, 座標系, 測地系判別, counts, the file
  std::vector<MapBoundaryMark> points;
  std::vector<MapSheetShape> sheets;
  Bounds bounds;  // of every parcel, boundary point and sheet
  int zone = 0;   // the plane rectangular zone (系) of every data set; 0 when none or several
  // First index into parcels of each data set of maps.
  std::vector<std::size_t> first_parcel;

  bool loaded() const { return maps != nullptr && error.empty(); }
  // Builds the lookups below; done once after the layer is filled.
  void index();
  // Parcels (with a shape) whose bounds meet the box, ascending.
  std::vector<std::int32_t> parcels_in(const Bounds& box) const;
  std::vector<std::int32_t> points_in(const Bounds& box) const;
  // The parcel whose area (exterior less holes) holds the place; the smallest where several do.
  std::optional<std::size_t> parcel_at(const geometry::Point& at) const;

 private:
  PolygonIndex parcel_index_;
  std::shared_ptr<const geometry::BoxTree<std::int32_t>> point_tree_;
};

// Whether this build reads registry maps.
bool registry_map_built();

// Reads a map file (地図XML) or a zip of them. A file that cannot be read gives a layer with
// the reader's message in error and nothing to draw.
MapLayer open_map_layer(const std::string& path);

// The layer of maps already read (the map moved onto a survey by a fit); path names the file.
MapLayer map_layer_from(std::shared_ptr<const registry_map::MapSet> maps, const std::string& path);

// Whether a dropped or chosen file is a registry map rather than a survey: .xml or .zip.
bool looks_like_map_file(const std::string& path);

// Facts of a parcel: 地番, 大字名, 精度区分, 座標値種別, 面積.
Facts map_parcel_facts(const MapLayer& layer, std::size_t parcel);

// A row of the comparison in the viewer's terms.
struct MapComparisonRow {
  std::array<std::string, 8> fields;  // 地番 … 判定, as kelvara-cli map-compare prints them
  bool beyond = false;                // 超過
  std::size_t survey_parcel = 0;      // index into the drawing model's parcels
  std::optional<std::size_t> map_parcel;  // index into MapLayer::parcels
  // From each survey boundary point to the nearest boundary point of the map parcel.
  std::vector<std::pair<geometry::Point, geometry::Point>> offsets;
  double largest_offset = 0;
  std::string neighbours;  // 隣接地: the map's lots that touch the parcel
  // 備考: why the row is as it is where its figures do not say (a lot whose parcels lie
  // elsewhere on the map, why a row is for reference only); empty when nothing needs saying.
  std::string note;
};

struct MapComparison {
  std::vector<MapComparisonRow> rows;  // one a survey parcel, in the parcel list's order
  std::string summary;                 // the count of the rows by verdict
  // Why there are no rows: the survey and the map share no ground (the comparison's own
  // message, naming both extents), or there is no survey.
  std::string message;
};

// The survey laid over the map: every parcel of the drawing model (in the list's order).
MapComparison compare_with_layer(const SurveyStore& store, const DrawingModel& model,
                                 const MapLayer& layer);

// Facts of a row for the information panel.
Facts comparison_facts(const MapComparisonRow& row);

// How many times the offsets are drawn longer than they are: real offsets are centimetres,
// invisible beside a parcel tens of metres across. The factor (1, 2 or 5 times a power of
// ten, at least 1) makes the largest offset about a fifth of the parcel's larger side.
double offset_exaggeration(double largest_offset, double parcel_extent);

}  // namespace kelvara::viewer
