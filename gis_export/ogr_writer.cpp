#include "gis_export/ogr_writer.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/parcel_list.h"
#include "gis_export/plane_crs.h"
#include "platform/cp932.h"

namespace kelvara {
namespace {

// Keeps GDAL's messages from standard error and remembers the last failure, which becomes the
// reason given to the user.
class GdalErrors {
 public:
  GdalErrors() { CPLPushErrorHandlerEx(&GdalErrors::handle, this); }
  ~GdalErrors() { CPLPopErrorHandler(); }
  GdalErrors(const GdalErrors&) = delete;
  GdalErrors& operator=(const GdalErrors&) = delete;

  bool failed() const { return !failure_.empty(); }

  // The reason for the user: GDAL's own message, or the fallback when it gave none.
  std::string reason(const char* fallback) const {
    return failure_.empty() ? fallback : "GDAL: " + failure_;
  }

 private:
  static void CPL_STDCALL handle(CPLErr kind, CPLErrorNum, const char* text) {
    auto* self = static_cast<GdalErrors*>(CPLGetErrorHandlerUserData());
    if (self != nullptr && kind >= CE_Failure) self->failure_ = text;
  }
  std::string failure_;
};

struct CloseDataset {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

const char* driver_name(GisFormat format) {
  switch (format) {
    case GisFormat::kGeoPackage:
      return "GPKG";
    case GisFormat::kShapefile:
      return "ESRI Shapefile";
    case GisFormat::kGeoJson:
      return "GeoJSON";
    case GisFormat::kDxf:
      break;
  }
  return "";
}

// The attribute names (ten characters at most, the limit of a shapefile's table).
constexpr const char* kLabel = "label";
constexpr const char* kRegno = "regno";
constexpr const char* kAreaText = "area_text";
constexpr const char* kArea = "area_m2";
constexpr const char* kVertices = "vertices";
constexpr const char* kNumber = "number";
constexpr const char* kName = "name";

// How the format wants its layers and texts.
struct Layout {
  bool dbf = false;  // a shapefile: text fields have a width in bytes, at most 254

