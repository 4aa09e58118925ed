#pragma once
// What every format writes: the selected parcels with the attributes the parcel list shows, and
// the points that go with them, read from the data set in the files' axis order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "geometry/point.h"

namespace kelvara {

struct ParcelFeature {
  std::int32_t parcel = 0;  // parcel index in the data set
  std::string label;        // as the list shows it, without its padding
  std::int32_t regno = 0;
  std::string area_text;  // as the list shows it, without its padding
  double area = 0;        // square metres
  std::int32_t vertices = 0;
};

struct ExportLayers {
  std::vector<ParcelFeature> parcels;  // the selected parcels, top to bottom of the list
  std::vector<std::int32_t> points;    // point numbers, ascending
};

// The selection's layers. Marks the points as the SIMA export does and returns every found
// mark to 1 before it returns.
ExportLayers export_layers(SurveyStore& store, const ListSelection& list,
                           const MainSettings& settings);

// What a writer had to do that the user should hear about.
struct WriteNotes {
  std::int32_t texts_cut = 0;              // texts longer than the format can hold
  std::int32_t parcels_without_shape = 0;  // fewer than 3 vertices: written without a shape
};

// A position in the files' order: x the easting (SIMA Y), y the northing (SIMA X).
using PlanePoint = geometry::FileXY;

inline PlanePoint plane_point(const SurveyStore& store, std::int32_t p) {
  return geometry::file_xy(
      geometry::Point{store.pt_x[SurveyStore::idx(p)], store.pt_y[SurveyStore::idx(p)]});
}

// The boundary of parcel k in boundary order, closed (its first point repeated at the end unless
// the boundary already ends there). Empty for a parcel of fewer than 3 vertices, which has no
// area and no shape.
void parcel_ring(const SurveyStore& store, std::int32_t k, std::vector<PlanePoint>& ring);

}  // namespace kelvara
