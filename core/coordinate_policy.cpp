/*
 * Rounds a computed coordinate to the millimetre as the data set keeps it, gives its 3-decimal
 * text, and words the refusal for an unwritable point.
 */
#include "core/coordinate_policy.h"

#include "core/numeric.h"
#include "core/parcel_list.h"

namespace kelvara {

double kept_coordinate(double metres) {
  // round_half_up rounds its argument in place, so this copy is what gets returned.
  round_half_up(metres, 3);
  return metres;
}

std::string coordinate_text(double metres) { return fmt_fixed(kept_coordinate(metres), 0, 3); }

std::string unstorable_point_message(const SurveyStore& store, std::int32_t p) {
  return "点 " + std::to_string(p) + "（" +
         std::string(trim_blanks(store.pt_name[SurveyStore::idx(p)])) +
         "）の座標が数として扱えない値のため、書き出せません。";
}

}  // namespace kelvara
