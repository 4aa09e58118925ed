/*
 * Gathers what every export format writes and turns a parcel's boundary into the geometry's ring
 * and into the files' closed coordinate list. export_layers takes the points the range search
 * marks, in ascending number with their trimmed names, then one ParcelFeature per selected row.
 * clean_texts rebuilds the names from the points, so the names stay one per point even when the
 * points were changed in between.
 */
#include "gis_export/gis_layers.h"

#include <algorithm>

#include "core/marks.h"
#include "core/numeric.h"
#include "core/range_search.h"
#include "platform/clean_text.h"
#include "platform/utf8.h"
#include "sima_export/point_search.h"

namespace kelvara {

ExportLayers export_layers(const SurveyStore& store, const ListSelection& list,
                           const MainSettings& settings) {
  ExportLayers layers;
  // The points of the coordinates-in-range report: its exact search, which finds every point
  // nearer than the range. (The SIMA file and the plot keep the export's walk of the index, on
  // whose points stored files rely.)
  PointMarks marks(store, list);
  // The range is the number at the start of the settings' range text.
  find_points_in_range(store, marks, RangePolicy::kEveryNearPoint,
                       leading_number(settings.range_text), settings.exclude_parcel_points);
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (!marks.is_output_point(p)) continue;
    layers.points.push_back(p);
    layers.point_names.emplace_back(trim_blanks(store.pt_name[SurveyStore::idx(p)]));
  }

  for (const std::int32_t r : selected_parcel_rows(store, list)) {
    // A selected row is mapped to its parcel index, which the feature keeps and the ring is built
    // from.
    const std::int32_t k = parcel_of_row(store, r);
    const auto i = SurveyStore::idx(k);
    const double area = store.parcel_area[i];
    layers.parcels.push_back(ParcelFeature{
        k, exchange_label_text(store.parcel_label[i]), store.parcel_regno[i],
        std::string(trim_blanks(list_area_text(store, area))), area, store.vertex_count(k)});
  }
  return layers;
}

void clean_texts(const SurveyStore& store, bool cp932, ExportLayers& layers, WriteNotes& notes) {
  for (ParcelFeature& p : layers.parcels) {
    p.label = clean_text(p.label, cp932, notes);
    p.area_text = clean_text(p.area_text, cp932, notes);
  }
  // Names are rebuilt rather than cleaned in place, so they match the points even when the points
  // list was replaced.
  layers.point_names.clear();
  for (const std::int32_t p : layers.points) {
    layers.point_names.push_back(
        clean_text(trim_blanks(store.pt_name[SurveyStore::idx(p)]), cp932, notes));
  }
}

geometry::Ring parcel_ring(const SurveyStore& store, std::int32_t k) {
  std::vector<geometry::Point> walk;
  for (const std::int32_t p : store.boundary(k)) walk.push_back(store.point(p));
  return geometry::build_ring(walk);
}

std::vector<PlanePoint> file_ring(const geometry::Ring& ring) {
  std::vector<PlanePoint> out;
  // One more than the ring, for the first point repeated at the end.
  out.reserve(ring.size() + 1);
  for (const geometry::Point& p : ring.closed()) out.push_back(geometry::file_xy(p));
  return out;
}

}  // namespace kelvara
