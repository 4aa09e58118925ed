#pragma once
// The area list (面積一覧): every parcel in display order with its list number, label, area
// and the running total of the areas, then the total line; the name box's text heads each page.
#include "core/main_settings.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "platform/progress.h"

namespace kelvara {

// progress counts the parcels; when the user stops, the job is dropped.
void print_area_list(const SurveyStore& store, const MainSettings& settings,
                     PrinterSurface& printer, Progress& progress = Progress::none());

}  // namespace kelvara
