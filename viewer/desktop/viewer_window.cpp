#include "viewer/desktop/viewer_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <new>

#include "platform/file_io.h"
#include "platform/qt/qt_text.h"
#include "viewer/desktop/comparison_panel.h"
#include "viewer/desktop/findings_panel.h"
#include "viewer/desktop/layer_panel.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/parcel_list_panel.h"

namespace kelvara::viewer {
namespace {

// The window's usual size, and the panels' beside and below the map, in device-independent
// pixels; on a small screen (or a large scale factor) all of them shrink to fit.
constexpr int kUsualWidth = 1280;
constexpr int kUsualHeight = 820;
constexpr int kListWidth = 300;
constexpr int kInfoWidth = 280;
constexpr int kBottomHeight = 150;

}  // namespace

ViewerWindow::ViewerWindow(Services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
  setAcceptDrops(true);
  resize(kUsualWidth, kUsualHeight);
  map_ = new MapWidget(this);
  setCentralWidget(map_);
  build_docks();
  build_actions();

  cursor_label_ = new QLabel(this);
  scale_label_ = new QLabel(this);
  count_label_ = new QLabel(this);
  checks_label_ = new QLabel(this);
  checks_label_->setObjectName(QStringLiteral("checks_status"));
  map_label_ = new QLabel(this);
  statusBar()->addWidget(count_label_);
  statusBar()->addWidget(checks_label_);
  statusBar()->addWidget(map_label_);
  statusBar()->addPermanentWidget(scale_label_);
  statusBar()->addPermanentWidget(cursor_label_);

  connect(findings_, &FindingsPanel::finding_chosen, this, &ViewerWindow::show_finding);
  connect(comparison_panel_, &ComparisonPanel::row_chosen, this,
          &ViewerWindow::show_comparison_row);
  connect(layers_, &LayerPanel::changed, this, &ViewerWindow::update_map_options);
  connect(parcel_list_, &ParcelListPanel::parcel_chosen, this, &ViewerWindow::parcel_chosen);
  connect(map_, &MapWidget::parcel_clicked, this, [this](std::optional<std::size_t> parcel) {
    // A place on the map alone shows the map's parcel; on a survey parcel, that parcel with
    // the map's parcel beneath it.
    const auto on_map = map_->options().selected_map_parcel;
    if (!parcel && on_map) {
      show_map_parcel_info(*on_map);
    } else {
      show_parcel_info(parcel);
    }
    parcel_list_->show_parcel(parcel);  // the list follows without zooming the map
  });
  connect(map_, &MapWidget::point_clicked, this, &ViewerWindow::show_point_info);
  connect(map_, &MapWidget::measured, this, &ViewerWindow::show_measure);
  connect(map_, &MapWidget::open_requested, this, &ViewerWindow::choose_file);
  connect(map_, &MapWidget::clipboard_requested, this, &ViewerWindow::open_clipboard);
  connect(map_, &MapWidget::view_changed, this, &ViewerWindow::update_status);
  connect(map_, &MapWidget::cursor_moved, this, [this](std::optional<geometry::Point> at) {
    cursor_label_->setText(
        at ? QStringLiteral("X %1　Y %2")
                 .arg(QString::number(at->north, 'f', 3), QString::number(at->east, 'f', 3))
           : QString());
  });
  show_document(Document{});
}

ViewerWindow::~ViewerWindow() {
  wait_for_load();
  wait_for_map();
  stop_checks();
  // The widgets outlive this body (Qt deletes them with the window afterwards): they must not
  // look at the document or the findings once they are gone. Checks still running keep the
  // survey they read and end at their next parcel.
  parcel_list_->set_model(nullptr);
  findings_->set_checks(nullptr, false);
  comparison_panel_->set_comparison(nullptr, QString());
  map_->set_survey(nullptr, nullptr);
  map_->set_map_layer(nullptr);
}

void ViewerWindow::fit_to_screen() {
  const QScreen* on = screen();
  if (on == nullptr) return;
  const QRect free = on->availableGeometry();
  // The frame the window manager adds is not known before the window shows: room is left for
  // a title bar and borders of the usual size.
  constexpr int kFrameWidth = 16;
  constexpr int kFrameHeight = 48;
  const QSize room(free.width() - kFrameWidth, free.height() - kFrameHeight);
  const QSize size = QSize(kUsualWidth, kUsualHeight).boundedTo(room);
  resize(size);
  // The parcel list keeps the width its lot labels and areas need as long as it can; the
  // information panel and the map give up room first.
  resizeDocks({list_dock_, info_dock_},
              {std::min(kListWidth, size.width() / 3), std::min(kInfoWidth, size.width() / 5)},
              Qt::Horizontal);
  const auto share = [](int usual, int now, int whole) { return usual * now / whole; };
  resizeDocks({notes_dock_}, {share(kBottomHeight, size.height(), kUsualHeight)}, Qt::Vertical);
  // Centred in the free area, frame and all.
  move(free.topLeft() +
       QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2));
}

