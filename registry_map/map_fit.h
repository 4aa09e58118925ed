#pragma once
// The registry map fitted onto a survey before the two are compared. Old maps and many map
// files are drawn in an arbitrary local system (任意座標系), and even a map in the plane
// rectangular system may sit off a new survey by a shift and a turn. The fit finds its common
// points by itself:
//
//   1. the lots in both (by 地番) give a first transform, from their centroids (or, with one lot
//      alone, from the corners of its outline);
//   2. each boundary point of the survey is paired with the map's boundary point (筆界点) nearest
//      to it after that first transform, when each is the other's nearest and within a radius
//      that the first transform's own spread sets;
//   3. the pairs are fitted by least squares, and the point that misses the fit of the others by
//      far (要確認) is left out and the fit made again, until no point is marked; then the points
//      are paired again through that fit and fitted once more.
//
// The comparison then runs in the survey's frame on the map moved by the fit.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fitting/fit.h"
#include "registry_map/compare.h"
#include "registry_map/registry_map.h"

namespace kelvara::registry_map {

// A survey boundary point and the map boundary point paired with it.
struct FitPair {
  Position survey;
  Position map;     // in the map's own frame
  Position fitted;  // the map point moved by the fit
  std::string map_name;
  bool left_out = false;  // left out of the fit as one to check
  double residual() const { return geometry::distance(survey, fitted); }
};

struct MapFit {
  fitting::Model model = fitting::Model::kHelmert;
  fitting::Transform transform;  // map onto survey
  std::size_t lots = 0;          // lots in both that gave the first transform
  std::size_t used = 0;          // pairs in the fit
  std::optional<double> sigma0;
  std::vector<FitPair> pairs;
  std::size_t left_out() const;
};

struct MapFitOutcome {
  std::optional<MapFit> fit;
  std::string error;  // why the map could not be fitted
  std::vector<std::string> warnings;
};

MapFitOutcome fit_map_to_survey(const std::vector<SurveyParcel>& survey, const MapSet& maps,
                                fitting::Model model);

// Moves every point (and sheet corner) of the maps by the transform and marks them as fitted
// onto the survey; areas follow the scale. moved_maps does the same on a copy.
void move_maps(MapSet& maps, const fitting::Transform& transform);
MapSet moved_maps(const MapSet& maps, const fitting::Transform& transform);

// Whether any map of the set is drawn in an arbitrary local system.
bool arbitrary_frame(const MapSet& maps);

// The fit's figures as key and value, as every front end states them: モデル, 共通地番, 点数,
// 除外点数, 標準偏差, 縮尺, 回転角, 移動X, 移動Y, for the affine model 鏡像 (はい or いいえ),
// 除外点. A mirrored transform is named in モデル too: アフィン変換（鏡像）.
std::vector<std::pair<std::string, std::string>> map_fit_figures(const MapFit& fit);

// The message for an arbitrary map compared without a fit.
std::string arbitrary_frame_message();

}  // namespace kelvara::registry_map
