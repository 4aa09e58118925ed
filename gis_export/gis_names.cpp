// The names of formats, datums and zones and the check of a request apart from the export,
// which needs GDAL: kelvara-cli checks its options with them and loads GDAL only in the program
// that exports; the viewer's export dialog judges its settings with them.
#include <array>
#include <charconv>

#include "gis_export/gis_export.h"

namespace kelvara {
namespace {

// The zones are written in Roman numerals (第IX系).
constexpr std::array<const char*, kMaxZone + 1> kRoman = {
    "",  "I",  "II",  "III",  "IV",  "V",  "VI",  "VII",  "VIII",  "IX",
    "X", "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX"};

}  // namespace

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

std::optional<std::string> gis_request_problem(const GisRequest& request) {
  if (request.zone && (*request.zone < kMinZone || *request.zone > kMaxZone)) {
    return "系「" + std::to_string(*request.zone) + "」は扱えません。" + kZoneChoices;
  }
  if (request.format == GisFormat::kGeoJson && !request.zone) {
    return std::string(kGeoJsonNeedsZone);
  }
  if (request.path.empty()) return std::string("書き出し先を指定してください");
  return std::nullopt;
}

const char* zone_numeral(int zone) {
  if (zone < kMinZone || zone > kMaxZone) return "";
  const char* const numeral = kRoman[static_cast<std::size_t>(zone)];
  return numeral;
}

}  // namespace kelvara
