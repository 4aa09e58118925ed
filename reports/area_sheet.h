#pragma once
// The area calculation sheet (面積計算書): for every selected parcel, its boundary points with
// number, name, X, Y and the side to the next point, then the parcel's area; each parcel
// starts on a page of its own.
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "platform/progress.h"

namespace kelvara {

// progress counts the parcel rows; when the user stops, the job is dropped.
void print_area_sheet(const SurveyStore& store, const ListSelection& list, PrinterSurface& printer,
                      Progress& progress = Progress::none());

}  // namespace kelvara
