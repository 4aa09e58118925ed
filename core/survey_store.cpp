#include "core/survey_store.h"

#include <algorithm>

namespace kelvara {
namespace {
constexpr std::size_t kPointSlots = static_cast<std::size_t>(SurveyStore::kMaxPointNo) + 1;
constexpr std::size_t kVertexSlots = static_cast<std::size_t>(SurveyStore::kMaxVertices) + 1;
constexpr std::size_t kParcelSlots = static_cast<std::size_t>(SurveyStore::kMaxParcels) + 1;
const std::string kBlankLabel(SurveyStore::kLabelLength, ' ');
}  // namespace

SurveyStore::SurveyStore()
    : pt_x(kPointSlots),
      pt_y(kPointSlots),
      pt_name(kPointSlots, kUndefinedPointName),
      pt_state(kPointSlots),
      pt_newno(kPointSlots),
      xsort_x(kPointSlots),
      xsort_pt(kPointSlots),
      vertex_pt(kVertexSlots),
      parcel_first(kParcelSlots),
      parcel_last(kParcelSlots),
      parcel_label(kParcelSlots, kBlankLabel),
      parcel_regno(kParcelSlots),
      parcel_area(kParcelSlots),
      parcel_sortkey(kParcelSlots),
      parcel_order(kParcelSlots),
      parcel_count(1) {
  // Every slot starts as a reset leaves it; the scalars are those of a reset store.
}

void SurveyStore::reset() {
  // A load writes point and X-index slots only up to max_point_no, parcel entries up to
  // parcel_count (the next index while loading), vertex slots below vertex_next; the outputs
  // mark only points that are vertices. So clearing those ranges empties every table, however
  // large, without touching the untouched half million slots of a small file.
  const auto points = std::min(idx(std::max(max_point_no, 0)) + 1, pt_x.size());
  const auto parcels = std::min(idx(std::max(parcel_count, 0)) + 2, parcel_first.size());
  const auto vertices = std::min(idx(std::max(vertex_next, 0)) + 1, vertex_pt.size());
  const auto clear = [](auto& column, std::size_t count, auto value) {
    std::fill_n(column.begin(), count, value);
  };
  clear(pt_x, points, 0.0);
  clear(pt_y, points, 0.0);
  for (std::size_t i = 0; i < points; ++i) pt_name[i] = kUndefinedPointName;
  clear(pt_state, points, kNoCoordinate);
  clear(xsort_x, points, 0.0f);
  clear(xsort_pt, points, 0);

  clear(parcel_first, parcels, 0);
  clear(parcel_last, parcels, 0);
  for (std::size_t i = 0; i < parcels; ++i) parcel_label[i] = kBlankLabel;
  clear(parcel_regno, parcels, 0);
  clear(parcel_area, parcels, 0.0);
  clear(parcel_sortkey, parcels, 0.0);
  clear(parcel_order, parcels, 0);

  clear(vertex_pt, vertices, 0);
  skipped_vertices.clear();

  total_area = 0;
  outer_area = 0;
  max_point_no = 0;
  loaded_file.clear();
  area_digits = 7;
  vertex_next = 1;
  parcel_count = 1;  // during a load: the index the next parcel receives
}

}  // namespace kelvara
