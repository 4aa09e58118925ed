/*
 * Builds spatial references for the plane zones from their EPSG codes and for WGS84, both with x
 * as easting or longitude, and wraps a GDAL transformation between them in LonLatConverter.
 * for_zone needs plane_srs to succeed before it creates the transformation, and convert rewrites
 * whole batches in place. plane_to_lon_lat makes a converter for a single survey point.
 */
#include "gis_export/plane_crs.h"

namespace kelvara {

std::optional<OGRSpatialReference> plane_srs(int zone, Datum datum) {
  OGRSpatialReference srs;
  if (srs.importFromEPSG(plane_epsg(zone, datum)) != OGRERR_NONE) return std::nullopt;
  // Without traditional order, x and y would follow the EPSG axis order rather than easting and
  // northing.
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

OGRSpatialReference wgs84_lon_lat() {
  OGRSpatialReference srs;
  srs.SetWellKnownGeogCS("WGS84");
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

std::optional<LonLatConverter> LonLatConverter::for_zone(int zone, Datum datum) {
  const auto plane = plane_srs(zone, datum);
  if (!plane) return std::nullopt;
  const OGRSpatialReference wgs84 = wgs84_lon_lat();
  // The converter takes ownership, and copies share it through the shared_ptr.
  OGRCoordinateTransformation* t = OGRCreateCoordinateTransformation(&*plane, &wgs84);
  if (t == nullptr) return std::nullopt;
  return LonLatConverter(t);
}

bool LonLatConverter::convert(std::vector<PlanePoint>& positions) const {
  // An empty batch returns true without calling GDAL.
  if (positions.empty()) return true;
  std::vector<double> xs(positions.size());
  std::vector<double> ys(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    xs[i] = positions[i].x;
    ys[i] = positions[i].y;
  }
  std::vector<int> ok(positions.size());
  if (!transform_->Transform(static_cast<int>(positions.size()), xs.data(), ys.data(), nullptr,
                             ok.data())) {
    return false;
  }
  // After conversion, x holds longitude and y holds latitude, in degrees.
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = PlanePoint{xs[i], ys[i]};
  return true;
}

std::optional<PlanePoint> plane_to_lon_lat(int zone, Datum datum, double x, double y) {
  // A new converter is made on every call.
  const auto converter = LonLatConverter::for_zone(zone, datum);
  if (!converter) return std::nullopt;
  std::vector<PlanePoint> position{geometry::file_xy(geometry::Point{x, y})};
  if (!converter->convert(position)) return std::nullopt;
  return position.front();
}

}  // namespace kelvara
