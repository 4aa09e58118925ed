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
      pt_name(kPointSlots),
      pt_state(kPointSlots),
      pt_newno(kPointSlots),
      xsort_x(kPointSlots),
      xsort_pt(kPointSlots),
      vertex_pt(kVertexSlots),
      parcel_first(kParcelSlots),
      parcel_last(kParcelSlots),
      parcel_label(kParcelSlots),
      parcel_regno(kParcelSlots),
      parcel_area(kParcelSlots),
      parcel_sortkey(kParcelSlots),
      parcel_order(kParcelSlots) {
  reset();
}

void SurveyStore::reset() {
  std::fill(pt_x.begin(), pt_x.end(), 0.0);
  std::fill(pt_y.begin(), pt_y.end(), 0.0);
  for (auto& name : pt_name) name = kUndefinedPointName;
  std::fill(pt_state.begin(), pt_state.end(), kNoCoordinate);

  std::fill(parcel_first.begin(), parcel_first.end(), 0);
  std::fill(parcel_last.begin(), parcel_last.end(), 0);
  for (auto& label : parcel_label) label = kBlankLabel;
  std::fill(parcel_regno.begin(), parcel_regno.end(), 0);
  std::fill(parcel_area.begin(), parcel_area.end(), 0.0);
  std::fill(parcel_sortkey.begin(), parcel_sortkey.end(), 0.0);
  std::fill(parcel_order.begin(), parcel_order.end(), 0);

  std::fill(vertex_pt.begin(), vertex_pt.end(), 0);
  std::fill(xsort_x.begin(), xsort_x.end(), 0.0f);
  std::fill(xsort_pt.begin(), xsort_pt.end(), 0);

  total_area = 0;
  outer_area = 0;
  max_point_no = 0;
  loaded_file.clear();
  area_digits = 7;
  vertex_next = 1;
  parcel_count = 1;  // during a load: the index the next parcel receives
}

}  // namespace kelvara
