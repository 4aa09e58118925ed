/*
 * The main window of the plot viewer. It loads a survey on a worker thread and shows it in a map
 * widget, a filterable parcel list, an information pane and a notes list. In builds with checks
 * and export it also shows a findings panel, fed by boundary checks that run on another thread.
 * Loading goes start_load, then load_finished, then show_document, which clears every view, keeps
 * the Document in a shared pointer, builds the spatial index and starts the checks.
 * checks_finished then fills the findings and markers. The syncing_list_ flag lets the list follow
 * the map without list_row_selected zooming it.
 */
#include "app/viewer/viewer_window.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "app/viewer/export_dialog.h"
#include "app/viewer/findings_panel.h"
#include "app/viewer/map_widget.h"
#include "app/viewer/sheet_dialog.h"
#include "core/numeric.h"
#include "platform/qt/qt_text.h"
#include "viewer/qt/print_sheet.h"
#include "viewer/survey_export.h"

namespace kelvara::viewer {

// The parcel list beside the map: lot label, area as the main list shows it, vertices.
class ParcelTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Resetting around the pointer change makes the views drop their rows before the old model can
  // go away; nullptr empties the table.
  void set_model(const DrawingModel* model) {
    beginResetModel();
    model_ = model;
    endResetModel();
  }
  // The table is flat: only the root has rows, and none while no model is set.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || model_ == nullptr ? 0 : static_cast<int>(model_->parcels.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
  // Rows are positions in model_->parcels, so callers must map proxy rows to source rows first, as
  // the window does.
  QVariant data(const QModelIndex& index, int role) const override {
    if (model_ == nullptr || !index.isValid()) return {};
    const ParcelShape& p = model_->parcels[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
      switch (index.column()) {
        case 0:
          return QString::fromStdString(p.label);
        case 1:
          return QString::fromStdString(p.area_text);
        default:
          // The third column is the ring's length, which show_parcel_info lists beside the number
          // of distinct points.
          return static_cast<int>(p.ring.size());
      }
    }
    // Area and vertex count are right-aligned; the label column keeps the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() > 0) {
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Parcels that cannot be drawn are shown in red, with a tooltip pointing to the notes list.
    if (role == Qt::ForegroundRole && !p.drawable) return QColor(200, 30, 30);
    if (role == Qt::ToolTipRole && !p.drawable)
      return QStringLiteral("描けない画地です（注意の一覧を参照）");
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case 0:
        return QStringLiteral("地番");
      case 1:
        return QStringLiteral("面積 (m²)");
      default:
        return QStringLiteral("点数");
    }
  }

 private:
  // Not owned: it points into the window's current document and is set to nullptr before that
  // document is replaced or the window is destroyed.
  const DrawingModel* model_ = nullptr;
};

namespace {

// Three decimals, so millimetres of a metre value: 12.3456 gives "12.346".
QString metres(double v) { return QString::number(v, 'f', 3); }

QString html_escape(const QString& text) { return text.toHtmlEscaped(); }

// Metres shown around a finding's place when it is chosen: the corner or edge at issue with
// enough of its parcels around it to see which they are.
constexpr double kFindingRadius = 12;
// Findings of a parcel listed in its information, at most.
constexpr std::size_t kParcelFindingsShown = 8;

// Only the value is HTML-escaped; the name is inserted as given.
QString info_row(const QString& name, const QString& value) {
  return QStringLiteral("<tr><td style='color:#555;padding-right:12px'>%1</td><td>%2</td></tr>")
      .arg(name, html_escape(value));
}

// The name first offered for an export: beside the survey file with its name, or, for a
// survey from the clipboard, its title made a plain file name.
std::string export_preset(const Document& doc, std::string_view suffix) {
  QString base;
  if (!doc.source.empty()) {
    const QFileInfo source(to_qstring(doc.source));
    // Same folder and the name without its last suffix: /data/a.b.SIM gives /data/a.b, to which
    // the export suffix is then added.
    base = source.absoluteDir().filePath(source.completeBaseName());
  } else {
    base = to_qstring(doc.model.title).trimmed();
    // Characters not allowed in Windows file names, and control characters, become underscores: a
    // title "A/B:1" gives "A_B_1".
    static const QRegularExpression kNotInAName(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])"));
    base.replace(kNotInAName, QStringLiteral("_"));
    // An empty result, or one starting with a dot, gets "survey" in front: ".x" becomes
    // "survey.x".
    if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QStringLiteral("survey"));
  }
  // An empty suffix (a format written as a folder) adds no dot.
  if (!suffix.empty())
    base +=
        QLatin1Char('.') + QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size()));
  return to_utf8(base);
}

}  // namespace