  // A text as the format can hold it; a text that had to be cut is counted.
  std::string text(std::string_view value, WriteNotes& notes) const {
    if (!dbf || cp932_length(value) <= kDbfTextBytes) return std::string(value);
    ++notes.texts_cut;
    return std::string(take_cp932(value, kDbfTextBytes));
  }
};

bool add_field(OGRLayer& layer, const char* name, OGRFieldType type, int width = 0,
               int precision = 0) {
  OGRFieldDefn field(name, type);
  field.SetWidth(width);
  field.SetPrecision(precision);
  return layer.CreateField(&field) == OGRERR_NONE;
}

// A text field's width in a shapefile: enough bytes for the longest value, at most 254.
int dbf_width(std::size_t widest) {
  return static_cast<int>(std::clamp<std::size_t>(widest, 1, kDbfTextBytes));
}

bool add_parcel_fields(OGRLayer& layer, const Layout& layout, const ExportLayers& layers,
                       const SurveyStore& store) {
  std::size_t label_bytes = 0;
  std::size_t area_bytes = 0;
  for (const ParcelFeature& p : layers.parcels) {
    label_bytes = std::max(label_bytes, cp932_length(p.label));
    area_bytes = std::max(area_bytes, cp932_length(p.area_text));
  }
  const bool dbf = layout.dbf;
  // In a shapefile the area is a decimal text in the table: as many decimals as the list shows.
  return add_field(layer, kLabel, OFTString, dbf ? dbf_width(label_bytes) : 0) &&
         add_field(layer, kRegno, OFTInteger, dbf ? 11 : 0) &&
         add_field(layer, kAreaText, OFTString, dbf ? dbf_width(area_bytes) : 0) &&
         add_field(layer, kArea, OFTReal, dbf ? 24 : 0, dbf ? store.area_digits : 0) &&
         add_field(layer, kVertices, OFTInteger, dbf ? 7 : 0);
}

bool add_point_fields(OGRLayer& layer, const Layout& layout, const ExportLayers& layers) {
  std::size_t name_bytes = 0;
  if (layout.dbf) {
    for (const std::string& name : layers.point_names) {
      name_bytes = std::max(name_bytes, cp932_length(name));
    }
  }
  return add_field(layer, kNumber, OFTInteger, layout.dbf ? 7 : 0) &&
         add_field(layer, kName, OFTString, layout.dbf ? dbf_width(name_bytes) : 0);
}

using Rings = std::vector<std::vector<PlanePoint>>;

OGRLinearRing* linear_ring(const std::vector<PlanePoint>& ring) {
  auto* linear = new OGRLinearRing;
  linear->setNumPoints(static_cast<int>(ring.size()), FALSE);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    linear->setPoint(static_cast<int>(i), ring[i].x, ring[i].y);
  }
  return linear;
}

std::vector<PlanePoint> points_of(const OGRLinearRing& linear) {
  std::vector<PlanePoint> ring;
  ring.reserve(static_cast<std::size_t>(linear.getNumPoints()));
  for (int i = 0; i < linear.getNumPoints(); ++i) {
    ring.push_back(PlanePoint{linear.getX(i), linear.getY(i)});
  }
  return ring;
}

// The boundary as a valid polygon: its outer ring and its holes. A boundary that walks out to
// an inner ring and back along one edge (a keyhole) touches itself, which GIS programs take for
// an invalid polygon: it is written as the outer ring with the inner one as a hole, the form
// GEOS makes valid, when that encloses the same area. Any other boundary (a valid one, or one
// that crosses itself, which the geometry checks report) is written as walked.
Rings polygon_rings(const geometry::Ring& boundary) {
  const std::vector<PlanePoint> ring = file_ring(boundary);
  OGRPolygon walked;
  walked.addRingDirectly(linear_ring(ring));
  CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  if (walked.IsValid()) return {ring};
  const std::unique_ptr<OGRGeometry> valid(walked.MakeValid());
  if (!valid) return {ring};
  // The valid form may keep the edge walked out and back as a line beside the polygon.
  const OGRPolygon* polygon = nullptr;
  const auto take = [&polygon](const OGRGeometry* part) {
    if (wkbFlatten(part->getGeometryType()) != wkbPolygon) return true;
    if (polygon != nullptr) return false;  // more than one polygon: not one parcel any more
    polygon = part->toPolygon();
    return true;
  };
  if (OGR_GT_IsSubClassOf(wkbFlatten(valid->getGeometryType()), wkbGeometryCollection)) {
    for (const OGRGeometry* part : *valid->toGeometryCollection()) {
      if (!take(part)) return {ring};
    }
  } else if (!take(valid.get())) {
    return {ring};
  }
  if (polygon == nullptr || polygon->getExteriorRing() == nullptr) return {ring};
  // The area by the geometry's coordinate method, taken relative to the ring's first point: from
  // the coordinates themselves a few hundred kilometres from the origin, the products would
  // lose more than the comparison allows on a small parcel.
  const double area = boundary.area();
  if (std::fabs(polygon->get_Area() - area) > 1e-6 * std::max(1.0, area)) return {ring};
  Rings rings{points_of(*polygon->getExteriorRing())};
  for (int i = 0; i < polygon->getNumInteriorRings(); ++i) {
    rings.push_back(points_of(*polygon->getInteriorRing(i)));
  }
  return rings;
}

OGRPolygon* polygon_of(const Rings& rings) {
  auto* polygon = new OGRPolygon;
  for (const std::vector<PlanePoint>& ring : rings) polygon->addRingDirectly(linear_ring(ring));
  return polygon;
}

class LayerWriter {
 public:
  LayerWriter(const SurveyStore& store, const Layout& layout,
              const std::optional<LonLatConverter>& to_lon_lat, WriteNotes& notes,
              const std::atomic<bool>* stop)
      : store_(store), layout_(layout), to_lon_lat_(to_lon_lat), notes_(notes), stop_(stop) {}

