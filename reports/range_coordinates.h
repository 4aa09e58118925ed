#pragma once
// The coordinates in range (範囲内座標): the boundary points of the selected parcels and every
// other point closer than the extraction range to one of them, in ascending point number.
#include <cstdint>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "platform/progress.h"
#include "platform/services.h"

namespace kelvara {

// Finds the points within the extraction range of the main window around the selected parcels'
// boundary points (RangePolicy::kEveryNearPoint) and prints them with those boundary points.
// When none is found it shows a message, prints nothing and returns false. The survey is only
// read. progress counts the points; when the user stops, the job is dropped (and false
// returned).
bool print_range_coordinates(const SurveyStore& store, const ListSelection& list,
                             const MainSettings& settings, PrinterSurface& printer,
                             MessageBox& messages, Progress& progress = Progress::none());

}  // namespace kelvara
