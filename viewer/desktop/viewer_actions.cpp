// The viewer window's menus and tool bar, and the handlers of its outputs: each reads its
// dialog and calls one function of viewer_outputs.h.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

#include "platform/qt/qt_text.h"
#include "platform/text_file.h"
#include "viewer/desktop/comparison_panel.h"
#include "viewer/desktop/division_dialog.h"
#include "viewer/desktop/export_dialog.h"
#include "viewer/desktop/findings_panel.h"
#include "viewer/desktop/layer_panel.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/sheet_dialog.h"
#include "viewer/desktop/viewer_drawing.h"
#include "viewer/desktop/viewer_window.h"
#include "viewer/survey_export.h"

namespace kelvara::viewer {

// Builds the window's four menus and its tool bar. The tool bar reuses the menus' QAction objects,
// so an action's enabled, checked or visible state shows in both places.
void ViewerWindow::build_actions() {
  // Makes a QAction owned by the window and runs slot on triggered. It sets a shortcut only when
  // key is not empty, and with survey set it also records the action in needs_survey_. Because
  // slot is taken as auto&&, each call can pass a lambda of its own type.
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
  QAction* open_map =
      action(QStringLiteral("登記所備付地図を開く(&M)…"), {}, [this] { choose_map_file(); });
  // Kept in a member so that it can still be reached after this method returns; it starts
  // disabled.
  close_map_ = action(QStringLiteral("地図を閉じる"), {}, [this] { close_map(); });
  close_map_->setEnabled(false);
  file->addAction(open);
  file->addAction(clip);
  file->addAction(open_map);
  file->addAction(close_map_);
  QMenu* fit_map_menu = file->addMenu(QStringLiteral("地図を合わせる(&G)"));
  // One entry for each model name. The lambda keeps a pointer to a string literal, which lives for
  // the whole program, so fit_map still gets a valid name when the entry is chosen later.
  for (const char* model : {"rigid", "helmert", "affine"}) {
    fit_map_menu->addAction(
        action(to_qstring(fit_model_label(model)) + QStringLiteral("で合わせる"), {},
               [this, model] { fit_map(model); }));
  }
  fit_map_menu->addSeparator();
  unfit_map_ = action(QStringLiteral("地図を元の座標に戻す(&R)"), {}, [this] { unfit_map(); });
  unfit_map_->setEnabled(false);
  fit_map_menu->addAction(unfit_map_);
  // The registry map's entries are built in any case, so close_map_ and unfit_map_ always exist.
  // They are only hidden when registry_map_built() is false.
  fit_map_menu->menuAction()->setVisible(registry_map_built());
  open_map->setVisible(registry_map_built());
  close_map_->setVisible(registry_map_built());
  file->addSeparator();
  file->addAction(print);
  // The lambda reads the selected parcel when it runs, not when it is built, so the entry opens
  // whichever lot is selected at that moment.
  QAction* lot_drawing = action(
      QStringLiteral("地積測量図(&Z)…"), {},
      [this] { open_lot_drawing(shown(), map_->options().selected_parcel, services_, this); },
      true);
  file->addAction(lot_drawing);
  // The map's context menu: a right click picks the lot under the pointer, as a click does.
  map_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(map_, &QWidget::customContextMenuRequested, this, [this, lot_drawing](const QPoint& at) {
    // Without a survey or its index, no menu opens. Over a parcel, the pointer's widget position
    // is turned into map coordinates and that parcel is selected first, so lot_drawing takes it.
    // Over empty ground, the earlier selection stays and the menu still opens.
    if (!has_survey() || !index_) return;
    if (const auto parcel = index_->parcel_at(map_->transform().to_map(QPointF(at)))) {
      map_->select_parcel(parcel);
      show_parcel_info(parcel);
    }
    QMenu menu(this);
    menu.addAction(lot_drawing);
    menu.exec(map_->mapToGlobal(at));
  });
  export_menu_ = file->addMenu(QStringLiteral("エクスポート(&E)"));
  // One entry a format; the dialog opens on it and still lets the format be changed.
  for (const ExportFormat& f : kExportFormats) {
    // The format is copied into the lambda, so each entry keeps its own format after the loop has
    // moved on.
    export_menu_->addAction(action(
        QString::fromUtf8(f.caption) + QStringLiteral("…"), {},
        [this, format = f.format] { export_survey_file(format); }, true));
  }
  export_menu_->menuAction()->setVisible(checks_and_export_built());
  file->addSeparator();
  file->addAction(action(QStringLiteral("終了(&Q)"), QKeySequence::Quit, [this] { close(); }));

  view_menu_ = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  // Added with survey set, like the other entries here; fit and both zooms are moved to
  // needs_view_ further down.
  QAction* fit = action(
      QStringLiteral("全体を表示"), QKeySequence(Qt::Key_Home), [this] { map_->fit_all(); }, true);
  QAction* zoom_in = action(
      QStringLiteral("拡大"), QKeySequence(Qt::Key_Plus), [this] { map_->zoom_by(2.0); }, true);
  // Replaces the one shortcut that action() set with three: Plus, Equal (the key that + shares on
  // many keyboards) and the platform's zoom-in keys.
  zoom_in->setShortcuts(
      {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
  QAction* zoom_out = action(
      QStringLiteral("縮小"), QKeySequence(Qt::Key_Minus), [this] { map_->zoom_by(0.5); }, true);
  zoom_out->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
  QAction* to_parcel = action(
      QStringLiteral("選択した画地へ"), QKeySequence(Qt::Key_F),
      [this] {
        // Does nothing while no parcel is selected.
        if (map_->options().selected_parcel) map_->zoom_to_parcel(*map_->options().selected_parcel);
      },
      true);
  view_menu_->addAction(fit);
  view_menu_->addAction(zoom_in);
  view_menu_->addAction(zoom_out);
  view_menu_->addAction(to_parcel);
  view_menu_->addSeparator();
  // Makes the checkable entries of the View menu. setChecked comes before connect, so setting the
  // starting state does not call update_map_options; each later toggle does. These entries are not
  // recorded in needs_survey_.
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
  if (checks_and_export_built()) view_menu_->addAction(findings_->toggleViewAction());
  if (registry_map_built()) {
    view_menu_->addAction(layers_->toggleViewAction());
    view_menu_->addAction(comparison_panel_->toggleViewAction());
  }

  QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール(&T)"));
  // Built by hand because it is checkable and its toggled signal goes straight to
  // MapWidget::set_measuring. It is recorded in needs_view_ rather than needs_survey_.
  measure_ = new QAction(QStringLiteral("距離と方向角を測る"), this);
  measure_->setCheckable(true);
  measure_->setShortcut(QKeySequence(Qt::Key_M));
  connect(measure_, &QAction::toggled, map_, &MapWidget::set_measuring);
  needs_view_.push_back(measure_);
  tools->addAction(measure_);
  tools->addAction(action(
      QStringLiteral("分筆(&D)…"), QKeySequence(), [this] { start_division(*this, services_); },
      true));
  // Moving about and measuring work on the registry map alone as on a survey.
  for (QAction* a : {fit, zoom_in, zoom_out}) {
    needs_survey_.removeAll(a);
    needs_view_.push_back(a);
  }

  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  // Replaces whatever the information panel shows with the help text and brings its dock up.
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
        "<li>ファイル &gt; 登記所備付地図を開く（地図XML・zip をドロップしても可）: 地図の筆・"
        "地番・筆界点・図郭を測量の下に表示。「レイヤー」で表示を切り替え、「地図との比較」の"
        "行をクリックすると両方の筆と較差の矢印（拡大率は凡例に表示）を示します</li>"
        "<li>座標は X が北（上）、Y が東（右）です。方向角は北から右回り。</li></ul>"));
    info_dock_->show();
  }));

  QToolBar* bar = addToolBar(QStringLiteral("操作"));
  // QMainWindow::saveState and restoreState tell tool bars apart by their object name.
  bar->setObjectName(QStringLiteral("tools"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {open, clip}) bar->addAction(a);
  // The tool bar gets open_map only when the registry map is built, instead of a hidden entry as
  // in the menu.
  if (registry_map_built()) bar->addAction(open_map);
  bar->addSeparator();
  for (QAction* a : {fit, zoom_in, zoom_out, to_parcel}) bar->addAction(a);
  bar->addSeparator();
  bar->addAction(measure_);
  bar->addSeparator();
  bar->addAction(print);
}

