#pragma once
// The survey as the registry map's comparison and fit take it (built with the map reader only).
#include <vector>

#include "core/survey_store.h"
#include "registry_map/compare.h"
#include "viewer/drawing_model.h"

namespace kelvara::viewer {

// Every parcel of the drawing model, in the list's order.
std::vector<registry_map::SurveyParcel> survey_parcels(const SurveyStore& store,
                                                       const DrawingModel& model);

}  // namespace kelvara::viewer
