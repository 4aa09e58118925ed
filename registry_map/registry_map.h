#pragma once
// The official registry map (登記所備付地図) as the registry publishes it: one XML file per map
// data set (地図XML), usually zipped per municipality, the zips at times nested. A data set
// holds a header (map name, municipality, coordinate system, whether the coordinates were
// surveyed or converted), the geometry (points, curves as lists of points, surfaces as rings of
// curves) and the records that give it meaning: parcels (筆) with their lot numbers and
// precision class, boundary points (筆界点) with their names, boundary lines (筆界線),
// reference points (基準点) and map sheets (図郭).
//
// The reader keeps the plane coordinates as they are (X north, Y east, metres): a surveyor lays
// the survey over the map in the same system, so nothing is reprojected. Rings are built from
// their curves, walked in order, each curve taken the way round that continues the last one.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/precision_class.h"
#include "geometry/point.h"

namespace kelvara::registry_map {

// A place in plane rectangular coordinates: north is the surveyor's X, east the Y.
using Position = geometry::Point;

// 精度区分: the class of a cadastral survey, which fixes the tolerance of a boundary point
// (the table of the classes' limits is the core's).
using kelvara::boundary_point_tolerance;
using kelvara::precision_class_named;
using kelvara::PrecisionClass;

struct Header {
  std::string map_name;     // 地図名
  std::string city_code;    // 市区町村コード
  std::string city_name;    // 市区町村名
  std::string system_text;  // 座標系 as written
  int zone = 0;             // 系 1 to 19; 0 for an arbitrary local system (任意座標系)
  std::string datum_kind;   // 測地系判別: 測量 (surveyed) or 変換 (converted), or empty
  // Further header elements (the conversion program and its parameters), name and text.
  std::vector<std::pair<std::string, std::string>> other;
  // Set on a copy whose coordinates a fit has moved onto a survey's (registry_map/map_fit.h): it
  // then lies in the survey's frame, whatever system it was drawn in.
  bool fitted_to_survey = false;
};

// A point of the map: a GM_Point, or a position written inline in a curve (no id).
struct MapPoint {
  std::string id;
  Position at;
  std::string name;  // 点番名 when a boundary point (筆界点) names it
  bool boundary_point = false;
};

// A ring as indices into RegistryMap::points, without the closing repeat of its first point.
using Ring = std::vector<std::int32_t>;

struct Parcel {
  std::string id;  // the 筆 element's id
  std::string oaza_code, chome_code, koaza_code, spare_code;
  std::string oaza_name, chome_name, koaza_name, spare_name;  // 大字名, 丁目名, 小字名, 予備名
  std::string lot;                                            // 地番
  std::string precision_text;                                 // 精度区分 as written
  PrecisionClass precision = PrecisionClass::kNone;
  std::string coordinate_kind;            // 座標値種別: 測量成果 or 図上測量
  std::vector<std::string> undetermined;  // 筆界未定構成筆: the lots that share the boundary
  // 地区外-… and 別図-…: places outside the map's district or drawn on another map, which
  // the 地番 field holds without being lots.
  bool pseudo = false;
  Ring exterior;
  std::vector<Ring> holes;
  double area = 0;  // m², by the coordinate method: the exterior less the holes, unrounded
};

struct BoundaryLine {
  std::vector<std::int32_t> points;
  std::string kind;  // 線種別
};

struct ControlPoint {
  std::string name;      // 名称
  std::string kind;      // 基準点種別
  std::string monument;  // 埋標区分
  std::int32_t point = -1;
};

// A map sheet (図郭): its number, scale and corners.
struct Sheet {
  std::string number;  // 地図番号
  int scale = 0;       // 縮尺分母 (500 for 1/500)
  bool orientation_unknown = false;
  // Lower left, upper left, lower right, upper right (左下, 左上, 右下, 右上).
  std::array<Position, 4> corners{};
  std::string kind, classification, material;  // 地図種類, 地図分類, 地図材質
  std::string made, kept;             // 地図作成年月日, 備付地図年月日 as Y-M[-D]
  std::vector<std::int32_t> parcels;  // 筆参照, as indices into RegistryMap::parcels
};

struct RegistryMap {
  std::string source;  // the file, or "ARCHIVE の中の ENTRY"
  Header header;
  std::vector<MapPoint> points;
  std::vector<Parcel> parcels;  // in file order, pseudo-parcels too
  std::vector<BoundaryLine> lines;
  std::vector<ControlPoint> control_points;
  std::vector<Sheet> sheets;
};

// What a read gives: the map data sets in the order read (a zip may hold several), the
// records that were left out with the reason (one message each: the file, the element and
// the reason) and, when the input could not be read at all, the error instead of any map.
struct MapSet {
  std::vector<RegistryMap> maps;
  std::vector<std::string> warnings;
  std::optional<std::string> error;
};

// How much one input may unpack to. A zip holding a small file that unpacks to gigabytes (a zip
// within a zip within a zip ...) is refused once it passes these, with a message naming the
// limit; the registry's zip of a whole municipality stays well inside them.
struct ReadLimits {
  // Every byte of map text and of zips within the zip, at every level, together; a plain map
  // file, which is read as a stream, may be as large.
  std::uint64_t unpacked = std::uint64_t{4} << 30;
  // The zips within zips held in memory at one time (a zip can only be read once its directory,
  // at its end, is there), from the outermost to the one being read.
  std::uint64_t inner_zips = std::uint64_t{1} << 30;
};

// Reads a map file (地図XML) or a zip of them, zips within zips included. A map in a zip that
// cannot be read is left out with a warning and the others stand; the input is refused when
// no map in it can be read or it passes the limits.
MapSet read_registry_maps(const std::string& path, const ReadLimits& limits = {});
// The same from bytes already in memory; name stands for the file in messages.
MapSet read_registry_map_bytes(std::string_view bytes, const std::string& name,
                               const ReadLimits& limits = {});

// The ring's places, in order.
std::vector<Position> ring_positions(const RegistryMap& map, const Ring& ring);
// Signed area of a ring by the coordinate method (positive when walked counter-clockwise on the
// map, north up).
double ring_signed_area(const RegistryMap& map, const Ring& ring);

// The lot for comparing with a survey's label: its identity (core's lot_identity), so that the
// registry's 26番102 and 26番地102 (and 26番) are the survey's 26-102 (26).
std::string plain_lot(std::string_view text);

}  // namespace kelvara::registry_map
