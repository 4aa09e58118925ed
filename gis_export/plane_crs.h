#pragma once
// The Japanese plane rectangular coordinate systems as GDAL knows them (through PROJ), and the
// conversion of plane coordinates to WGS84 longitude and latitude.
#include <ogr_spatialref.h>

#include <memory>
#include <optional>
#include <vector>

#include "gis_export/gis_export.h"
#include "gis_export/gis_layers.h"

namespace kelvara {

// The system of the zone in easting, northing order (GDAL's traditional GIS order, whatever
// axis order the EPSG definition gives). Nothing when PROJ's database does not know the code.
std::optional<OGRSpatialReference> plane_srs(int zone, Datum datum);

// WGS84 in longitude, latitude order.
OGRSpatialReference wgs84_lon_lat();

// Converts plane positions (easting, northing) of one zone to WGS84 (longitude, latitude).
class LonLatConverter {
 public:
  // Nothing when the system or the conversion is not available.
  static std::optional<LonLatConverter> for_zone(int zone, Datum datum);

  // Converts the positions in place; false when any of them cannot be converted.
  bool convert(std::vector<PlanePoint>& positions) const;

 private:
  struct Destroy {
    void operator()(OGRCoordinateTransformation* t) const {
      OGRCoordinateTransformation::DestroyCT(t);
    }
  };
  explicit LonLatConverter(OGRCoordinateTransformation* t) : transform_(t) {}
  std::shared_ptr<OGRCoordinateTransformation> transform_;
};

// Longitude and latitude in degrees of the survey point X (northing), Y (easting) of a zone.
std::optional<PlanePoint> plane_to_lon_lat(int zone, Datum datum, double x, double y);

}  // namespace kelvara
