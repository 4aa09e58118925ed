// Placeholder until the table is built.
#include "precision/precision_table.h"

namespace kelvara {

void print_precision_table(const SurveyStore& /*store*/, const PrecisionSettings& /*settings*/,
                           PrinterSurface& /*printer*/) {}

}  // namespace kelvara
