#include "core/survey_store.h"

#include <algorithm>

namespace kelvara {
namespace {
constexpr std::size_t kPointSlots = static_cast<std::size_t>(SurveyStore::kMaxPointNo) + 1;
constexpr std::size_t kVertexSlots = static_cast<std::size_t>(SurveyStore::kMaxVertices) + 1;
constexpr std::size_t kParcelSlots = static_cast<std::size_t>(SurveyStore::kMaxParcels) + 1;
const std::string kBlankLabel(SurveyStore::kLabelLength, ' ');
}  // namespace

SurveyStore::SurveyStore() {
  grow_points(0);
  grow_vertices(0);
  grow_parcels(1);  // slot 0 and the slot of the first parcel a load reads
  reset();
}

namespace {
// A table that must hold slot n grows to at least twice its size, never past its capacity.
std::size_t grown(std::size_t size, std::int32_t n, std::size_t capacity) {
  return std::min(std::max(SurveyStore::idx(n) + 1, 2 * size), capacity);
}
}  // namespace

void SurveyStore::grow_points(std::int32_t n) {
  if (idx(n) < pt_x.size()) return;
  const std::size_t size = grown(pt_x.size(), n, kPointSlots);
  pt_x.resize(size);
  pt_y.resize(size);
  pt_name.resize(size, kUndefinedPointName);
  pt_state.resize(size, kNoCoordinate);
  xsort_x.resize(size);
  xsort_pt.resize(size);
}

void SurveyStore::grow_vertices(std::int32_t n) {
  if (idx(n) < vertex_pt.size()) return;
  vertex_pt.resize(grown(vertex_pt.size(), n, kVertexSlots));
}

void SurveyStore::grow_parcels(std::int32_t n) {
  if (idx(n) < parcel_first.size()) return;
  const std::size_t size = grown(parcel_first.size(), n, kParcelSlots);
  parcel_first.resize(size);
  parcel_last.resize(size);
  parcel_label.resize(size, kBlankLabel);
  parcel_regno.resize(size);
  parcel_area.resize(size);
  parcel_sortkey.resize(size);
  parcel_order.resize(size);
}

void SurveyStore::reset() {
  // A load writes point and X-index slots only up to max_point_no, parcel entries up to
  // parcel_count (the next index while loading), vertex slots below vertex_next; the outputs
  // mark only points that are vertices. So clearing those ranges empties every table, however
  // large it has grown, without touching the slots a smaller file never reached.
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
  x_index_ordered = false;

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
  max_point_no = 0;
  loaded_file.clear();
  area_digits = 7;
  vertex_next = 1;
  parcel_count = 1;  // during a load: the index the next parcel receives
}

}  // namespace kelvara
