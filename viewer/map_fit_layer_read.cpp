// The registry map fitted onto the survey for the viewer, by the fit of map-compare --fit.
#include <algorithm>

#include "fitting/fit.h"
#include "registry_map/compare.h"
#include "registry_map/map_fit.h"
#include "viewer/map_fit_layer.h"
#include "viewer/map_survey.h"

namespace kelvara::viewer {

namespace rm = registry_map;

// An unknown key comes back as given, so a menu still has something to show.
std::string fit_model_label(const std::string& model_key) {
  const auto model = fitting::model_named(model_key);
  return model ? fitting::model_label(*model) : model_key;
}

MapFitView fit_layer_to_survey(const SurveyStore& store, const DrawingModel& model,
                               const MapLayer& layer, const std::string& model_key) {
  MapFitView view;
  const auto fit_model = fitting::model_named(model_key);
  // Both refusals before the fit leave the view without a layer and with an error, which is what
  // callers test.
  if (!layer.loaded() || !fit_model) {
    view.error = "地図を合わせられません（地図が開かれていないか、変換の種類が違います）。";
    return view;
  }
  if (model.parcels.empty()) {
    view.error = "測量に画地がないため、地図を合わせられません。";
    return view;
  }
  // The survey parcels go in the drawing model's order. The fit's warnings are kept even when the
  // fit itself fails.
  const rm::MapFitOutcome outcome =
      rm::fit_map_to_survey(survey_parcels(store, model), *layer.maps, *fit_model);
  view.warnings = outcome.warnings;
  if (!outcome.fit) {
    view.error = outcome.error;
    return view;
  }
  const rm::MapFit& fit = *outcome.fit;
  // The moved maps are a new set. The original layer holds its maps as const, so it stays as it
  // was read.
  auto moved = std::make_shared<rm::MapSet>(rm::moved_maps(*layer.maps, fit.transform));
  MapLayer fitted = map_layer_from(std::move(moved), layer.source);
  // map_layer_from sets no warnings, so the original layer's reader messages are copied over.
  fitted.warnings = layer.warnings;
  for (const auto& [key, value] : rm::map_fit_figures(fit)) {
    // Figures with empty values are left off the layer's panel, but view.facts below keeps every
    // figure.
    if (!value.empty()) fitted.facts.emplace_back("合わせ込み・" + key, value);
  }
  for (const rm::FitPair& p : fit.pairs) {
    // Pairs left out of the fit are neither drawn nor counted towards the largest residual.
    if (p.left_out) continue;
    view.residuals.emplace_back(p.survey, p.fitted);
    view.largest_residual = std::max(view.largest_residual, p.residual());
  }
  // The extent is the survey's larger side. For example, a largest residual of 0.05 m on a survey
  // 50 m across wants 200, and 2 × 100 gives 200.
  view.exaggeration = offset_exaggeration(view.largest_residual,
                                          std::max(model.bounds.width(), model.bounds.height()));
  for (const auto& [key, value] : rm::map_fit_figures(fit)) view.facts.emplace_back(key, value);
  view.layer = std::make_shared<const MapLayer>(std::move(fitted));
  return view;
}

}  // namespace kelvara::viewer
