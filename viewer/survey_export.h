#pragma once
// The viewer's File > エクスポート: what the viewer shows, written for GIS or CAD by the
// program's one GIS export. The viewer shows every parcel of its survey and every point the
// survey holds (a plot text holds the selected parcels and the points around them), so that is
// what is written: all the parcels, and all the points whether a parcel uses them or not.
#include <array>
#include <string>

#include "gis_export/gis_export.h"
#include "viewer/document.h"

namespace kelvara::viewer {

// The formats as the export dialog offers them, with the suffix a file of each gets (none for
// shapefiles, which go into a folder).
struct ExportFormat {
  GisFormat format;
  const char* caption;  // in the dialog
  const char* suffix;   // of the file, without its dot; empty for a folder
  const char* filter;   // for the file choice: a description and a pattern, bar-separated
};
inline constexpr std::array<ExportFormat, 4> kExportFormats = {{
    {GisFormat::kGeoPackage, "GeoPackage (.gpkg)", "gpkg", "GeoPackage|*.gpkg"},
    {GisFormat::kShapefile, "シェープファイル（フォルダー）", "", "シェープファイルのフォルダー|*"},
    {GisFormat::kGeoJson, "GeoJSON (.geojson)", "geojson", "GeoJSON|*.geojson;*.json"},
    {GisFormat::kDxf, "DXF（CAD 図面）", "dxf", "DXF 図面|*.dxf"},
}};

inline const ExportFormat& export_format(GisFormat format) {
  for (const ExportFormat& f : kExportFormats) {
    if (f.format == format) return f;
  }
  return kExportFormats.front();
}

// Writes every parcel of the document and every point it holds. The request names the format,
// the zone, the datum and the path; the outcome's message says what was written or why not,
// in the words every other output uses. The document is only read, so the export may run on
// another thread beside the checks; request.stop stops it.
GisOutcome export_survey(const Document& doc, GisRequest request);

}  // namespace kelvara::viewer
