#include "gis_export/gis_layers.h"

#include "core/marks.h"
#include "sima_export/point_search.h"

namespace kelvara {

ExportLayers export_layers(SurveyStore& store, const ListSelection& list,
                           const MainSettings& settings) {
  ExportLayers layers;
  mark_export_points(store, list, settings);
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (is_export_point(store, p)) layers.points.push_back(p);
  }
  release_found_points(store);

  for (const std::int32_t r : selected_parcel_rows(store, list)) {
    const std::int32_t k = parcel_of_row(store, r);
    const auto i = SurveyStore::idx(k);
    const double area = store.parcel_area[i];
    layers.parcels.push_back(ParcelFeature{
        k, list_label_text(trim_blanks(store.parcel_label[i])), store.parcel_regno[i],
        std::string(trim_blanks(list_area_text(store, area))), area, store.vertex_count(k)});
  }
  return layers;
}

void parcel_ring(const SurveyStore& store, std::int32_t k, std::vector<PlanePoint>& ring) {
  ring.clear();
  if (store.vertex_count(k) < 3) return;
  const auto i = SurveyStore::idx(k);
  for (std::int32_t v = store.parcel_first[i]; v <= store.parcel_last[i]; ++v) {
    ring.push_back(plane_point(store, store.vertex_pt[SurveyStore::idx(v)]));
  }
  const PlanePoint first = ring.front();
  if (ring.back().x != first.x || ring.back().y != first.y) ring.push_back(first);
  // A boundary that only goes out and back (A, B, A) encloses nothing either.
  if (ring.size() < 4) ring.clear();
}

}  // namespace kelvara
