/*
 * Draws the survey and the registry map from one cached image per view, and routes the mouse,
 * wheel and keys into view changes, picking and measuring. set_survey and set_map_layer change
 * what is shown, reset the selections tied to it and refit the view. Every zoom and pan goes
 * through set_view: when the last full drawing was slow, it restarts the settle timer, and
 * paintEvent then stretches the old image until the timer fires and a fresh drawing is made. click
 * either advances the two-click measurement or picks a survey point, a survey parcel and a map
 * parcel. Selection, markers, the measuring line and the scale bar are painted over the image on
 * every paint.
 */
#include "viewer/desktop/map_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/land_area.h"
#include "core/numeric.h"
#include "viewer/qt/image_render.h"

namespace kelvara::viewer {
namespace {

constexpr int kDragThreshold = 4;      // pixels the hand moves before a press becomes a drag
constexpr double kPickRadius = 7;      // pixels around a point mark that pick it
constexpr double kSnapRadius = 10;     // pixels within which a measured place snaps to a point
constexpr double kSlowDrawMs = 30;     // a drawing slower than this is not repeated per move
constexpr int kSettleMs = 120;         // rest before the survey is drawn afresh
// A wheel notch of 120 eighths gives 1.0015^120, about 1.197, so each notch changes the scale by
// roughly a fifth.
constexpr double kWheelStep = 1.0015;  // zoom per eighth of a degree of the wheel

}  // namespace

// The distance goes through core's length_text, and the bearing from `from` to `to` is written in
// degrees, minutes and seconds.
QString measure_description(const geometry::Point& from, const geometry::Point& to) {
  return QStringLiteral("距離 %1 m　方向角 %2")
      .arg(QString::fromStdString(length_text(distance(from, to))),
           QString::fromStdString(degrees_minutes_seconds(bearing_degrees(from, to))));
}

// Mouse tracking lets moves without a button reach mouseMoveEvent, for the cursor position and the
// measuring line. StrongFocus lets the arrow keys and Escape arrive. The opaque attribute holds
// because every branch of paintEvent fills the whole widget.
MapWidget::MapWidget(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  // Single shot, and start() restarts it on each interactive move, so the full drawing happens
  // only once moves have paused for kSettleMs.
  connect(&settle_, &QTimer::timeout, this, [this] {
    cache_valid_ = false;
    update();
  });

  // Shown in the middle when there is nothing to draw.
  empty_panel_ = new QWidget(this);
  auto* layout = new QVBoxLayout(empty_panel_);
  empty_label_ = new QLabel(empty_panel_);
  empty_label_->setWordWrap(true);
  empty_label_->setAlignment(Qt::AlignCenter);
  empty_label_->setTextFormat(Qt::PlainText);
  QFont big = empty_label_->font();
  big.setPointSizeF(big.pointSizeF() * 1.2);
  empty_label_->setFont(big);
  open_button_ = new QPushButton(QStringLiteral("ファイルを開く…"), empty_panel_);
  clipboard_button_ = new QPushButton(QStringLiteral("クリップボードから読む"), empty_panel_);
  layout->addWidget(empty_label_);
  layout->addSpacing(8);
  layout->addWidget(open_button_, 0, Qt::AlignHCenter);
  layout->addWidget(clipboard_button_, 0, Qt::AlignHCenter);
  connect(open_button_, &QPushButton::clicked, this, &MapWidget::open_requested);
  connect(clipboard_button_, &QPushButton::clicked, this, &MapWidget::clipboard_requested);
  // Stays hidden until set_message is given a non-empty message.
  empty_panel_->hide();
}

// Selections, markers, the measurement, offsets and the map selection are cleared because their
// indices belong to the previous survey. A nullptr survey leaves the view and the message panel as
// they are.
void MapWidget::set_survey(const DrawingModel* model, const SpatialIndex* index) {
  model_ = model;
  index_ = index;
  options_.selected_parcel.reset();
  options_.also_selected.clear();
  options_.selected_point.reset();
  markers_.clear();
  measure_from_.reset();
  measure_to_.reset();
  options_.selected_map_parcel.reset();
  options_.offsets.clear();
  cache_valid_ = false;
  if (model_ != nullptr) {
    message_.clear();
    empty_panel_->hide();
    // A survey opens on itself, also over a map that reaches far beyond it (Home shows both).
    fitted_ = model_->bounds.empty() ? fit_bounds() : model_->bounds;
    view_ = MapTransform::fit(*fitted_, QRectF(rect()), kFitMargin);
  }
  update();
  emit view_changed();
}

void MapWidget::set_map_layer(const MapLayer* layer) {
  // Read before layer_ changes, so that it describes what was shown before this call.
  const bool had_anything = shows_anything();
  layer_ = layer;
  options_.selected_map_parcel.reset();
  options_.offsets.clear();
  cache_valid_ = false;
  if (shown_layer() != nullptr) {
    message_.clear();
    empty_panel_->hide();
    // A map opened beside a survey leaves the view where it is; on its own it is shown whole.
    if (model_ == nullptr || !had_anything) {
      fitted_ = fit_bounds();
      view_ = MapTransform::fit(*fitted_, QRectF(rect()), kFitMargin);
    }
  }
  update();
  emit view_changed();
}

void MapWidget::select_map_parcel(std::optional<std::size_t> parcel) {
  options_.selected_map_parcel = parcel;
  update();
}

void MapWidget::show_offsets(std::vector<std::pair<geometry::Point, geometry::Point>> offsets,
                             double exaggeration) {
  options_.offsets = std::move(offsets);
  options_.exaggeration = exaggeration;
  update();
}

// The union of the survey's and the shown map's bounds; empty when neither is set.
Bounds MapWidget::fit_bounds() const {
  Bounds b;
  if (model_ != nullptr) b.add(model_->bounds);
  if (shown_layer() != nullptr) b.add(layer_->bounds);
  return b;
}

// MapPainter takes references, so the empty no_survey_ and no_index_ members are passed whenever
// no survey is set.
MapPainter MapWidget::painter() const {
  return MapPainter(model_ != nullptr ? *model_ : no_survey_,
                    index_ != nullptr ? *index_ : no_index_, shown_layer());
}

// Drops the survey but keeps layer_, so a loaded map is still drawn behind the panel. An empty
// message hides the panel.
void MapWidget::set_message(const QString& message, bool offer_open) {
  model_ = nullptr;
  index_ = nullptr;
  message_ = message;
  empty_label_->setText(message);
  open_button_->setVisible(offer_open);
  clipboard_button_->setVisible(offer_open);
  empty_panel_->setVisible(!message.isEmpty());
  empty_panel_->adjustSize();
  // The panel's width is the widget width less 40, kept between 160 and 520. For example, 400
  // gives 360, 1000 gives 520, and 150 gives 160.
  const int w = std::min(width() - 40, 520);
  empty_panel_->setFixedWidth(std::max(w, 160));
  // A second adjustSize lets the height follow the text as it wraps at the fixed width; the panel
  // is then centred.
  empty_panel_->adjustSize();
  empty_panel_->move((width() - empty_panel_->width()) / 2,
                     (height() - empty_panel_->height()) / 2);
  update();
}

// Replaces every option, including selections and offsets, so callers should start from options().
// The cache is redrawn because layer choices change the drawing.
void MapWidget::set_options(const MapOptions& options) {
  options_ = options;
  cache_valid_ = false;
  update();
}

void MapWidget::select_parcel(std::optional<std::size_t> parcel) {
  options_.selected_parcel = parcel;
  options_.also_selected.clear();
  update();
}

// For example, {5, 9} selects 5 and also highlights 9. The assignment must come after
// select_parcel, because select_parcel clears also_selected. An empty list clears both.
void MapWidget::select_parcels(const std::vector<std::size_t>& parcels) {
  select_parcel(parcels.empty() ? std::nullopt : std::optional(parcels.front()));
  if (!parcels.empty()) options_.also_selected.assign(parcels.begin() + 1, parcels.end());
}

void MapWidget::select_point(std::optional<std::size_t> point) {
  options_.selected_point = point;
  update();
}

void MapWidget::set_markers(std::vector<MapMarker> markers) {
  markers_ = std::move(markers);
  update();
}

// Clearing fitted_ makes later resizes keep this view instead of refitting. For example, if the
// last drawing took 45 ms (more than 30), a wheel step keeps the cache marked valid but starts the
// timer, and paintEvent stretches the old image until the timer fires.
void MapWidget::set_view(const MapTransform& view, bool interactive) {
  view_ = view;
  fitted_.reset();  // the user's own view from now on
  if (interactive && last_draw_ms_ > kSlowDrawMs) {
    settle_.start();  // keep moving the drawn image until the hand rests
  } else {
    cache_valid_ = false;
  }
  update();
  emit view_changed();
}

void MapWidget::fit_all() {
  if (!shows_anything()) return;
  // set_view clears fitted_, so fitted_ is set again afterwards; later resizes then refit to the
  // whole.
  set_view(MapTransform::fit(fit_bounds(), QRectF(rect()), kFitMargin), false);
  fitted_ = fit_bounds();
}

void MapWidget::zoom_by(double factor) {
  if (!shows_anything()) return;
  set_view(view_.zoomed(factor, QRectF(rect()).center()), false);
}

void MapWidget::zoom_to_bounds(const Bounds& bounds) {
  if (!shows_anything() || bounds.empty()) return;
  // A tiny parcel is shown with some of its surroundings.
  Bounds box = bounds;
  const double least = 4;  // metres
  box.add(Bounds::around(bounds.centre(), least));
  // The margin is 15% of the shorter side; an 800 by 600 widget gets 90 pixels.
  set_view(MapTransform::fit(box, QRectF(rect()), std::min(width(), height()) * 0.15), false);
}

void MapWidget::zoom_to(const geometry::Point& at, double radius) {
  // A square 2·radius metres across, which zoom_to_bounds then widens and pads like any other
  // bounds.
  zoom_to_bounds(Bounds{at.north - radius, at.east - radius, at.north + radius, at.east + radius});
}

void MapWidget::zoom_to_parcel(std::size_t parcel) {
  // An index out of range or a parcel that cannot be drawn is ignored.
  if (model_ == nullptr || parcel >= model_->parcels.size()) return;
  const ParcelShape& shape = model_->parcels[parcel];
  if (shape.drawable) zoom_to_bounds(shape.bounds);
}

// Switching the mode either way drops any half-made measurement.
void MapWidget::set_measuring(bool on) {
  measuring_ = on;
  measure_from_.reset();
  measure_to_.reset();
  setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
  update();
}

// The image is kept in device pixels, at least 1 by 1, and is reallocated only when the size
// changes. For example, 800 by 600 at ratio 1.5 gives 1200 by 900. The time this takes decides
// whether set_view redraws on each move or waits for the timer.
void MapWidget::draw_survey() {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(std::max(1, static_cast<int>(width() * ratio)),
                     std::max(1, static_cast<int>(height() * ratio)));
  if (cache_.size() != pixels) cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  cache_.setDevicePixelRatio(ratio);
  QElapsedTimer clock;
  clock.start();
  QPainter on_cache(&cache_);
  painter().paint(on_cache, view_, options_);
  on_cache.end();
  last_draw_ms_ = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  cache_view_ = view_;
  cache_valid_ = true;
}

void MapWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!shows_anything()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  // A stale cache is drawn afresh only while the timer is idle; after that, cache_valid_ is true
  // and the image is copied as it is.
  if (!cache_valid_ && !settle_.isActive()) draw_survey();
  if (cache_valid_ && !settle_.isActive()) {
    painter.drawImage(QPointF(0, 0), cache_);
  } else {
    // The hand is moving: the last drawing, moved and scaled to the new view.
    painter.fillRect(rect(), MapStyle::background());
    if (!cache_.isNull()) {
      // s is the new scale over the scale the image was drawn at, and origin is where the image's
      // old top-left place now falls. After a 2× zoom, the image is drawn at twice the widget's
      // size. Before any drawing exists, only the background shows.
      const double s = view_.scale() / cache_view_.scale();
      const QPointF origin = view_.to_device(cache_view_.to_map(QPointF(0, 0)));
      painter.drawImage(QRectF(origin, QSizeF(width() * s, height() * s)), cache_);
    }
  }
  const MapPainter map = this->painter();
  map.paint_selection(painter, view_, options_);
  map.paint_markers(painter, view_, markers_);  // a finding's ring stays seen on its parcels
  if (measuring_ && measure_from_) {
    // The far end is the fixed second click or, until then, the hovered place snapped like a
    // click.
    std::optional<geometry::Point> to = measure_to_;
    if (!to && hover_) to = snap(*hover_);
    MapPainter::paint_measure(painter, view_, *measure_from_, to,
                              to ? measure_description(*measure_from_, *to) : QString());
  }
  MapPainter::paint_scale_and_north(painter, view_);
}

