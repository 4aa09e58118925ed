#pragma once
// Exchange with CAD and GIS: the selected parcels and their points written as a GeoPackage, a
// set of shapefiles, a GeoJSON file or a DXF drawing. Survey coordinates are plane rectangular
// coordinates (平面直角座標系): X is the northing and Y the easting, so every file puts Y first,
// (x, y) = (Y, X). Given the zone (系 1 to 19) and the datum, the GIS files name their
// coordinate system; GeoJSON, whose standard is WGS84 longitude and latitude, is converted.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"

namespace kelvara {

enum class GisFormat { kGeoPackage, kShapefile, kGeoJson, kDxf };
enum class Datum { kJgd2011, kJgd2000 };

inline constexpr int kMinZone = 1;
inline constexpr int kMaxZone = 19;

struct GisRequest {
  GisFormat format = GisFormat::kGeoPackage;
  std::optional<int> zone;  // 系; none: the plane coordinates are written without a system
  Datum datum = Datum::kJgd2011;
  std::string path;  // a file; for shapefiles a folder that receives one file set per layer
  // The points layer holds every point of the data set that has coordinates, used by a parcel
  // or not (the viewer exports what it shows: a plot text holds the points around the
  // parcels); otherwise the points that the coordinates-in-range report lists for the same
  // selection.
  bool every_point = false;
  // When set, another thread may store true to stop the export (a cancel in the window): it is
  // looked at between the steps, and a stopped export writes nothing.
  const std::atomic<bool>* stop = nullptr;
};

// The names the batch front end and the export dialog use: gpkg, shp, geojson, dxf;
// jgd2011, jgd2000; a zone as its number 1 to 19. Nothing for an unknown name.
std::optional<GisFormat> gis_format_named(std::string_view name);
std::optional<Datum> datum_named(std::string_view name);
std::optional<int> zone_named(std::string_view text);

// What may be named, for the message about a name that is not known.
inline constexpr const char* kFormatChoices =
    "出力形式は gpkg、shp、geojson、dxf のいずれかを指定してください";
inline constexpr const char* kDatumChoices = "測地系は jgd2011 か jgd2000 を指定してください";
inline constexpr const char* kZoneChoices = "平面直角座標系の系は 1 から 19 の数で指定してください";
inline constexpr const char* kGeoJsonNeedsZone =
    "GeoJSON は世界測地系の経緯度（WGS84）で書くため、平面直角座標系の系（1 から 19）を指定して"
    "ください";

// Why the request cannot be carried out as it stands (a zone outside 1 to 19, GeoJSON without a
// zone), or nothing.
std::optional<std::string> gis_request_problem(const GisRequest& request);

// The zone in Roman numerals, as surveyors write it (第IX系): "IX" for 9; empty outside 1 to 19.
const char* zone_numeral(int zone);

// EPSG code of the plane rectangular system: JGD2011 6669 (系 I) to 6687 (系 XIX), JGD2000
// 2443 to 2461.
int plane_epsg(int zone, Datum datum);

// The layer names inside a GeoPackage, and the file sets a shapefile folder holds.
inline constexpr const char* kParcelLayer = "parcels";
inline constexpr const char* kPointLayer = "points";

struct GisOutcome {
  bool written = false;
  std::string message;  // what was written, or why nothing was
  std::int32_t parcels = 0;
  std::int32_t points = 0;
  // Characters of the texts that a file in code page 932 (shapefiles, DXF) cannot hold and so
  // holds as '?', each once; the message names them too.
  std::vector<std::string> not_in_cp932;
};

// The export for the window, the viewer and kelvara-cli alike: the selected parcels (the list's
// selection, top to bottom) and the points that the coordinates-in-range report lists for the
// same selection and settings (their boundary points, and every point nearer than the
// extraction range) or every point (request.every_point), written to request.path. The file
// appears whole or not at all; an existing file is replaced only by a complete new one.
GisOutcome export_gis(const SurveyStore& store, const ListSelection& list,
                      const MainSettings& settings, const GisRequest& request);

}  // namespace kelvara