  bool write_parcels(OGRLayer& layer, const ExportLayers& layers) {
    OGRFeature feature(layer.GetLayerDefn());
    const int label = feature.GetFieldIndex(kLabel);
    const int regno = feature.GetFieldIndex(kRegno);
    const int area_text = feature.GetFieldIndex(kAreaText);
    const int area = feature.GetFieldIndex(kArea);
    const int vertices = feature.GetFieldIndex(kVertices);
    for (const ParcelFeature& p : layers.parcels) {
      if (stopped()) return false;
      feature.SetFID(OGRNullFID);
      feature.SetField(label, layout_.text(p.label, notes_).c_str());
      feature.SetField(regno, p.regno);
      feature.SetField(area_text, layout_.text(p.area_text, notes_).c_str());
      feature.SetField(area, p.area);
      feature.SetField(vertices, p.vertices);
      const geometry::Ring ring = parcel_ring(store_, p.parcel);
      if (!has_shape(ring)) {
        ++notes_.parcels_without_shape;
        feature.SetGeometryDirectly(nullptr);
      } else {
        Rings rings = polygon_rings(ring);
        for (std::vector<PlanePoint>& r : rings) {
          if (to_lon_lat_ && !to_lon_lat_->convert(r)) return false;
        }
        feature.SetGeometryDirectly(polygon_of(rings));
      }
      if (layer.CreateFeature(&feature) != OGRERR_NONE) return false;
    }
    return true;
  }

  bool write_points(OGRLayer& layer, const ExportLayers& layers) {
    OGRFeature feature(layer.GetLayerDefn());
    const int number = feature.GetFieldIndex(kNumber);
    const int name = feature.GetFieldIndex(kName);
    // Converted all at once: one call to PROJ rather than one per point.
    std::vector<PlanePoint> positions;
    positions.reserve(layers.points.size());
    for (const std::int32_t p : layers.points) positions.push_back(plane_point(store_, p));
    if (to_lon_lat_ && !to_lon_lat_->convert(positions)) return false;
    for (std::size_t i = 0; i < layers.points.size(); ++i) {
      const std::int32_t p = layers.points[i];
      if (i % 1024 == 0 && stopped()) return false;
      feature.SetFID(OGRNullFID);
      feature.SetField(number, p);
      feature.SetField(name, layout_.text(layers.point_names[i], notes_).c_str());
      feature.SetGeometryDirectly(new OGRPoint(positions[i].x, positions[i].y));
      if (layer.CreateFeature(&feature) != OGRERR_NONE) return false;
    }
    return true;
  }

 private:
  const SurveyStore& store_;
  const Layout& layout_;
  const std::optional<LonLatConverter>& to_lon_lat_;
  WriteNotes& notes_;
  const std::atomic<bool>* stop_;  // the request's: the export was stopped

  bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
};

// The coordinate system written with the layers: the zone's plane system; without a zone, for
// a GeoPackage, the "undefined Cartesian" system that the format provides for coordinates in
// an unknown plane (left with no system at all, readers would take them for degrees); for
// GeoJSON always WGS84.
std::optional<OGRSpatialReference> layer_srs(const GisRequest& request, bool& unknown) {
  unknown = false;
  if (request.format == GisFormat::kGeoJson) return wgs84_lon_lat();
  if (request.zone) {
    auto srs = plane_srs(*request.zone, request.datum);
    unknown = !srs;
    return srs;
  }
  if (request.format != GisFormat::kGeoPackage) return std::nullopt;
  OGRSpatialReference undefined;
  undefined.SetLocalCS("Undefined cartesian SRS");
  return undefined;
}

void register_drivers() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

}  // namespace

std::vector<std::string> shapefile_names() {
  std::vector<std::string> names;
  for (const char* layer : {kParcelLayer, kPointLayer}) {
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
      names.push_back(std::string(layer) + ext);
    }
  }
  return names;
}

namespace {

// Writes the dataset at path (in GDAL's memory file system).
std::optional<std::string> write_dataset(const SurveyStore& store, const ExportLayers& layers,
                                         const GisRequest& request, const std::string& path,
                                         WriteNotes& notes) {
  GdalErrors errors;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name(request.format));
  if (driver == nullptr) return std::string("GDAL にこの形式のドライバーがありません");

  bool unknown_srs = false;
  std::optional<OGRSpatialReference> srs = layer_srs(request, unknown_srs);
  if (unknown_srs) {
    return "座標系 EPSG:" + std::to_string(plane_epsg(*request.zone, request.datum)) +
           " が PROJ のデータベースにありません";
  }
  std::optional<LonLatConverter> to_lon_lat;
  if (request.format == GisFormat::kGeoJson) {
    to_lon_lat = LonLatConverter::for_zone(*request.zone, request.datum);
    if (!to_lon_lat) return std::string("経緯度への変換を PROJ で用意できませんでした");
  }

