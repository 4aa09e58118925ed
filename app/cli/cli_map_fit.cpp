/*
 * Carries out map-compare's --fit: fit_map_option must run before the comparison because it moves
 * the maps it fits, and write_map_fit later prints the figures of the fit that call stored.
 */
#include "app/cli/cli_map_fit.h"

#include <algorithm>

#include "app/cli/cli_text.h"

namespace kelvara::cli {

namespace rm = registry_map;

bool fit_map_option(Context& ctx, const std::vector<rm::SurveyParcel>& survey, rm::MapSet& maps,
                    std::optional<rm::MapFit>& fit) {
  // No --fit, or a name no model matches, gives no model: no fit is made, only the note about an
  // arbitrary system, and the command goes on.
  const auto model = fitting::model_named(ctx.options.fit.value_or(""));
  if (!model) {
    if (rm::arbitrary_frame(maps)) ctx.message(rm::arbitrary_frame_message());
    return true;
  }
  rm::MapFitOutcome outcome = rm::fit_map_to_survey(survey, maps, *model);
  if (!outcome.fit) {
    ctx.message(outcome.error);
    return false;
  }
  for (const std::string& warning : outcome.warnings) ctx.message("地図の合わせ込み: " + warning);
  // Moved in place: a map of a hundred megabytes is not held twice.
  rm::move_maps(maps, outcome.fit->transform);
  fit = std::move(outcome.fit);
  return true;
}

void write_map_fit(std::ostream& out, const rm::MapFit& fit, bool tsv) {
  auto figures = rm::map_fit_figures(fit);
  out << '\n';
  if (tsv) {
    // For tsv the first figure's value is replaced by the model's key.
    figures.front().second = fitting::model_key(fit.model);
    for (const auto& [key, value] : figures) out << key << '\t' << field(value) << '\n';
    return;
  }
  out << "地図の合わせ込み（地図を測量の座標に合わせてから比べました）\n";
  std::size_t width = 0;
  for (const auto& figure : figures) width = std::max(width, columns(figure.first));
  for (const auto& [key, value] : figures) {
    // A figure with an empty value is left out of the table but kept in tab-separated output.
    if (value.empty()) continue;
    out << "  " << padded(key, width) << "  " << value << '\n';
  }
}

}  // namespace kelvara::cli
