#pragma once
// The one drawing of a survey on a QPainter, used by the window, the headless render and the
// printed sheet alike. Sizes are given in millimetres on the device, so the same drawing reads
// the same on a screen, in a PNG and on paper. Labels thin out with the zoom: what would
// overlap or not fit is left out, and when too many points are in view their marks and names
// wait for a closer view.
#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "viewer/drawing_model.h"
#include "viewer/map_layer.h"
#include "viewer/qt/map_view_transform.h"
#include "viewer/spatial_index.h"

class QPainter;
class QPaintDevice;

namespace kelvara::viewer {

class LayerPainter;

struct MapOptions {
  bool lot_labels = true;
  bool point_names = true;
  bool point_numbers = false;  // on demand: "12 K3" instead of "K3"
  bool other_points = true;    // points that bound no parcel (stations, detail points)
  std::optional<std::size_t> selected_parcel;
  // Further parcels highlighted with it: the other parcel of an overlap or a gap.
  std::vector<std::size_t> also_selected;
  std::optional<std::size_t> selected_point;

  // The layers (the layer list): the survey, and the registry map's parcels, their lots, its
  // boundary points (筆界点) and its sheets (図郭).
  bool survey = true;
  bool map_parcels = true;
  bool map_lots = true;
  bool map_points = true;
  bool map_sheets = true;
  // A parcel of the registry map highlighted (index into MapLayer::parcels).
  std::optional<std::size_t> selected_map_parcel;
  // A comparison row's offsets, from a survey boundary point to the nearest boundary point of
  // the map, drawn as arrows `exaggeration` times their length.
  std::vector<std::pair<geometry::Point, geometry::Point>> offsets;
  double exaggeration = 1;
};

// Something to point at on the map: a note or a geometry check's finding.
struct MapMarker {
  geometry::Point at;
  Severity severity = Severity::kWarning;
};

// What one paint drew, for the benchmark and the tests.
struct MapStats {
  int parcels = 0;      // drawn as outlines
  int parcel_dots = 0;  // too small to show as more than a dot
  int point_marks = 0;
  int lot_labels = 0;
  int point_labels = 0;
  int map_parcels = 0;  // the registry map's outlines
  int map_lots = 0;
  int map_points = 0;
  int map_sheets = 0;
};

// The map's sizes and colours on one device.
struct MapStyle {
  double per_mm = 96 / 25.4;  // device units per millimetre

  static MapStyle for_device(const QPaintDevice& device);
  double mm(double millimetres) const { return millimetres * per_mm; }

  static QColor background() { return {255, 255, 255}; }
  static QColor parcel_fill() { return {255, 246, 214}; }
  static QColor parcel_line() { return {36, 71, 107}; }
  static QColor selected_fill() { return {255, 190, 80, 95}; }
  static QColor selected_line() { return {214, 72, 15}; }
  static QColor boundary_point() { return {176, 42, 42}; }
  static QColor other_point() { return {60, 110, 160}; }
  static QColor lot_text() { return {20, 20, 20}; }
  static QColor point_text() { return {110, 30, 30}; }
  static QColor measure() { return {0, 140, 70}; }
  // The registry map, under the survey: a muted green that the survey's blue and red stand
  // out from; its sheets in grey-violet; a chosen map parcel in deep teal; the offsets in
  // magenta, a colour nothing else on the map has.
  static QColor map_line() { return {104, 132, 58}; }
  static QColor map_fill() { return {244, 248, 236}; }
  static QColor map_text() { return {62, 92, 30}; }
  static QColor sheet_line() { return {128, 118, 168}; }
  static QColor sheet_text() { return {88, 78, 140}; }
  static QColor map_selected() { return {0, 128, 112}; }
  static QColor offset_arrow() { return {196, 0, 160}; }
  static QColor severity(Severity s);

  // The outlines of a layer with in_view parcels in view: smoothed while they are few enough to
  // draw at once, and drawn paler where thousands share the view, so that the mesh stays a
  // texture rather than a dark blot and what lies over it still reads.
  QPen outline(QColor colour, double width_mm, double least_width, std::size_t in_view) const;
  static bool smooth_outlines(std::size_t in_view) { return in_view < 6000; }
};

// The mark before a note or a finding in a list: ✖ error, ▲ warning, ● note (and a space).
QString severity_mark(Severity s);

class MapPainter {
 public:
  // layer: the registry map drawn under the survey, or nullptr.
  MapPainter(const DrawingModel& model, const SpatialIndex& index, const MapLayer* layer = nullptr)
      : model_(model), index_(index), layer_(layer) {}

  // Level of detail: point marks are drawn when each point in view has about 5 x 5 mm of the
  // device to itself (and never more than kMaxPointMarks of them), names when each has about
  // 12 x 12 mm; otherwise they wait for a closer view, and a click picks a parcel rather than
  // a point nobody can see.
  static constexpr std::size_t kMaxPointMarks = 15000;
  static constexpr double kMarkRoomMm2 = 25;
  static constexpr double kNameRoomMm2 = 144;

  // How many points the view has room to mark or to name.
  static std::size_t point_room(const MapTransform& view, const MapStyle& style, double mm2);
  // Whether the view shows point marks on the device.
  bool shows_point_marks(const MapTransform& view, const QPaintDevice& device) const;

  // The survey itself: background, the registry map under it, parcels, points and labels,
  // within the transform's rect: each layer's shapes, the lowest first, then their labels, the
  // uppermost first.
  MapStats paint(QPainter& painter, const MapTransform& view, const MapOptions& options) const;

  // The selected parcel(s) and point, the chosen map parcel and the offsets, drawn over the
  // survey: each layer's, the uppermost first.
  void paint_selection(QPainter& painter, const MapTransform& view,
                       const MapOptions& options) const;

  // Rings at places to look at (red for errors, orange for warnings).
  void paint_markers(QPainter& painter, const MapTransform& view,
                     std::span<const MapMarker> markers) const;

  // A measured line between two places with its text beside it.
  static void paint_measure(QPainter& painter, const MapTransform& view,
                            const geometry::Point& from, const std::optional<geometry::Point>& to,
                            const QString& text);

  // A scale bar in the bottom-left corner and a north arrow in the top-right corner.
  static void paint_scale_and_north(QPainter& painter, const MapTransform& view);

  // The bar's length in metres: 1, 2 or 5 times a power of ten, about `target` metres or less.
  static double nice_length(double target);
  static void paint_scale_bar(QPainter& painter, const QPointF& left_bottom, double per_metre,
                              double target_length, const MapStyle& style);
  static void paint_north_arrow(QPainter& painter, const QPointF& top_centre, double height);

 private:
  // The layers drawn, the lowest first: the registry map (when one is shown) and the survey.
  std::vector<std::unique_ptr<LayerPainter>> layers() const;

  const DrawingModel& model_;
  const SpatialIndex& index_;
  const MapLayer* layer_ = nullptr;
};

// The drawing's face (the IPA P Gothic through the program's font substitution) at a size in
// points.
QFont map_font(double points, bool bold = false);

// The display form of a point's label: the name without blanks at its ends or control
// characters, cut to a readable length, with the number before it on demand.
QString point_label(const PointMark& point, bool with_name, bool with_number);

}  // namespace kelvara::viewer