  Dataset ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!ds) return errors.reason("ファイルを作れませんでした");

  const Layout layout{request.format == GisFormat::kShapefile};
  CPLStringList options;
  if (layout.dbf) options.SetNameValue("ENCODING", "CP932");
  if (request.format == GisFormat::kGeoJson) {
    options.SetNameValue("RFC7946", "YES");
    // Nine decimals of a degree are a tenth of a millimetre on the ground, below the
    // millimetre of the survey coordinates.
    options.SetNameValue("COORDINATE_PRECISION", "9");
  }
  OGRSpatialReference* layer_crs = srs ? &*srs : nullptr;
  LayerWriter writer(store, layout, to_lon_lat, notes, request.stop);

  if (request.format == GisFormat::kGeoJson) {
    // One file holds one layer: parcels and points go into one collection, each feature with
    // its own attributes.
    OGRLayer* layer = ds->CreateLayer("survey", layer_crs, wkbUnknown, options.List());
    if (layer == nullptr || !add_parcel_fields(*layer, layout, layers, store) ||
        !add_point_fields(*layer, layout, layers) || !writer.write_parcels(*layer, layers) ||
        !writer.write_points(*layer, layers)) {
      return errors.reason("書き込みに失敗しました");
    }
  } else {
    OGRLayer* parcels = ds->CreateLayer(kParcelLayer, layer_crs, wkbPolygon, options.List());
    OGRLayer* points = ds->CreateLayer(kPointLayer, layer_crs, wkbPoint, options.List());
    if (parcels == nullptr || points == nullptr ||
        !add_parcel_fields(*parcels, layout, layers, store) ||
        !add_point_fields(*points, layout, layers)) {
      return errors.reason("レイヤーを作れませんでした");
    }
    // One transaction for the whole file: a GeoPackage is a database, and a transaction per
    // feature would make a large export crawl.
    const bool transaction = ds->TestCapability(ODsCTransactions) != 0;
    if (transaction && ds->StartTransaction() != OGRERR_NONE) {
      return errors.reason("書き込みを始められませんでした");
    }
    if (!writer.write_parcels(*parcels, layers) || !writer.write_points(*points, layers) ||
        (transaction && ds->CommitTransaction() != OGRERR_NONE)) {
      return errors.reason("書き込みに失敗しました");
    }
  }
  ds.reset();  // flushes and closes: a failure here is a failure of the file
  if (errors.failed()) return errors.reason("書き込みに失敗しました");
  return std::nullopt;
}

// A folder of GDAL's memory file system, removed with whatever is left in it.
struct MemoryFolder {
  std::string path;
  explicit MemoryFolder(std::string p) : path(std::move(p)) { VSIMkdir(path.c_str(), 0755); }
  ~MemoryFolder() { VSIRmdirRecursive(path.c_str()); }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
};

}  // namespace

OgrFiles write_ogr(const SurveyStore& store, const ExportLayers& layers, const GisRequest& request,
                   WriteNotes& notes) {
  register_drivers();
  // GDAL writes into memory and the files are written out by the caller: some of GDAL's
  // writers (GeoJSON's among them) do not notice a write that fails, which on a full disk
  // would report a truncated file as written.
  static std::atomic<unsigned> serial{0};
  const MemoryFolder folder("/vsimem/kelvara-gis-" + std::to_string(++serial));
  const char* file = request.format == GisFormat::kGeoPackage ? "export.gpkg"
                     : request.format == GisFormat::kGeoJson  ? "export.geojson"
                                                              : nullptr;
  OgrFiles result;
  result.error =
      write_dataset(store, layers, request, file ? folder.path + "/" + file : folder.path, notes);
  if (result.error) return result;
  char** names = VSIReadDir(folder.path.c_str());
  for (int i = 0; names != nullptr && names[i] != nullptr; ++i) {
    const std::string name = names[i];
    if (name == "." || name == ".." || (file && name != file)) continue;
    vsi_l_offset size = 0;
    GByte* data = VSIGetMemFileBuffer((folder.path + "/" + name).c_str(), &size, TRUE);
    result.files.push_back(MemoryFile{name, {data, &VSIFree}, static_cast<std::size_t>(size)});
  }
  CSLDestroy(names);
  return result;
}

}  // namespace kelvara
