// The names of formats, datums and zones apart from the export, which needs GDAL: kelvara-cli
// checks its options with them and loads GDAL only in the program that exports.
#include <charconv>

#include "gis_export/gis_export.h"

namespace kelvara {

std::optional<GisFormat> gis_format_named(std::string_view name) {
  if (name == "gpkg") return GisFormat::kGeoPackage;
  if (name == "shp") return GisFormat::kShapefile;
  if (name == "geojson") return GisFormat::kGeoJson;
  if (name == "dxf") return GisFormat::kDxf;
  return std::nullopt;
}

std::optional<Datum> datum_named(std::string_view name) {
  if (name == "jgd2011") return Datum::kJgd2011;
  if (name == "jgd2000") return Datum::kJgd2000;
  return std::nullopt;
}

std::optional<int> zone_named(std::string_view text) {
  int zone = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), zone);
  if (ec != std::errc{} || end != text.data() + text.size() || zone < kMinZone || zone > kMaxZone) {
    return std::nullopt;
  }
  return zone;
}

}  // namespace kelvara
