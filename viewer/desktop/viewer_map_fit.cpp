// 地図を合わせる: the registry map fitted onto the survey in the background (the fit of
// kelvara-cli map-compare --fit), then drawn fitted with each paired point's residual as an
// arrow, the fit's figures in the information panel; the comparison runs on the fitted map.
#include <QApplication>
#include <QStatusBar>
#include <QTextBrowser>
#include <new>

#include "platform/qt/qt_text.h"
#include "viewer/desktop/comparison_panel.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/viewer_window.h"

namespace kelvara::viewer {

void ViewerWindow::fit_map(const std::string& model) {
  wait_for_map();
  wait_for_fit();
  if (!map_layer_ || !has_survey()) {
    services_.messages.show(
        "地図を合わせるには、測量（SIMA ファイル）と登記所備付地図の両方を開いてください。");
    return;
  }
  statusBar()->showMessage(
      QStringLiteral("地図を測量に合わせています（%1）…").arg(to_qstring(fit_model_label(model))));
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Each fit starts from the map as read: a fit of a fitted map would keep the first fit's
  // distortion under the second's name.
  fitting_.start([doc = doc_, layer = map_read_,
                  model] { return fit_layer_to_survey(*doc->store, doc->model, *layer, model); },
                 [] {
                   MapFitView failed;
                   failed.error = "メモリーが足りないため、地図を合わせられませんでした。";
                   return failed;
                 },
                 [this] { map_fit_finished(); });
}

void ViewerWindow::unfit_map() {
  wait_for_fit();
  if (!map_read_ || map_layer_ == map_read_) return;
  map_fit_.reset();
  map_layer_ = map_read_;
  map_->set_map_layer(map_layer_.get());
  map_->show_offsets({}, 1);
  start_comparison();
  fill_notes();
  show_overview();
  update_actions();
  update_status();
  statusBar()->showMessage(QStringLiteral("地図を元の座標に戻しました"));
}

void ViewerWindow::wait_for_fit() {
  if (!fitting_.pending()) return;
  fitting_.wait();
  map_fit_finished();
}

void ViewerWindow::map_fit_finished() {
  if (!fitting_.pending()) return;
  QApplication::restoreOverrideCursor();
  statusBar()->clearMessage();
  auto view = std::make_shared<MapFitView>(fitting_.take());
  if (!view->layer) {
    services_.messages.show(view->error);  // the map stays as it was
    return;
  }
  map_fit_ = view;
  map_layer_ = view->layer;
  map_->set_map_layer(map_layer_.get());
  map_->show_offsets(view->residuals, view->exaggeration);
  start_comparison();  // the comparison follows the fitted map
  fill_notes();
  show_map_fit();
  update_actions();
  update_status();
  statusBar()->showMessage(
      QStringLiteral("地図を合わせました（%1）：残差の矢印は %2 倍に拡大")
          .arg(to_qstring(view->facts.empty() ? std::string() : view->facts.front().second),
               QString::number(view->exaggeration, 'g', 6)));
}

void ViewerWindow::show_map_fit() {
  if (!map_fit_ || map_fit_->layer != map_layer_) return;
  QString html = QStringLiteral("<h3>地図の合わせ込み</h3><table>");
  const auto row = [&html](const QString& name, const QString& value) {
    html += QStringLiteral("<tr><td style='color:#555;padding-right:12px'>%1</td><td>%2</td></tr>")
                .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
  };
  for (const auto& [name, value] : map_fit_->facts) {
    if (!value.empty()) row(to_qstring(name), to_qstring(value));
  }
  row(QStringLiteral("最大残差"),
      QString::number(map_fit_->largest_residual, 'f', 3) + QStringLiteral(" m"));
  row(QStringLiteral("残差の矢印"),
      QStringLiteral("測量の点から合わせた地図の点へ、%1 倍に拡大して表示")
          .arg(QString::number(map_fit_->exaggeration, 'g', 6)));
  html += QStringLiteral(
      "</table><p style='color:#555'>地図は測量の座標に合わせて描いています。"
      "地図との比較も合わせた地図で行います。</p>");
  info_->setHtml(html);
  info_dock_->show();
}

}  // namespace kelvara::viewer
