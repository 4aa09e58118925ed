#pragma once
// The area calculation sheet (面積計算書): for every selected parcel, its boundary points with
// number, name, X, Y and the side to the next point, then the parcel's area; each parcel
// starts on a page of its own.
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"

namespace kelvara {

void print_area_sheet(const SurveyStore& store, const ListSelection& list, PrinterSurface& printer);

}  // namespace kelvara
