#pragma once
// GeoPackage, shapefiles and GeoJSON through GDAL/OGR.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/survey_store.h"
#include "gis_export/gis_export.h"
#include "gis_export/gis_layers.h"

namespace kelvara {

// The longest text a shapefile's attribute table (dBASE) holds in one field, in bytes.
inline constexpr std::size_t kDbfTextBytes = 254;

// A file GDAL wrote, in memory.
struct MemoryFile {
  std::string name;
  std::unique_ptr<unsigned char, void (*)(void*)> data;
  std::size_t size = 0;
  std::string_view bytes() const { return {reinterpret_cast<const char*>(data.get()), size}; }
};

struct OgrFiles {
  std::optional<std::string> error;  // why GDAL could not write them
  std::vector<MemoryFile> files;     // a GeoPackage or GeoJSON file, or a shapefile set
};

// The layers in request.format (not DXF), written by GDAL in memory: for a GeoPackage or
// GeoJSON one file, for shapefiles parcels.* and points.*.
OgrFiles write_ogr(const SurveyStore& store, const ExportLayers& layers, const GisRequest& request,
                   WriteNotes& notes);

// The files a shapefile folder of ours holds.
std::vector<std::string> shapefile_names();

}  // namespace kelvara