void MapWidget::resizeEvent(QResizeEvent*) {
  // A view that is not yet valid gets a unit-scale transform, so there is something to resize
  // later.
  view_ = view_.valid() ? view_.resized(QRectF(rect()))
                        : MapTransform(QRectF(rect()), geometry::Point{}, 1.0);
  // A cache that was never drawn means this is the first size with content, so the view is fitted
  // to everything.
  if (shows_anything() && !cache_valid_ && cache_.isNull()) {
    fitted_ = fit_bounds();
  }
  // This refit is what reshapes a fitted view when a panel opening beside the map shrinks the
  // widget.
  if (shows_anything() && fitted_) view_ = MapTransform::fit(*fitted_, QRectF(rect()), kFitMargin);
  cache_valid_ = false;
  // message_ is non-empty only while no survey is set, so calling set_message again only
  // re-centres the panel for the new size.
  if (!message_.isEmpty()) set_message(message_, open_button_->isVisible());
}

void MapWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
    press_at_ = event->position();
    last_drag_ = event->position();
    // A middle press drags at once; a left press becomes a drag only past kDragThreshold.
    dragging_ = event->button() == Qt::MiddleButton;
    if (dragging_) setCursor(Qt::ClosedHandCursor);
  }
}

void MapWidget::mouseMoveEvent(QMouseEvent* event) {
  hover_ = event->position();
  if (shows_anything()) emit cursor_moved(view_.to_map(event->position()));
  if (press_at_ && (event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
    // Manhattan length: a move of (3, 1) pixels totals 4 and starts the drag.
    if (!dragging_ && (event->position() - *press_at_).manhattanLength() >= kDragThreshold) {
      dragging_ = true;
      setCursor(Qt::ClosedHandCursor);
    }
    if (dragging_ && shows_anything()) {
      const QPointF delta = event->position() - last_drag_;
      last_drag_ = event->position();
      // Pans by the step since the last move, as an interactive change. The return skips the
      // measuring repaint because set_view already repaints.
      set_view(view_.panned(delta), true);
      return;
    }
  }
  if (measuring_ && measure_from_ && !measure_to_) update();
}

void MapWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!press_at_) return;
  const bool was_drag = dragging_;
  press_at_.reset();
  dragging_ = false;
  setCursor(measuring_ ? Qt::CrossCursor : Qt::ArrowCursor);
  // The end of a drag stops the timer and redraws at once instead of waiting for the rest.
  if (was_drag) {
    settle_.stop();
    cache_valid_ = false;
    update();
    return;
  }
  // Only a left press without a drag counts as a click; a middle press is always a drag.
  if (event->button() == Qt::LeftButton) click(event->position());
}

void MapWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Not while measuring, where clicks place the measurement's ends.
  if (!shows_anything() || measuring_ || event->button() != Qt::LeftButton) return;
  set_view(view_.zoomed(2.0, event->position()), false);
}

void MapWidget::wheelEvent(QWheelEvent* event) {
  if (!shows_anything()) return;
  // A negative delta gives a factor below 1; -120 gives about 0.835.
  const double factor = std::pow(kWheelStep, event->angleDelta().y());
  set_view(view_.zoomed(factor, event->position()), true);
  event->accept();
}

void MapWidget::keyPressEvent(QKeyEvent* event) {
  // Escape drops the measurement but stays in measuring mode.
  if (event->key() == Qt::Key_Escape && measuring_) {
    measure_from_.reset();
    measure_to_.reset();
    update();
    return;
  }
  const double step = 60;  // pixels an arrow key pans
  QPointF delta;
  switch (event->key()) {
    case Qt::Key_Left:
      delta = QPointF(step, 0);
      break;
    case Qt::Key_Right:
      delta = QPointF(-step, 0);
      break;
    case Qt::Key_Up:
      delta = QPointF(0, step);
      break;
    case Qt::Key_Down:
      delta = QPointF(0, -step);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Each arrow pans 60 pixels, not as an interactive change, so the map is drawn afresh at once.
  // Other keys go to QWidget.
  if (shows_anything()) set_view(view_.panned(delta), false);
}

void MapWidget::leaveEvent(QEvent*) {
  // Without a hover place, the measuring line stops following the cursor; listeners hear that the
  // cursor has left.
  hover_.reset();
  emit cursor_moved(std::nullopt);
  if (measuring_) update();
}

geometry::Point MapWidget::snap(const QPointF& at) const {
  const geometry::Point place = view_.to_map(at);
  if (index_ == nullptr || !options_.survey) return place;
  // The pixel radius is turned into map units by dividing by the scale: at scale 2, 10 pixels
  // become 5. Snapping happens only while the survey layer is shown.
  if (const auto p = index_->nearest_point(place, kSnapRadius / view_.scale())) {
    return model_->points[*p].at;
  }
  return place;
}

void MapWidget::click(const QPointF& at) {
  if (!shows_anything()) return;
  if (measuring_) {
    const geometry::Point place = snap(at);
    // The first click sets the start. The second sets the end and emits measured. A third starts a
    // new measurement.
    if (!measure_from_ || measure_to_) {
      measure_from_ = place;
      measure_to_.reset();
    } else {
      measure_to_ = place;
      emit measured(*measure_from_, place);
    }
    update();
    return;
  }
  const geometry::Point place = view_.to_map(at);
  const bool survey = model_ != nullptr && index_ != nullptr && options_.survey;
  options_.offsets.clear();
  options_.selected_map_parcel.reset();
  // Points are picked only when the painter shows their marks at this view. A point other than a
  // boundary point is picked only when other_points is on. A picked point takes precedence over a
  // parcel.
  const auto p = survey && painter().shows_point_marks(view_, *this)
                     ? index_->nearest_point(place, kPickRadius / view_.scale())
                     : std::nullopt;
  if (p && (options_.other_points || model_->points[*p].boundary)) {
    options_.selected_point = p;
    options_.selected_parcel.reset();
    options_.also_selected.clear();
    update();
    emit point_clicked(*p);
    return;
  }
  options_.selected_point.reset();
  // A click on no parcel gives nullopt, which is still emitted so that listeners clear their
  // selection.
  options_.selected_parcel = survey ? index_->parcel_at(place) : std::nullopt;
  options_.also_selected.clear();
  // The map's parcel under the place too: the information shows both, one above the other.
  if (shown_layer() != nullptr && options_.map_parcels)
    options_.selected_map_parcel = layer_->parcel_at(place);
  update();
  emit parcel_clicked(options_.selected_parcel);
}

}  // namespace kelvara::viewer
