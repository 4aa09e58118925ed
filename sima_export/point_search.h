#pragma once
// The points that the SIMA export and the plot hand on: the boundary points of the selected
// parcels and, within the extraction range, the points around them as the walk of the X index
// finds them (RangePolicy::kIndexWalk, on whose points the files made so far depend).
#include <cstdint>
#include <vector>

#include "core/main_settings.h"
#include "core/marks.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"

namespace kelvara {

// The marks of one export run: the boundary points of the selection (3) and the points found
// with the main window's extraction range and exclusion setting (4).
PointMarks export_marks(const SurveyStore& store, const ListSelection& list,
                        const MainSettings& settings);

// The selected parcel rows that show a parcel, top to bottom.
std::vector<std::int32_t> selected_parcel_rows(const SurveyStore& store, const ListSelection& list);

}  // namespace kelvara
