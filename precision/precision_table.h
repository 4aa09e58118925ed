#pragma once
// The precision management table (地積測定精度管理表), printed on one page.
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "precision/precision_settings.h"

namespace kelvara {

void print_precision_table(const SurveyStore& store, const PrecisionSettings& settings,
                           PrinterSurface& printer);

}  // namespace kelvara