ViewerWindow::ViewerWindow(Services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
  // A dropped local file is opened by dropEvent.
  setAcceptDrops(true);
  resize(1280, 820);
  map_ = new MapWidget(this);
  setCentralWidget(map_);
  // The docks come before the actions, because build_actions puts the docks' toggle actions into
  // the View menu.
  build_docks();
  build_actions();

  cursor_label_ = new QLabel(this);
  scale_label_ = new QLabel(this);
  count_label_ = new QLabel(this);
  checks_label_ = new QLabel(this);
  cursor_label_->setMinimumWidth(260);
  statusBar()->addWidget(count_label_);
  statusBar()->addWidget(checks_label_);
  statusBar()->addPermanentWidget(scale_label_);
  statusBar()->addPermanentWidget(cursor_label_);

  connect(findings_, &FindingsPanel::finding_chosen, this, &ViewerWindow::show_finding);
  connect(map_, &MapWidget::parcel_clicked, this, [this](std::optional<std::size_t> parcel) {
    show_parcel_info(parcel);
    // The list follows the map without zooming the map to the parcel.
    syncing_list_ = true;
    if (parcel) {
      // The source row is mapped through the filter, so the row selected is the one shown under
      // the current search text.
      const QModelIndex row =
          parcel_filter_->mapFromSource(parcel_model_->index(static_cast<int>(*parcel), 0));
      parcel_view_->setCurrentIndex(row);
      parcel_view_->scrollTo(row);
    } else {
      // A click on no parcel clears the list's selection.
      parcel_view_->clearSelection();
    }
    syncing_list_ = false;
  });
  connect(map_, &MapWidget::point_clicked, this, &ViewerWindow::show_point_info);
  connect(map_, &MapWidget::measured, this, &ViewerWindow::show_measure);
  connect(map_, &MapWidget::open_requested, this, &ViewerWindow::choose_file);
  connect(map_, &MapWidget::clipboard_requested, this, &ViewerWindow::open_clipboard);
  connect(map_, &MapWidget::view_changed, this, &ViewerWindow::update_status);
  // An empty position, as when the cursor leaves the map, clears the label.
  connect(map_, &MapWidget::cursor_moved, this, [this](std::optional<MapPoint> at) {
    cursor_label_->setText(at ? QStringLiteral("X %1　Y %2").arg(metres(at->x), metres(at->y))
                              : QString());
  });
  // Starts from an empty document, so every view, action and label begins in its no-data state.
  show_document(Document{});
}

ViewerWindow::~ViewerWindow() {
  // A load still running is waited for and shown first, so its watcher cannot deliver a result
  // during teardown.
  wait_for_load();
  // The widgets outlive this body (Qt deletes them with the window afterwards): they must not
  // look at the document or the findings once they are gone. Checks still running keep the
  // survey they read and end on their own.
  parcel_model_->set_model(nullptr);
  findings_->set_checks(nullptr, false);
  map_->set_survey(nullptr, nullptr);
}

void ViewerWindow::build_docks() {
  parcel_model_ = new ParcelTableModel(this);
  parcel_filter_ = new QSortFilterProxyModel(this);
  parcel_filter_->setSourceModel(parcel_model_);
  // The search box filters on the lot label column only, as a case-insensitive fixed substring
  // (see the connection below).
  parcel_filter_->setFilterKeyColumn(0);
  parcel_filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  parcel_view_ = new QTableView(this);
  parcel_view_->setModel(parcel_filter_);
  parcel_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  parcel_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  parcel_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  parcel_view_->verticalHeader()->hide();
  parcel_view_->verticalHeader()->setDefaultSectionSize(
      parcel_view_->fontMetrics().height() + 6);  // uniform rows: quick for 32,000 parcels
  parcel_view_->horizontalHeader()->setStretchLastSection(false);
  // The label column takes the spare width; area and vertex count keep fixed widths.
  parcel_view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  parcel_view_->setColumnWidth(1, 120);
  parcel_view_->setColumnWidth(2, 44);
  parcel_view_->setAlternatingRowColors(true);
  parcel_search_ = new QLineEdit(this);
  parcel_search_->setPlaceholderText(QStringLiteral("地番で絞り込み"));
  parcel_search_->setClearButtonEnabled(true);
  connect(parcel_search_, &QLineEdit::textChanged, parcel_filter_,
          &QSortFilterProxyModel::setFilterFixedString);
  // Selection changes, not clicks, drive the map, so moving through the list with the keyboard
  // also selects and zooms.
  connect(parcel_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ViewerWindow::list_row_selected);
  auto* list_panel = new QWidget(this);
  auto* list_layout = new QVBoxLayout(list_panel);
  list_layout->setContentsMargins(4, 4, 4, 4);
  list_layout->addWidget(parcel_search_);
  list_layout->addWidget(parcel_view_);
  list_dock_ = new QDockWidget(QStringLiteral("画地"), this);
  // QMainWindow identifies docks and toolbars by object name when it saves or restores their
  // layout.
  list_dock_->setObjectName(QStringLiteral("parcels"));
  list_dock_->setWidget(list_panel);
  addDockWidget(Qt::LeftDockWidgetArea, list_dock_);

  info_ = new QTextBrowser(this);
  // Links are not followed, so the HTML shown stays in place.
  info_->setOpenLinks(false);
  info_dock_ = new QDockWidget(QStringLiteral("情報"), this);
  info_dock_->setObjectName(QStringLiteral("info"));
  info_dock_->setWidget(info_);
  addDockWidget(Qt::RightDockWidgetArea, info_dock_);
  // Starting widths in pixels of the left and right docks.
  resizeDocks({list_dock_, info_dock_}, {300, 280}, Qt::Horizontal);

  notes_ = new QListWidget(this);
  notes_->setWordWrap(true);
  // note_activated ignores row -1, which is reported when no note is current.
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
  // Kept hidden until checks with findings arrive; checks_finished shows it.
  findings_->hide();
  resizeDocks({notes_dock_}, {150}, Qt::Vertical);
}

