#pragma once
// Reading back what the GIS export wrote, through GDAL/OGR as ogrinfo or QGIS would: every
// feature of every layer with its attributes as texts and its geometry.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvara::testing {

struct ReadFeature {
  std::string layer;
  std::map<std::string, std::string> fields;  // only the fields the feature has set
  std::unique_ptr<OGRGeometry> geometry;      // null when the feature has none

  bool has(const std::string& field) const { return fields.count(field) != 0; }
  std::string at(const std::string& field) const {
    const auto it = fields.find(field);
    return it == fields.end() ? std::string() : it->second;
  }
};

struct ReadDataset {
  bool opened = false;
  std::vector<std::string> layers;
  std::map<std::string, std::optional<OGRSpatialReference>> srs;  // by layer
  std::vector<ReadFeature> features;

  std::vector<const ReadFeature*> in(const std::string& layer) const {
    std::vector<const ReadFeature*> found;
    for (const ReadFeature& f : features) {
      if (f.layer == layer) found.push_back(&f);
    }
    return found;
  }
  // The feature of the layer whose field has the value.
  const ReadFeature* find(const std::string& field, const std::string& value) const {
    for (const ReadFeature& f : features) {
      if (f.at(field) == value && f.has(field)) return &f;
    }
    return nullptr;
  }
};

inline ReadDataset read_dataset(const std::string& path,
                                const std::vector<std::string>& open_options = {}) {
  GDALAllRegister();
  std::vector<const char*> options;
  for (const std::string& o : open_options) options.push_back(o.c_str());
  options.push_back(nullptr);
  ReadDataset result;
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options.data()));
  if (!ds) return result;
  result.opened = true;
  for (OGRLayer* layer : ds->GetLayers()) {
    const std::string name = layer->GetName();
    result.layers.push_back(name);
    const OGRSpatialReference* srs = layer->GetSpatialRef();
    result.srs[name] = srs ? std::optional<OGRSpatialReference>(*srs) : std::nullopt;
    for (auto& feature : *layer) {
      ReadFeature read;
      read.layer = name;
      for (int i = 0; i < feature->GetFieldCount(); ++i) {
        if (feature->IsFieldSetAndNotNull(i)) {
          read.fields[feature->GetFieldDefnRef(i)->GetNameRef()] = feature->GetFieldAsString(i);
        }
      }
      if (const OGRGeometry* g = feature->GetGeometryRef()) read.geometry.reset(g->clone());
      result.features.push_back(std::move(read));
    }
  }
  return result;
}

// The EPSG code GDAL recognises in a layer's coordinate system (0 when none).
inline int epsg_of(const std::optional<OGRSpatialReference>& srs) {
  if (!srs) return 0;
  OGRSpatialReference copy(*srs);
  if (const char* code = copy.GetAuthorityCode(nullptr)) return std::atoi(code);
  copy.AutoIdentifyEPSG();
  if (const char* code = copy.GetAuthorityCode(nullptr)) return std::atoi(code);
  // A shapefile's .prj carries no code: ask PROJ for the one best match.
  int count = 0;
  int* confidence = nullptr;
  OGRSpatialReferenceH* matches = copy.FindMatches(nullptr, &count, &confidence);
  int epsg = 0;
  if (count > 0 && confidence[0] >= 90) {
    const char* code = OSRGetAuthorityCode(matches[0], nullptr);
    epsg = code ? std::atoi(code) : 0;
  }
  OSRFreeSRSArray(matches);
  CPLFree(confidence);
  return epsg;
}

}  // namespace kelvara::testing
