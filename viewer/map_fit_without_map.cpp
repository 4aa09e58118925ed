// The viewer built without the registry map reader: there is no map to fit.
#include "viewer/map_fit_layer.h"

namespace kelvara::viewer {

std::string fit_model_label(const std::string& model_key) { return model_key; }

MapFitView fit_layer_to_survey(const SurveyStore&, const DrawingModel&, const MapLayer&,
                               const std::string&) {
  MapFitView view;
  view.error = "この版は登記所備付地図の読み込みなしで作られているため、地図を合わせられません。";
  return view;
}

}  // namespace kelvara::viewer