void ViewerWindow::build_docks() {
  parcel_list_ = new ParcelListPanel(this);
  list_dock_ = new QDockWidget(QStringLiteral("画地"), this);
  list_dock_->setObjectName(QStringLiteral("parcels"));
  list_dock_->setWidget(parcel_list_);
  addDockWidget(Qt::LeftDockWidgetArea, list_dock_);

  info_ = new QTextBrowser(this);
  info_->setOpenLinks(false);
  info_dock_ = new QDockWidget(QStringLiteral("情報"), this);
  info_dock_->setObjectName(QStringLiteral("info"));
  info_dock_->setWidget(info_);
  addDockWidget(Qt::RightDockWidgetArea, info_dock_);
  resizeDocks({list_dock_, info_dock_}, {kListWidth, kInfoWidth}, Qt::Horizontal);

  // The layer list above the information, shown once a registry map is.
  layers_ = new LayerPanel(this);
  addDockWidget(Qt::RightDockWidgetArea, layers_);
  splitDockWidget(layers_, info_dock_, Qt::Vertical);
  layers_->hide();

  notes_ = new QListWidget(this);
  notes_->setWordWrap(true);
  connect(notes_, &QListWidget::currentRowChanged, this, &ViewerWindow::note_activated);
  notes_dock_ = new QDockWidget(QStringLiteral("注意"), this);
  notes_dock_->setObjectName(QStringLiteral("notes"));
  notes_dock_->setWidget(notes_);
  addDockWidget(Qt::BottomDockWidgetArea, notes_dock_);

  findings_ = new FindingsPanel(this);
  // The findings share the bottom with the notes, a tab each, so both keep the window's width
  // for their long lines.
  addDockWidget(Qt::BottomDockWidgetArea, findings_);
  tabifyDockWidget(notes_dock_, findings_);
  findings_->hide();
  // The comparison with the registry map beside the findings.
  comparison_panel_ = new ComparisonPanel(this);
  addDockWidget(Qt::BottomDockWidgetArea, comparison_panel_);
  tabifyDockWidget(findings_, comparison_panel_);
  comparison_panel_->hide();
  resizeDocks({notes_dock_}, {kBottomHeight}, Qt::Vertical);
}

