#pragma once
// The marks of one output's run (coordinates in range, SIMA export, plot, GIS export): which
// points are boundary points of the selected parcels, which may be added near them and which
// were found. They are made for one run from the data set as loaded and dropped with it, so no
// output sees what an earlier one marked and the data set stays as the load left it.
#include <cstdint>
#include <vector>

#include "core/parcel_list.h"
#include "core/survey_store.h"

namespace kelvara {

class PointMarks {
 public:
  // The data set's own marks as they stand: 0 for a point without coordinates, 1 for a loaded
  // point, 2 for a boundary vertex (and whatever a data set filled by other means holds).
  explicit PointMarks(const SurveyStore& store) : state_(store.pt_state) {}

  // The marks of a run for a selection: from the data set's own marks, every vertex of every
  // listed parcel becomes 2, then every vertex of a selected parcel becomes 3.
  PointMarks(const SurveyStore& store, const ListSelection& list);

  std::int32_t operator[](std::int32_t p) const { return state_[SurveyStore::idx(p)]; }
  void set(std::int32_t p, PointState state) { state_[SurveyStore::idx(p)] = state; }

  // Whether point q may be added by a range search: a loaded point (1), or a boundary point of
  // an unselected parcel (2) unless those are excluded.
  bool is_range_candidate(std::int32_t q, bool exclude_parcel_points) const {
    const std::int32_t state = (*this)[q];
    return state == kLoaded || (state == kBoundary && !exclude_parcel_points);
  }

  // Whether point p goes into the output: a boundary point of a selected parcel or a point
  // found near one.
  bool is_output_point(std::int32_t p) const {
    const std::int32_t state = (*this)[p];
    return state == kSelectedBoundary || state == kFoundInRange;
  }

  // The mark of every point slot, indexed by point number.
  const std::vector<std::int32_t>& states() const { return state_; }

 private:
  std::vector<std::int32_t> state_;
};

}  // namespace kelvara