void ViewerWindow::print_sheet() {
  // Works only while a survey is shown. The dialog starts from the survey's title, and a cancelled
  // dialog ends here with nothing output.
  if (!has_survey()) return;
  SheetOptions start;
  start.title = to_qstring(doc_->model.title);
  SheetDialog dialog(start, this);
  if (dialog.exec() != QDialog::Accepted) return;
  SheetOptions options = sheet_options(dialog.options());
  // At a fixed scale (scale above 0) the sheet is centred on the current map view. At 0 the sheet
  // is fitted and no centre is set.
  if (options.scale > 0) options.centre = map_->transform().centre();
  // The dialog's choice maps to a SheetChoice: kPdf and kPreview map to their counterparts, and
  // anything else maps to printing.
  output_sheet(options, dialog.choice() == SheetDialog::kPdf       ? SheetChoice::kPdf
                        : dialog.choice() == SheetDialog::kPreview ? SheetChoice::kPreview
                                                                   : SheetChoice::kPrint);
}

// Takes the dialog's options by value and adds the map's current display options and the open
// registry map layer.
SheetOptions ViewerWindow::sheet_options(SheetOptions chosen) const {
  chosen.map = map_->options();
  chosen.map_layer = map_layer_;
  return chosen;
}

void ViewerWindow::output_sheet(SheetOptions options, SheetChoice choice) {
  // The date is stamped here, since the dialog leaves it to the caller. Preview and printing go to
  // print_sheet_on and return. Only the PDF path counts itself in outputs_running_ while
  // save_sheet_pdf runs.
  if (!has_survey()) return;
  options.date = services_.clock.today();
  if (choice != SheetChoice::kPdf) {
    print_sheet_on(shown(), options,
                   choice == SheetChoice::kPreview ? SheetTarget::kPreview : SheetTarget::kPrinter,
                   services_, this);
    return;
  }
  ++outputs_running_;
  const auto path = save_sheet_pdf(shown(), options, services_);
  --outputs_running_;
  // Shows no status message when save_sheet_pdf gives no path; otherwise the message stays for
  // 8000 ms.
  if (path) {
    statusBar()->showMessage(
        QStringLiteral("PDF を保存しました: %1").arg(to_qstring(file_name_of(*path))), 8000);
  }
}

void ViewerWindow::export_survey_file(GisFormat offered) {
  if (!has_survey()) return;
  export_choice_.format = offered;
  // The survey lies in the open map's zone: offered until the user chooses another.
  if (!export_choice_.zone && map_layer_ && map_layer_->zone > 0)
    export_choice_.zone = map_layer_->zone;
  ExportDialog dialog(export_choice_, services_.messages, this);
  if (dialog.exec() != QDialog::Accepted) return;
  export_choice_ = dialog.request();  // offered again next time in this session
  ++outputs_running_;
  const auto path = export_shown_survey(shown(), export_choice_, services_);
  --outputs_running_;
  if (path) {
    statusBar()->showMessage(
        QStringLiteral("書き出しました: %1").arg(to_qstring(file_name_of(*path))), 8000);
  }
}

}  // namespace kelvara::viewer
