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
#include "geometry/ring.h"
#include "platform/clean_text.h"

namespace kelvara {

struct ParcelFeature {
  std::int32_t parcel = 0;  // parcel index in the data set
  std::string label;        // exchange_label_text: the form GIS and CAD tables join on
  std::int32_t regno = 0;
  std::string area_text;  // as the list shows it, without its padding
  double area = 0;        // square metres
  std::int32_t vertices = 0;
};

struct ExportLayers {
  std::vector<ParcelFeature> parcels;  // the selected parcels, top to bottom of the list
  std::vector<std::int32_t> points;    // point numbers, ascending
  // The names of the points (trimmed, and as the files hold them once clean_texts has run): one
  // for each point.
  std::vector<std::string> point_names;
};

// The selection's layers: the points are those the coordinates-in-range report lists for the
// same selection and settings. The survey is only read.
ExportLayers export_layers(const SurveyStore& store, const ListSelection& list,
                           const MainSettings& settings);

// What a writer had to do that the user should hear about: besides what cleaning the texts
// changed (control characters taken out, characters that code page 932 cannot hold),
struct WriteNotes : TextNotes {
  std::int32_t texts_cut = 0;              // texts longer than the format can hold
  std::int32_t parcels_without_shape = 0;  // fewer than 3 vertices: written without a shape
};

// The texts as every file may hold them: the point names are filled in afresh for the points
// (trimmed, as the list shows them), and in every text a control character (a NUL, a tab, a line
// end, an escape; a drawing or a table would take it for a field's end or lose what follows) is
// taken out. For a file in code page 932 (shapefile tables, drawings) a character the code page
// cannot hold becomes '?', the same in every such format, and is noted for the message.
void clean_texts(const SurveyStore& store, bool cp932, ExportLayers& layers, WriteNotes& notes);

// A position in the files' order: x the easting (SIMA Y), y the northing (SIMA X).
using PlanePoint = geometry::FileXY;

inline geometry::Point survey_point(const SurveyStore& store, std::int32_t p) {
  return store.point(p);
}
inline PlanePoint plane_point(const SurveyStore& store, std::int32_t p) {
  return geometry::file_xy(survey_point(store, p));
}

// The boundary of parcel k as the geometry's ring, in survey axes: its points in boundary order
// without repeats in a row, not closed.
geometry::Ring parcel_ring(const SurveyStore& store, std::int32_t k);

// Whether a ring is written as a shape: it needs three places. A parcel with fewer (a walk out
// and back, A B A, included) is written without one.
inline bool has_shape(const geometry::Ring& ring) { return ring.size() >= 3; }

// The ring as the file formats want it: closed (its first point repeated at the end), in the
// files' axis order.
std::vector<PlanePoint> file_ring(const geometry::Ring& ring);

}  // namespace kelvara
