#pragma once
// The map of the viewer window: draws the survey with the shared map painter and handles the
// hand: the wheel zooms about the cursor, a drag pans, a click picks a point or a parcel, and
// in measuring mode two clicks measure a distance and a direction angle. The drawn survey is
// kept in an image; while the hand moves faster than the largest file can be drawn, that
// image is moved and scaled, and the survey is drawn afresh once the hand rests.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "viewer/qt/map_painter.h"

class QPushButton;
class QLabel;

namespace kelvara::viewer {

class MapWidget : public QWidget {
  Q_OBJECT

 public:
  explicit MapWidget(QWidget* parent = nullptr);

  // The survey to show (both must outlive the widget's use of them); nullptr shows `message`
  // with the open buttons instead.
  void set_survey(const DrawingModel* model, const SpatialIndex* index);
  void set_message(const QString& message, bool offer_open);
  // The registry map drawn under the survey (must outlive the widget's use of it), or nullptr.
  // A map shown without a survey is drawn on its own.
  void set_map_layer(const MapLayer* layer);
  // Highlights a parcel of the registry map (index into MapLayer::parcels).
  void select_map_parcel(std::optional<std::size_t> parcel);
  // Draws a comparison row's offsets as arrows `exaggeration` times their length; none clears.
  void show_offsets(std::vector<std::pair<geometry::Point, geometry::Point>> offsets,
                    double exaggeration);

  const MapOptions& options() const { return options_; }
  void set_options(const MapOptions& options);
  void select_parcel(std::optional<std::size_t> parcel);
  // Highlights several parcels (the first is the selected one), as a finding between
  // neighbours concerns two.
  void select_parcels(const std::vector<std::size_t>& parcels);
  void select_point(std::optional<std::size_t> point);

  // Places to point at: notes and geometry findings.
  void set_markers(std::vector<MapMarker> markers);

  // The survey and the map together.
  void fit_all();
  Bounds fit_bounds() const;
  void zoom_by(double factor);  // about the middle of the view
  void zoom_to_bounds(const Bounds& bounds);
  // Shows the place in the middle with radius metres around it.
  void zoom_to(const geometry::Point& at, double radius);
  void zoom_to_parcel(std::size_t parcel);

  void set_measuring(bool on);
  bool measuring() const { return measuring_; }

  const MapTransform& transform() const { return view_; }

 signals:
  void parcel_clicked(std::optional<std::size_t> parcel);
  void point_clicked(std::size_t point);
  void measured(geometry::Point from, geometry::Point to);
  void cursor_moved(std::optional<geometry::Point> at);
  void view_changed();
  void open_requested();
  void clipboard_requested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void set_view(const MapTransform& view, bool interactive);
  void draw_survey();  // into cache_ for view_
  void click(const QPointF& at);
  // The survey point to measure from or to: a point within a few pixels, else the place.
  geometry::Point snap(const QPointF& at) const;

  // Whether there is a survey or a map to draw.
  bool shows_anything() const { return model_ != nullptr || shown_layer() != nullptr; }
  const MapLayer* shown_layer() const {
    return layer_ != nullptr && layer_->loaded() ? layer_ : nullptr;
  }
  // The painter of what is shown: the survey (an empty one when only the map is shown) with
  // the map under it.
  MapPainter painter() const;

  const DrawingModel* model_ = nullptr;
  const SpatialIndex* index_ = nullptr;
  const MapLayer* layer_ = nullptr;
  DrawingModel no_survey_;
  SpatialIndex no_index_;
  MapOptions options_;
  std::vector<MapMarker> markers_;
  MapTransform view_;
  // What the view was last fitted to, until the user zooms or pans: a panel that opens beside
  // the map later (the findings) shrinks it, and the fit is made again for the new size.
  std::optional<Bounds> fitted_;

  QImage cache_;
  MapTransform cache_view_;
  bool cache_valid_ = false;
  double last_draw_ms_ = 0;
  QTimer settle_;  // draws afresh when the hand has rested

  QString message_;
  QWidget* empty_panel_ = nullptr;
  QLabel* empty_label_ = nullptr;
  QPushButton* open_button_ = nullptr;
  QPushButton* clipboard_button_ = nullptr;

  std::optional<QPointF> press_at_;
  QPointF last_drag_;
  bool dragging_ = false;
  bool measuring_ = false;
  std::optional<geometry::Point> measure_from_;
  std::optional<geometry::Point> measure_to_;
  std::optional<QPointF> hover_;
};

// "距離 12.345 m　方向角 123°45′06″"
QString measure_description(const geometry::Point& from, const geometry::Point& to);

}  // namespace kelvara::viewer
