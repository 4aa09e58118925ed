#pragma once
// The drawing for CAD: a DXF file of release 12 (AC1009), the oldest form every Japanese CAD
// program reads, with the code page ANSI_932 in its header so that the labels are read as
// Shift_JIS. Coordinates are metres, x the easting (SIMA Y) and y the northing (SIMA X).
// Layers: parcel boundaries as closed polylines, lot labels as text inside each parcel, points,
// point names as text beside them.
#include <string>

#include "core/survey_store.h"
#include "gis_export/gis_layers.h"

namespace kelvara {

inline constexpr const char* kDxfParcelLayer = "PARCEL";
inline constexpr const char* kDxfLabelLayer = "LOT_LABEL";
inline constexpr const char* kDxfPointLayer = "POINT";
inline constexpr const char* kDxfNameLayer = "POINT_NAME";

// The longest text a release 12 drawing holds in one value, in bytes.
inline constexpr std::size_t kDxfTextBytes = 255;

// The drawing's text in UTF-8 with CR LF line ends; it is written in code page 932.
std::string dxf_text(const SurveyStore& store, const ExportLayers& layers, WriteNotes& notes);

}  // namespace kelvara