void ViewerWindow::start_load(std::function<Document()> load, const QString& what) {
  wait_for_load();
  map_->set_message(what, false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  loading_.start(std::move(load), [this] { load_finished(); });
}

void ViewerWindow::load_finished() {
  if (!loading_.pending()) return;
  if (outputs_running_ > 0) {
    // The survey being written out stays shown (and protected) until the output has ended.
    QTimer::singleShot(100, this, &ViewerWindow::load_finished);
    return;
  }
  QApplication::restoreOverrideCursor();
  show_document(loading_.take());
}

void ViewerWindow::wait_for_load() {
  if (!loading_.pending()) return;
  loading_.wait();
  load_finished();
}

void ViewerWindow::start_checks() {
  findings_->set_checks(nullptr, true);
  checks_stop_ = std::make_shared<std::atomic<bool>>(false);
  // Only the checks of the survey shown now are taken; those of an earlier one are dropped.
  checking_.start(
      [doc = doc_, stop = checks_stop_] {
        return check_survey(*doc->store, doc->model, stop.get());
      },
      [] {
        ViewerChecks failed;
        failed.failure = "メモリーが足りないため、境界を検査できませんでした。";
        return failed;
      },
      [this] { checks_finished(); });
}

void ViewerWindow::stop_checks() {
  // The running checks end at their next parcel or pair; their result is dropped.
  if (checks_stop_) checks_stop_->store(true);
  checking_.drop();
}

void ViewerWindow::checks_finished() {
  if (!checking_.pending()) return;
  checks_ = std::make_unique<ViewerChecks>(checking_.take());
  findings_->set_checks(checks_.get(), false);
  if (!checks_->findings.empty()) {
    findings_->show();
    findings_->raise();  // the findings' tab in front of the notes'
  }
  update_markers();
  update_status();
  if (info_parcel_) show_parcel_info(info_parcel_);
}

void ViewerWindow::wait_for_checks() {
  if (!checking_.pending()) return;
  checking_.wait();
  checks_finished();
}

void ViewerWindow::update_markers() {
  std::vector<MapMarker> markers = note_markers_;
  if (checks_) {
    for (const ViewerFinding& f : checks_->findings) {
      if (f.at) markers.push_back(MapMarker{*f.at, f.severity});
    }
  }
  map_->set_markers(std::move(markers));
}

void ViewerWindow::open_clipboard() {
  std::string text = services_.clipboard.text();
  if (text.empty()) {
    Document doc;
    doc.error =
        "クリップボードにテキストがありません（画像などテキスト以外のものは表示できません）。\n"
        "Kelvara のプロットボタンから起動するか、SIMA ファイルを開いてください。";
    show_document(std::move(doc));
    return;
  }
  start_load([text = std::move(text)]() mutable { return open_text(std::move(text)); },
             QStringLiteral("クリップボードを読み込んでいます…"));
}

void ViewerWindow::open_path(const QString& path) {
  start_load([path = path.toStdString()] { return open_file(path); },
             QStringLiteral("「%1」を読み込んでいます…").arg(QFileInfo(path).fileName()));
}

void ViewerWindow::choose_file() {
  FileChoice choice;
  choice.title = "SIMA ファイルを開く";
  choice.filter = "SIMA ファイル|*.SIM;*.sim|プロットのテキスト|*.txt|すべてのファイル|*";
  if (doc_ && !doc_->source.empty()) choice.preset_name = doc_->source;
  if (const auto path = services_.files.choose(choice)) open_any(to_qstring(*path));
}

void ViewerWindow::show_document(Document doc) {
  map_->set_survey(nullptr, nullptr);
  parcel_list_->set_model(nullptr);
  findings_->set_checks(nullptr, false);
  findings_->hide();
  checks_.reset();
  stop_checks();  // the checks of the survey shown so far: no longer wanted
  comparison_.reset();
  comparison_panel_->set_comparison(nullptr, QString());
  note_markers_.clear();
  info_parcel_.reset();
  index_.reset();
  doc_ = std::make_shared<Document>(std::move(doc));
  // No output of the viewer replaces the file it shows, nor the map shown with it.
  file_io::protect_input(protected_source(*doc_));
  if (map_layer_) file_io::protect_another_input(map_layer_->source, "地図ファイル");
  measure_->setChecked(false);
  measure_text_.clear();
  notes_->clear();
  info_->clear();
  update_actions();
  if (!has_survey() && map_layer_) {
    // The map stays shown; why the survey cannot be shown is said in a message box.
    map_->set_message(QString(), false);
    if (!doc_->error.empty()) services_.messages.show(doc_->error);
  } else if (!has_survey()) {
    map_->set_message(doc_->error.empty() ? QStringLiteral("表示するデータがありません。")
                                          : to_qstring(doc_->error),
                      true);
  } else {
    index_ = std::make_shared<SpatialIndex>(doc_->model);
    parcel_list_->set_model(&doc_->model);
    map_->set_survey(&doc_->model, index_.get());
    update_map_options();
    if (doc_->model.drawable_points() == 0 && !map_layer_) {
      map_->set_message(
          QStringLiteral("描ける座標の点がありません。注意の一覧を確かめてください。"), true);
    }
    if (checks_and_export_built()) start_checks();
  }
  fill_notes();
  start_comparison();
  show_overview();
  update_title();
  update_status();
  if (doc_->loaded() || !doc_->error.empty()) emit document_shown();
}

void ViewerWindow::update_actions() {
  for (QAction* a : needs_survey_) a->setEnabled(has_survey());
  for (QAction* a : needs_view_) a->setEnabled(has_survey() || map_layer_ != nullptr);
  if (unfit_map_) unfit_map_->setEnabled(map_layer_ != nullptr && map_layer_ != map_read_);
}

void ViewerWindow::update_title() {
  QString title = QStringLiteral("tolvexmini");
  if (has_survey()) {
    title = to_qstring(document_caption(*doc_)) + QStringLiteral(" — tolvexmini");
  } else if (map_layer_) {
    title = to_qstring(split_path(map_layer_->source).name) + QStringLiteral(" — tolvexmini");
  }
  setWindowTitle(title);
}

void ViewerWindow::update_status() {
  map_label_->setText(
      !map_layer_ ? QString()
      : comparison_ ? to_qstring(comparison_->summary.empty() ? std::string("地図: 比較できません")
                                                              : "地図: " + comparison_->summary)
      : comparing_.pending() ? QStringLiteral("地図と比較中…")
                             : QStringLiteral("地図: 筆 %1").arg(map_layer_->parcels.size()));
  const bool survey = doc_ && !doc_->model.empty();
  if (!survey && !map_layer_) {
    count_label_->clear();
    checks_label_->clear();
    scale_label_->clear();
    return;
  }
  count_label_->setText(survey ? QStringLiteral("画地 %1　点 %2")
                                     .arg(doc_->model.parcels.size())
                                     .arg(doc_->model.points.size())
                               : QString());
  checks_label_->setText(!survey               ? QString()
                         : checks_             ? to_qstring(checks_summary(*checks_))
                         : checking_.pending() ? QStringLiteral("検査中…")
                                               : QString());
  // The screen's scale: metres a millimetre of screen shows.
  const double per_mm = logicalDpiX() / 25.4;
  const double denominator = per_mm * 1000 / map_->transform().scale();
  scale_label_->setText(QStringLiteral("画面縮尺 約 1/%1")
                            .arg(QLocale(QLocale::English)
                                     .toString(static_cast<qlonglong>(std::llround(denominator)))));
}

QString ViewerWindow::status_text() const {
  return count_label_->text() + QLatin1Char(' ') + checks_label_->text() + QLatin1Char(' ') +
         map_label_->text() + QLatin1Char(' ') + scale_label_->text();
}

QString ViewerWindow::info_text() const { return info_->toPlainText(); }

void ViewerWindow::update_map_options() {
  MapOptions options = map_->options();
  options.lot_labels = lot_labels_->isChecked();
  options.point_names = point_names_->isChecked();
  options.point_numbers = point_numbers_->isChecked();
  options.other_points = other_points_->isChecked();
  layers_->apply(options);
  map_->set_options(options);
}

void ViewerWindow::select_parcel(std::size_t parcel) {
  if (!doc_ || parcel >= doc_->model.parcels.size()) return;
  parcel_list_->choose(parcel);
}

void ViewerWindow::parcel_chosen(std::size_t parcel) {
  if (!doc_ || parcel >= doc_->model.parcels.size()) return;
  map_->select_point(std::nullopt);
  map_->select_parcel(parcel);
  map_->select_map_parcel(std::nullopt);
  map_->show_offsets({}, 1);
  map_->zoom_to_parcel(parcel);
  show_parcel_info(parcel);
}

void ViewerWindow::note_activated(int row) {
  if (!doc_ || row < 0 || static_cast<std::size_t>(row) >= doc_->model.notes.size()) return;
  const ViewerNote& note = doc_->model.notes[static_cast<std::size_t>(row)];
  if (!note.parcels.empty()) {
    const auto parcel = static_cast<std::size_t>(note.parcels.front());
    map_->select_parcel(parcel);
    show_parcel_info(parcel);
  }
  if (note.at) map_->zoom_to(*note.at, 15);
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
      event->mimeData()->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void ViewerWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  open_any(urls.first().toLocalFile());
}

void ViewerWindow::open_any(const QString& path) {
  if (registry_map_built() && looks_like_map_file(path.toStdString())) {
    open_map_path(path);
  } else {
    open_path(path);
  }
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  wait_for_load();
  wait_for_map();
  // Closing ends the work: the checks stop at their next parcel, so that the program ends with
  // its window.
  stop_checks();
  QMainWindow::closeEvent(event);
}

}  // namespace kelvara::viewer
