#pragma once
// GeoPackage, shapefiles and GeoJSON through GDAL/OGR.
#include <cstdint>
#include <optional>
#include <string>

#include "core/survey_store.h"
#include "gis_export/gis_export.h"
#include "gis_export/gis_layers.h"

namespace kelvara {

// The longest text a shapefile's attribute table (dBASE) holds in one field, in bytes.
inline constexpr std::size_t kDbfTextBytes = 254;

// Writes the layers in request.format (not DXF) to path: for a GeoPackage or GeoJSON the file,
// for shapefiles the folder that receives parcels.* and points.*. Returns why it failed.
std::optional<std::string> write_ogr(const SurveyStore& store, const ExportLayers& layers,
                                     const GisRequest& request, const std::string& path,
                                     WriteNotes& notes);

// The files a shapefile folder of ours holds.
std::vector<std::string> shapefile_names();

}  // namespace kelvara
