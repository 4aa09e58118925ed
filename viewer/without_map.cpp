// The viewer built without the registry map reader (no libxml2 and libzip, as in the Windows
// cross-build): the window leaves out the map's menu entry and panels, and a map that comes
// anyway (dropped on the window) gets a message that says so.
#include "viewer/map_layer.h"

namespace kelvara::viewer {

bool registry_map_built() { return false; }

MapLayer open_map_layer(const std::string& path) {
  MapLayer layer;
  layer.source = path;
  layer.error = "この版は登記所備付地図の読み込みなしで作られているため、地図を開けません。";
  return layer;
}

MapLayer map_layer_from(std::shared_ptr<const registry_map::MapSet>, const std::string& path) {
  return open_map_layer(path);
}

MapComparison compare_with_layer(const SurveyStore&, const DrawingModel&, const MapLayer&) {
  return {};
}

}  // namespace kelvara::viewer
