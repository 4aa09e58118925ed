#pragma once
// The registry map fitted onto the survey in the viewer (地図を合わせる): the same fit as
// kelvara-cli map-compare --fit, the map's layer built again from the moved map, and each
// paired point's residual for drawing. Nothing here holds a toolkit type.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "viewer/map_layer.h"

namespace kelvara::viewer {

struct MapFitView {
  std::shared_ptr<const MapLayer> layer;  // the map moved onto the survey; null on failure
  std::string error;                      // why the map could not be fitted
  std::vector<std::string> warnings;
  Facts facts;  // the fit's figures: モデル, 共通地番, 点数, 除外点数, 標準偏差, 縮尺, 回転角, …
  // From each survey point of a pair used in the fit to the map point the fit put there.
  std::vector<std::pair<geometry::Point, geometry::Point>> residuals;
  double largest_residual = 0;
  // How many times the residuals are drawn longer than they are (1, 2 or 5 times a power of
  // ten: the largest about a fifth of the survey's extent).
  double exaggeration = 1;
};

// model is rigid, helmert or affine. The survey is every parcel of the drawing model.
MapFitView fit_layer_to_survey(const SurveyStore& store, const DrawingModel& model,
                               const MapLayer& layer, const std::string& model_key);

// The model's name as a surveyor reads it, for a menu: 剛体変換 …
std::string fit_model_label(const std::string& model_key);

}  // namespace kelvara::viewer