void ViewerWindow::build_actions() {
  // Every action made with survey set to true goes into needs_survey_, which show_document enables
  // only while a non-empty survey is shown.
  const auto action = [this](const QString& text, const QKeySequence& key, auto&& slot,
                             bool survey = false) {
    auto* a = new QAction(text, this);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    if (survey) needs_survey_.push_back(a);
    return a;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  QAction* open =
      action(QStringLiteral("開く(&O)…"), QKeySequence::Open, [this] { choose_file(); });
  QAction* clip =
      action(QStringLiteral("クリップボードから読む(&V)"),
             QKeySequence(QStringLiteral("Ctrl+Shift+V")), [this] { open_clipboard(); });
  QAction* print = action(
      QStringLiteral("印刷・PDF(&P)…"), QKeySequence::Print, [this] { print_sheet(); }, true);
  file->addAction(open);
  file->addAction(clip);
  file->addSeparator();
  file->addAction(print);
  export_menu_ = file->addMenu(QStringLiteral("エクスポート(&E)"));
  // One entry a format; the dialog opens on it and still lets the format be changed.
  for (const ExportFormat& f : kExportFormats) {
    // Each lambda captures its own format by value, so each entry opens the dialog on its format.
    export_menu_->addAction(action(
        QString::fromUtf8(f.caption) + QStringLiteral("…"), {},
        [this, format = f.format] { export_survey_file(format); }, true));
  }
  // The whole Export menu is hidden in builds without the checks and export.
  export_menu_->menuAction()->setVisible(checks_and_export_built());
  file->addSeparator();
  file->addAction(action(QStringLiteral("終了(&Q)"), QKeySequence::Quit, [this] { close(); }));

  view_menu_ = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  QAction* fit = action(
      QStringLiteral("全体を表示"), QKeySequence(Qt::Key_Home), [this] { map_->fit_all(); }, true);
  QAction* zoom_in = action(
      QStringLiteral("拡大"), QKeySequence(Qt::Key_Plus), [this] { map_->zoom_by(2.0); }, true);
  // This replaces the one shortcut given above: it adds "=" and the platform's zoom-in keys
  // alongside "+".
  zoom_in->setShortcuts(
      {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
  QAction* zoom_out = action(
      QStringLiteral("縮小"), QKeySequence(Qt::Key_Minus), [this] { map_->zoom_by(0.5); }, true);
  zoom_out->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
  QAction* to_parcel = action(
      QStringLiteral("選択した画地へ"), QKeySequence(Qt::Key_F),
      [this] {
        // Does nothing when no parcel is selected.
        if (map_->options().selected_parcel) map_->zoom_to_parcel(*map_->options().selected_parcel);
      },
      true);
  view_menu_->addAction(fit);
  view_menu_->addAction(zoom_in);
  view_menu_->addAction(zoom_out);
  view_menu_->addAction(to_parcel);
  view_menu_->addSeparator();
  // Every toggle calls update_map_options, which reads all four checks together, so one signal
  // handler serves them all.
  const auto toggle = [this](const QString& text, const QKeySequence& key, bool on) {
    auto* a = new QAction(text, this);
    a->setCheckable(true);
    a->setChecked(on);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::toggled, this, &ViewerWindow::update_map_options);
    view_menu_->addAction(a);
    return a;
  };
  lot_labels_ = toggle(QStringLiteral("地番"), QKeySequence(Qt::Key_L), true);
  point_names_ = toggle(QStringLiteral("点名"), QKeySequence(Qt::Key_P), true);
  point_numbers_ = toggle(QStringLiteral("点番号"), QKeySequence(Qt::Key_N), false);
  other_points_ = toggle(QStringLiteral("境界点以外の点"), QKeySequence(Qt::Key_O), true);
  view_menu_->addSeparator();
  view_menu_->addAction(list_dock_->toggleViewAction());
  view_menu_->addAction(info_dock_->toggleViewAction());
  view_menu_->addAction(notes_dock_->toggleViewAction());
  // The findings toggle exists only where the checks are built.
  if (checks_and_export_built()) view_menu_->addAction(findings_->toggleViewAction());

  QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール(&T)"));
  measure_ = new QAction(QStringLiteral("距離と方向角を測る"), this);
  measure_->setCheckable(true);
  measure_->setShortcut(QKeySequence(Qt::Key_M));
  // The measuring mode follows the action's checked state; show_document unchecks it for each new
  // document.
  connect(measure_, &QAction::toggled, map_, &MapWidget::set_measuring);
  needs_survey_.push_back(measure_);
  tools->addAction(measure_);

  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  // The help replaces whatever the pane shows, until the next overview, parcel, point or
  // measurement is shown.
  help->addAction(action(QStringLiteral("操作方法"), QKeySequence::HelpContents, [this] {
    info_->setHtml(QStringLiteral(
        "<h3>操作方法</h3><ul>"
        "<li>ホイール: カーソル位置を中心に拡大・縮小</li>"
        "<li>ドラッグ（中ボタンも可）: 移動。矢印キーでも移動</li>"
        "<li>Home: 全体を表示　+ / −: 拡大・縮小　F: 選択した画地へ</li>"
        "<li>クリック: 画地（地番・面積・周長・点数）や点（番号・名称・X・Y）を表示</li>"
        "<li>M: 距離と方向角を測る（2 点をクリック。Esc でやり直し）</li>"
        "<li>L / P / N / O: 地番・点名・点番号・境界点以外の点の表示切替</li>"
        "<li>検査: 読み込むたびに境界を検査し、見つかったものを下の「検査」に並べ、地図上に"
        "丸印で示します（赤: エラー、橙: 警告、青: 注意）。行をクリックするとその場所へ</li>"
        "<li>ファイル &gt; エクスポート: GeoPackage・シェープファイル・GeoJSON・DXF へ"
        "すべての画地と点を書き出す</li>"
        "<li>座標は X が北（上）、Y が東（右）です。方向角は北から右回り。</li></ul>"));
    info_dock_->show();
  }));

  QToolBar* bar = addToolBar(QStringLiteral("操作"));
  bar->setObjectName(QStringLiteral("tools"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {open, clip}) bar->addAction(a);
  bar->addSeparator();
  for (QAction* a : {fit, zoom_in, zoom_out, to_parcel}) bar->addAction(a);
  bar->addSeparator();
  bar->addAction(measure_);
  bar->addSeparator();
  bar->addAction(print);
}

void ViewerWindow::start_load(std::function<Document()> load, const QString& what) {
  // Only one load runs at a time: an earlier load is waited for and its document shown before this
  // one starts.
  wait_for_load();
  map_->set_message(what, false);
  // Restored once in load_finished, one restore for each set.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  loading_ = new QFutureWatcher<Document>(this);
  connect(loading_, &QFutureWatcher<Document>::finished, this, &ViewerWindow::load_finished);
  // The loader runs on Qt's global thread pool; the watcher's finished signal arrives on this
  // window's thread.
  loading_->setFuture(QtConcurrent::run(std::move(load)));
}

void ViewerWindow::load_finished() {
  // Returns at once when the result has already been taken, for example by wait_for_load, so each
  // load is shown only once.
  if (loading_ == nullptr) return;
  QFutureWatcher<Document>* done = loading_;
  // Cleared before show_document runs, so anything it triggers sees no pending load.
  loading_ = nullptr;
  QApplication::restoreOverrideCursor();
  Document doc = done->future().takeResult();
  // deleteLater rather than delete, since this can run inside the watcher's own signal.
  done->deleteLater();
  show_document(std::move(doc));
}

void ViewerWindow::wait_for_load() {
  if (loading_ == nullptr) return;
  // Blocks the GUI thread until the worker returns, then shows its document.
  loading_->waitForFinished();
  load_finished();
}

void ViewerWindow::start_checks() {
  // The panel is told that checks are running until the results replace this.
  findings_->set_checks(nullptr, true);
  auto* watcher = new QFutureWatcher<ViewerChecks>(this);
  checking_ = watcher;
  // Only the checks of the survey shown now are taken; those of an earlier one are dropped.
  connect(watcher, &QFutureWatcher<ViewerChecks>::finished, this, [this, watcher] {
    // A watcher that checking_ no longer names belongs to an earlier survey, and its result is
    // ignored.
    if (watcher == checking_) checks_finished();
  });
  // The worker captures the shared pointer by value, so the document it reads stays alive even
  // after another document is shown.
  watcher->setFuture(QtConcurrent::run([doc = doc_] {
    try {
      return check_survey(*doc->store, doc->model);
    } catch (const std::bad_alloc&) {
      ViewerChecks failed;
      failed.failure = "メモリーが足りないため、境界を検査できませんでした。";
      return failed;
    }
  }));
}

void ViewerWindow::checks_finished() {
  // The same guard as load_finished: results already taken, or dropped by show_document, are not
  // taken again.
  if (checking_ == nullptr) return;
  QFutureWatcher<ViewerChecks>* done = checking_;
  checking_ = nullptr;
  // Owned here; the panel gets a raw pointer, which show_document clears before checks_ is reset.
  checks_ = std::make_unique<ViewerChecks>(done->future().takeResult());
  done->deleteLater();
  findings_->set_checks(checks_.get(), false);
  // The panel is shown, and brought to the front, only when there are findings; otherwise it stays
  // hidden as show_document left it.
  if (!checks_->findings.empty()) {
    findings_->show();
    findings_->raise();  // the findings' tab in front of the notes'
  }
  update_markers();
  update_status();
  // A parcel on show is shown again, so its orientation and findings replace "検査中…".
  if (info_parcel_) show_parcel_info(info_parcel_);
}

void ViewerWindow::wait_for_checks() {
  if (checking_ == nullptr) return;
  checking_->waitForFinished();
  checks_finished();
}

void ViewerWindow::update_markers() {
  // The markers are the notes' places, collected in show_document, plus the place of each finding
  // that has one.
  std::vector<MapMarker> markers = note_markers_;
  if (checks_) {
    for (const ViewerFinding& f : checks_->findings) {
      if (f.at) markers.push_back(MapMarker{*f.at, f.severity});
    }
  }
  map_->set_markers(std::move(markers));
}

void ViewerWindow::show_finding(std::size_t finding) {
  // Stale or out-of-range finding numbers are ignored, as are any that arrive while no checks are
  // held.
  if (!checks_ || finding >= checks_->findings.size() || !doc_) return;
  const ViewerFinding& f = checks_->findings[finding];
  // Widened to indices; show_parcel_info compares the same numbers as std::int32_t.
  const std::vector<std::size_t> parcels(f.parcels.begin(), f.parcels.end());
  // The point selection is cleared so that only the finding's parcels stay marked.
  map_->select_point(std::nullopt);
  map_->select_parcels(parcels);
  // The parcel list follows without zooming the map to the parcel.
  syncing_list_ = true;
  if (parcels.empty()) {
    parcel_view_->clearSelection();
  } else {
    // Only the first parcel is selected in the list; the map selects all of them.
    const QModelIndex row =
        parcel_filter_->mapFromSource(parcel_model_->index(static_cast<int>(parcels.front()), 0));
    parcel_view_->setCurrentIndex(row);
    parcel_view_->scrollTo(row);
  }
  syncing_list_ = false;
  // A finding with a place zooms to kFindingRadius metres around it; one without a place zooms to
  // its first parcel; one with neither leaves the view as it is.
  if (f.at) {
    map_->zoom_to(*f.at, kFindingRadius);
  } else if (!parcels.empty()) {
    map_->zoom_to_parcel(parcels.front());
  }

  // No parcel's information is on show now, so checks_finished will not overwrite this pane.
  info_parcel_.reset();
  // The heading takes the severity's map colour, matching the finding's marker.
  QString html = QStringLiteral("<h3 style='color:%1'>%2</h3><table>")
                     .arg(MapStyle::severity(f.severity).name(),
                          html_escape(severity_mark(f.severity) +
                                      to_qstring(f.severity_text + " " + f.kind_text)));
  if (!f.lots.empty()) html += info_row(QStringLiteral("地番"), to_qstring(f.lots));
  html += info_row(QStringLiteral("内容"), to_qstring(f.text));
  if (f.at) html += info_row(QStringLiteral("位置"), to_qstring(f.place_text));
  if (!f.points.empty()) {
    QString points;
    // At most 50 point numbers are listed, then an ellipsis: 53 points give 50 numbers and " …".
    for (std::size_t i = 0; i < f.points.size() && i < 50; ++i) {
      if (i > 0) points += QStringLiteral("、");
      points += QString::number(f.points[i]);
    }
    if (f.points.size() > 50) points += QStringLiteral(" …");
    html += info_row(QStringLiteral("点番号"), points);
  }
  for (const std::size_t p : parcels) {
    // orientation is indexed by parcel; only non-empty entries are listed, one row for each
    // parcel.
    const std::string& sense = checks_->orientation[p];
    if (!sense.empty()) {
      html += info_row(QStringLiteral("境界の向き"), to_qstring(doc_->model.parcels[p].label) +
                                                         QStringLiteral("：") + to_qstring(sense));
    }
  }
  html += QStringLiteral("</table>");
  info_->setHtml(html);
  info_dock_->show();
}

void ViewerWindow::export_survey_file(GisFormat offered) {
  // Nothing happens without a loaded, non-empty survey; the menu entries are disabled then too.
  if (!doc_ || !doc_->loaded() || doc_->model.empty()) return;
  // The dialog opens on the offered format but with the rest of the last request made in this
  // session.
  export_choice_.format = offered;
  ExportDialog dialog(export_choice_, services_.messages, this);
  if (dialog.exec() != QDialog::Accepted) return;
  export_choice_ = dialog.request();  // offered again next time in this session
  const ExportFormat& format = export_format(export_choice_.format);
  FileChoice choice;
  // A format with an empty suffix writes a folder (shapefiles), so the chooser asks for a new
  // folder name instead.
  const bool folder = std::string_view(format.suffix).empty();
  choice.title = folder ? "シェープファイルを書き出すフォルダー（新しい名前）" : "エクスポート";
  choice.filter = format.filter;
  choice.preset_name = export_preset(*doc_, format.suffix);
  choice.save = true;
  choice.default_suffix = format.suffix;
  choice.ask_overwrite = true;
  const auto path = services_.files.choose(choice);
  if (!path) return;
  GisRequest request = export_choice_;
  request.path = *path;
  wait_for_checks();  // the export marks points in the data set that the checks read
  // The export runs on the GUI thread, so the window is busy until it returns.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const GisOutcome outcome = export_survey(*doc_, request);
  QApplication::restoreOverrideCursor();
  // The outcome's message is shown whether or not anything was written; the status bar only
  // confirms a written file, for 8 seconds.
  services_.messages.show(outcome.message);
  if (outcome.written) {
    statusBar()->showMessage(QStringLiteral("書き出しました: %1").arg(to_qstring(*path)), 8000);
  }
}

void ViewerWindow::open_clipboard() {
  std::string text = services_.clipboard.text();
  // An empty clipboard becomes a document with an error, which show_document shows on the map in
  // place of a survey.
  if (text.empty()) {
    Document doc;
    doc.error =
        "クリップボードにテキストがありません（画像などテキスト以外のものは表示できません）。\n"
        "Kelvara のプロットボタンから起動するか、SIMA ファイルを開いてください。";
    show_document(std::move(doc));
    return;
  }
  // The text is moved into the worker; mutable lets it be moved on again into open_text.
  start_load([text = std::move(text)]() mutable { return open_text(std::move(text)); },
             QStringLiteral("クリップボードを読み込んでいます…"));
}

void ViewerWindow::open_path(const QString& path) {
  // Only the file name, not its folder, appears in the message on the map.
  start_load([path = path.toStdString()] { return open_file(path); },
             QStringLiteral("「%1」を読み込んでいます…").arg(QFileInfo(path).fileName()));
}

void ViewerWindow::choose_file() {
  FileChoice choice;
  choice.title = "SIMA ファイルを開く";
  choice.filter = "SIMA ファイル|*.SIM;*.sim|プロットのテキスト|*.txt|すべてのファイル|*";
  // The chooser starts at the file shown now, if it came from a file.
  if (doc_ && !doc_->source.empty()) choice.preset_name = doc_->source;
  if (const auto path = services_.files.choose(choice)) open_path(to_qstring(*path));
}

void ViewerWindow::show_document(Document doc) {
  // The order matters: the map, list and panel drop their pointers into the old document, index
  // and checks before those are reset and doc_ is replaced below.
  map_->set_survey(nullptr, nullptr);
  parcel_model_->set_model(nullptr);
  findings_->set_checks(nullptr, false);
  findings_->hide();
  checks_.reset();
  if (checking_ != nullptr) {  // the checks of the survey shown so far: no longer wanted
    // Deleting the watcher drops its finished signal; its worker runs on with its own copy of the
    // old document.
    checking_->deleteLater();
    checking_ = nullptr;
  }
  note_markers_.clear();
  info_parcel_.reset();
  index_.reset();
  // A shared pointer, so check workers can keep a document alive after it has been replaced here.
  doc_ = std::make_shared<Document>(std::move(doc));
  // Through the toggled connection this also turns measuring off in the map when it was on.
  measure_->setChecked(false);
  measure_text_.clear();
  notes_->clear();
  info_->clear();
  // A survey counts only when it is loaded and non-empty; otherwise the map shows the error, or a
  // no-data message, and the survey actions stay disabled.
  const bool has_survey = doc_->loaded() && !doc_->model.empty();
  for (QAction* a : needs_survey_) a->setEnabled(has_survey);
  if (!has_survey) {
    map_->set_message(doc_->error.empty() ? QStringLiteral("表示するデータがありません。")
                                          : to_qstring(doc_->error),
                      true);
  } else {
    // The index is built before the map receives it; printing also dereferences index_, which only
    // a shown survey has.
    index_ = std::make_unique<SpatialIndex>(doc_->model);
    parcel_model_->set_model(&doc_->model);
    map_->set_survey(&doc_->model, index_.get());
    // The map takes the View menu's current toggles for the new survey.
    update_map_options();
    for (const ViewerNote& note : doc_->model.notes) {
      auto* item =
          new QListWidgetItem(severity_mark(note.severity) + to_qstring(note.text), notes_);
      item->setForeground(MapStyle::severity(note.severity));
      // Notes with a place become markers; they are kept so that update_markers can add findings
      // to them later.
      if (note.at) note_markers_.push_back(MapMarker{*note.at, note.severity});
    }
    update_markers();
    // A survey can have parcels and points but no drawable coordinates; the map then shows this
    // message over it.
    if (doc_->model.drawable_points() == 0) {
      map_->set_message(
          QStringLiteral("描ける座標の点がありません。注意の一覧を確かめてください。"), true);
    }
    if (checks_and_export_built()) start_checks();
  }
  show_overview();
  notes_dock_->setWindowTitle(QStringLiteral("注意（%1）").arg(notes_->count()));
  // The notes dock appears only when there are notes, titled with their count, such as "注意（3）".
  notes_dock_->setVisible(notes_->count() > 0);
  update_title();
  update_status();
  // Runs after every change of document, including failed loads.
  write_summary_if_asked();
}

void ViewerWindow::update_title() {
  QString title = QStringLiteral("tolvexmini");
  if (doc_ && doc_->loaded() && !doc_->model.empty()) {
    title = to_qstring(doc_->model.title) + QStringLiteral(" — tolvexmini");
    const QString file = QFileInfo(to_qstring(doc_->source)).fileName();
    // The file name is shown with the title only when the two differ: a.SIM titled "A" gives
    // "a.SIM（A） — tolvexmini"; a survey from the clipboard shows just "A — tolvexmini".
    if (!doc_->source.empty() && file != to_qstring(doc_->model.title)) {
      title = file + QStringLiteral("（") + to_qstring(doc_->model.title) +
              QStringLiteral("） — tolvexmini");
    }
  }
  setWindowTitle(title);
}

void ViewerWindow::update_status() {
  if (!doc_ || doc_->model.empty()) {
    count_label_->clear();
    checks_label_->clear();
    scale_label_->clear();
    return;
  }
  count_label_->setText(QStringLiteral("画地 %1　点 %2")
                            .arg(doc_->model.parcels.size())
                            .arg(doc_->model.points.size()));
  // The checks' summary once they are done, "検査中…" while they run, and nothing when none were
  // started.
  checks_label_->setText(checks_     ? to_qstring(checks_summary(*checks_))
                         : checking_ ? QStringLiteral("検査中…")
                                     : QString());
  // The screen's scale: metres a millimetre of screen shows.
  const double per_mm = logicalDpiX() / 25.4;
  // At 96 dpi per_mm is about 3.78, so a transform scale of 3.78 gives 1000, shown as "約 1/1,000",
  // with the English locale's thousands separator.
  const double denominator = per_mm * 1000 / map_->transform().scale();
  scale_label_->setText(QStringLiteral("画面縮尺 約 1/%1")
                            .arg(QLocale(QLocale::English)
                                     .toString(static_cast<qlonglong>(std::llround(denominator)))));
}

// The three status labels in one line, separated by spaces even when a label is empty.
QString ViewerWindow::status_text() const {
  return count_label_->text() + QLatin1Char(' ') + checks_label_->text() + QLatin1Char(' ') +
         scale_label_->text();
}

QString ViewerWindow::info_text() const { return info_->toPlainText(); }

void ViewerWindow::update_map_options() {
  // Starts from the map's current options, so the selection and other fields are kept; only the
  // four toggles change.
  MapOptions options = map_->options();
  options.lot_labels = lot_labels_->isChecked();
  options.point_names = point_names_->isChecked();
  options.point_numbers = point_numbers_->isChecked();
  options.other_points = other_points_->isChecked();
  map_->set_options(options);
}

void ViewerWindow::show_overview() {
  info_parcel_.reset();
  // Shown both before anything is opened and after a load that failed.
  if (!doc_ || !doc_->loaded()) {
    info_->setHtml(
        QStringLiteral("<p style='color:#555'>SIMA ファイルを開くか（ファイル &gt; 開く、"
                       "またはウィンドウへドロップ）、Kelvara のプロットボタンから"
                       "起動してください。</p>"));
    return;
  }
  const DrawingModel& m = doc_->model;
  std::size_t boundary = 0;
  // Counts the points marked as boundary points, shown in brackets after the total.
  for (const PointMark& p : m.points) boundary += p.boundary ? 1 : 0;
  QString html = QStringLiteral("<h3>%1</h3><table>").arg(html_escape(to_qstring(m.title)));
  html += info_row(QStringLiteral("読込元"), doc_->source.empty() ? QStringLiteral("クリップボード")
                                                                  : to_qstring(doc_->source));
  html += info_row(QStringLiteral("画地"), QString::number(m.parcels.size()));
  html += info_row(QStringLiteral("点"),
                   QStringLiteral("%1（境界点 %2）").arg(m.points.size()).arg(boundary));
  // The coordinate ranges are listed only when the model has bounds.
  if (!m.bounds.empty()) {
    html +=
        info_row(QStringLiteral("X の範囲"),
                 QStringLiteral("%1 ～ %2").arg(metres(m.bounds.min_x), metres(m.bounds.max_x)));
    html +=
        info_row(QStringLiteral("Y の範囲"),
                 QStringLiteral("%1 ～ %2").arg(metres(m.bounds.min_y), metres(m.bounds.max_y)));
  }
  if (!m.notes.empty()) html += info_row(QStringLiteral("注意"), QString::number(m.notes.size()));
  html += QStringLiteral(
      "</table><p style='color:#555'>画地や点をクリックすると、ここに面積・周長や"
      "座標を表示します。M キーで距離と方向角を測ります。</p>");
  info_->setHtml(html);
}

void ViewerWindow::show_parcel_info(std::optional<std::size_t> parcel) {
  // No parcel, as after a click on no parcel, shows the overview instead.
  if (!parcel || !doc_) {
    show_overview();
    return;
  }
  // Remembered so that checks_finished can show this parcel again once the checks arrive.
  info_parcel_ = parcel;
  const ParcelShape& p = doc_->model.parcels[*parcel];
  QString ring;
  // At most 200 ring points, joined by arrows, then an ellipsis.
  for (std::size_t i = 0; i < p.ring.size() && i < 200; ++i) {
    if (i > 0) ring += QStringLiteral(" → ");
    ring += QString::number(p.ring[i]);
  }
  if (p.ring.size() > 200) ring += QStringLiteral(" …");
  QString html = QStringLiteral("<h3>画地 %1</h3><table>").arg(html_escape(to_qstring(p.label)));
  html += info_row(QStringLiteral("面積"), to_qstring(p.area_text) + QStringLiteral(" m²"));
  // The perimeter is listed only for parcels that can be drawn.
  if (p.drawable)
    html += info_row(QStringLiteral("周長"), metres(p.perimeter) + QStringLiteral(" m"));
  html += info_row(QStringLiteral("頂点数"),
                   QStringLiteral("%1（異なる点 %2）").arg(p.ring.size()).arg(p.distinct_points));
  html += info_row(QStringLiteral("境界点"), ring);
  // The orientation appears when the checks have one for this parcel, "検査中…" while checks run, and
  // nothing otherwise.
  if (checks_ && !checks_->orientation[*parcel].empty()) {
    html += info_row(QStringLiteral("境界の向き"), to_qstring(checks_->orientation[*parcel]));
  } else if (checking_ != nullptr) {
    html += info_row(QStringLiteral("境界の向き"), QStringLiteral("検査中…"));
  }
  if (!p.drawable)
    html += info_row(QStringLiteral("表示"), QStringLiteral("描けません（注意を参照）"));
  if (checks_) {
    std::size_t listed = 0;
    const auto own = static_cast<std::int32_t>(*parcel);
    for (const ViewerFinding& f : checks_->findings) {
      if (std::find(f.parcels.begin(), f.parcels.end(), own) == f.parcels.end()) continue;
      // Up to kParcelFindingsShown findings are listed; the next match adds a "more" row and
      // stops: with 12 findings, 8 rows and that one note.
      if (listed++ == kParcelFindingsShown) {
        html += info_row(QString(), QStringLiteral("ほかにもあります（検査の一覧を参照）"));
        break;
      }
      html += info_row(severity_mark(f.severity) + to_qstring(f.severity_text),
                       to_qstring(f.kind_text + "：" + f.text));
    }
  }
  html += QStringLiteral("</table>");
  info_->setHtml(html);
  info_dock_->show();
}

void ViewerWindow::show_point_info(std::size_t point) {
  info_parcel_.reset();
  // The flag makes list_row_selected ignore the selection change, so the map is not moved.
  syncing_list_ = true;
  parcel_view_->clearSelection();
  syncing_list_ = false;
  const PointMark& p = doc_->model.points[point];
  QString html = QStringLiteral("<h3>点 %1</h3><table>").arg(p.number);
  html += info_row(QStringLiteral("点番号"), QString::number(p.number));
  html += info_row(QStringLiteral("点名"), to_qstring(p.name));
  html += info_row(QStringLiteral("X（北）"), to_qstring(plain_number_text(p.at.x)));
  html += info_row(QStringLiteral("Y（東）"), to_qstring(plain_number_text(p.at.y)));
  html += info_row(QStringLiteral("種類"),
                   p.boundary ? QStringLiteral("境界点") : QStringLiteral("その他の点"));
  html += QStringLiteral("</table>");
  info_->setHtml(html);
  info_dock_->show();
}

void ViewerWindow::show_measure(const MapPoint& from, const MapPoint& to) {
  info_parcel_.reset();
  // Kept for the status bar, where it stays without a timeout until another message replaces it.
  measure_text_ = measure_description(from, to);
  QString html = QStringLiteral("<h3>測定</h3><table>");
  html += info_row(QStringLiteral("始点"),
                   QStringLiteral("X %1　Y %2").arg(metres(from.x), metres(from.y)));
  html += info_row(QStringLiteral("終点"),
                   QStringLiteral("X %1　Y %2").arg(metres(to.x), metres(to.y)));
  html += info_row(QStringLiteral("距離"), metres(distance(from, to)) + QStringLiteral(" m"));
  // The bearing is written in degrees, minutes and seconds, clockwise from north.
  html += info_row(QStringLiteral("方向角"),
                   to_qstring(degrees_minutes_seconds(bearing_degrees(from, to))) +
                       QStringLiteral("（北から右回り）"));
  html += info_row(QStringLiteral("ΔX / ΔY"),
                   QStringLiteral("%1 / %2").arg(metres(to.x - from.x), metres(to.y - from.y)));
  html += QStringLiteral("</table>");
  info_->setHtml(html);
  info_dock_->show();
  statusBar()->showMessage(measure_text_);
}

void ViewerWindow::select_parcel(std::size_t parcel) {
  if (!doc_ || parcel >= doc_->model.parcels.size()) return;
  // Setting the current index selects the row, and list_row_selected then selects it on the map,
  // zooms and shows its information. Parcel numbers outside the survey are ignored.
  const QModelIndex source = parcel_model_->index(static_cast<int>(parcel), 0);
  parcel_view_->setCurrentIndex(parcel_filter_->mapFromSource(source));
}

void ViewerWindow::list_row_selected() {
  const QModelIndexList rows = parcel_view_->selectionModel()->selectedRows();
  // Returns while syncing_list_ is set, so selections made to follow the map do not zoom it.
  if (syncing_list_ || rows.isEmpty() || !doc_) return;
  // The proxy's row is mapped back to the parcel's position in the model.
  const auto parcel = static_cast<std::size_t>(parcel_filter_->mapToSource(rows.first()).row());
  map_->select_point(std::nullopt);
  map_->select_parcel(parcel);
  map_->zoom_to_parcel(parcel);
  show_parcel_info(parcel);
}

void ViewerWindow::note_activated(int row) {
  if (!doc_ || row < 0 || static_cast<std::size_t>(row) >= doc_->model.notes.size()) return;
  const ViewerNote& note = doc_->model.notes[static_cast<std::size_t>(row)];
  // A note's first parcel is selected and described; the note's place, if it has one, is then
  // shown 15 metres around.
  if (!note.parcels.empty()) {
    const auto parcel = static_cast<std::size_t>(note.parcels.front());
    map_->select_parcel(parcel);
    show_parcel_info(parcel);
  }
  if (note.at) map_->zoom_to(*note.at, 15);
}

void ViewerWindow::print_sheet() {
  if (!doc_ || doc_->model.empty()) return;
  SheetOptions start;
  start.title = to_qstring(doc_->model.title);
  SheetDialog dialog(start, this);
  if (dialog.exec() != QDialog::Accepted) return;
  SheetOptions options = dialog.options();
  // The sheet is dated with today's date from the services' clock.
  options.date = services_.clock.today();
  options.map = map_->options();
  // The selected point is not printed; the rest of the map's options, including selected parcels,
  // are kept.
  options.map.selected_point.reset();
  // With a fixed scale, the sheet is centred where the map is centred now; a scale of 0 leaves the
  // centre as the dialog gave it.
  if (options.scale > 0) options.centre = map_->transform().centre();

  if (dialog.choice() == SheetDialog::kPdf) {
    FileChoice choice;
    choice.title = "PDF に保存";
    choice.filter = "PDF|*.pdf";
    // The offered name drops the title's last suffix: a title "A.b" offers "A.pdf".
    choice.preset_name =
        QFileInfo(to_qstring(doc_->model.title)).completeBaseName().toStdString() + ".pdf";
    auto path = services_.files.choose(choice);
    if (!path) return;
    // A path without a suffix gets ".pdf", and one with another suffix keeps it: "plan" becomes
    // "plan.pdf", while "plan.txt" stays as it is.
    if (QFileInfo(to_qstring(*path)).suffix().isEmpty()) *path += ".pdf";
    // write_sheet_pdf returns an error text on failure and nothing on success.
    if (const auto error = write_sheet_pdf(*path, doc_->model, *index_, options)) {
      services_.messages.show(*error);
    } else {
      statusBar()->showMessage(QStringLiteral("PDF を保存しました: %1").arg(to_qstring(*path)),
                               8000);
    }
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(sheet_page_layout(options));
  // Full-page mode measures the painter's coordinates from the paper's edge rather than from the
  // printable area.
  printer.setFullPage(true);
  printer.setDocName(options.title);
  // The same painting serves the preview and the printer.
  const auto paint = [&](QPrinter* target) {
    QPainter painter(target);
    paint_sheet(painter, doc_->model, *index_, options);
  };
  if (dialog.choice() == SheetDialog::kPreview) {
    QPrintPreviewDialog preview(&printer, this);
    preview.resize(1000, 760);
    // The preview calls paint whenever it needs the pages drawn again.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, paint);
    preview.exec();
    return;
  }
  QPrintDialog print(&printer, this);
  if (print.exec() == QDialog::Accepted) paint(&printer);
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only the first dropped URL matters, and it must be a local file; other drags are refused.
  if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
      event->mimeData()->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void ViewerWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  open_path(urls.first().toLocalFile());
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  // A running load finishes and is shown before the window closes.
  wait_for_load();
  QMainWindow::closeEvent(event);
}

void ViewerWindow::write_summary_if_asked() const {
  // Neither loaded nor failed means nothing was opened, as with the empty document the constructor
  // shows; nothing is written then.
  if (!doc_->loaded() && doc_->error.empty()) return;  // nothing opened yet
  // A script or test that started the viewer (the plot button passes no arguments) learns what
  // it shows from this file: one line a parcel and a point, and the process id.
  const QString path = qEnvironmentVariable("TOLVEXMINI_SUMMARY_FILE");
  if (path.isEmpty()) return;
  QSaveFile out(path);  // whole or not at all: the reader may be waiting for it
  if (!out.open(QIODevice::WriteOnly)) return;
  std::string text = "pid " + std::to_string(QCoreApplication::applicationPid()) + "\n";
  // A failed load writes one "error" line with its text instead of the model's summary.
  text += doc_->loaded() ? model_summary(doc_->model) : "error " + doc_->error + "\n";
  out.write(text.data(), static_cast<qint64>(text.size()));
  // Nothing replaces the file until commit; if the write fails, the file is left as it was.
  out.commit();
}

}  // namespace kelvara::viewer
