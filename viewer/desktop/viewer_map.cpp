// The viewer window's registry map: opening it in the background under the survey, the layer
// list, the comparison with the survey (run in the background after every load of either) and
// the information on the map and its parcels.
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <new>

#include "platform/file_io.h"
#include "platform/qt/qt_text.h"
#include "viewer/desktop/comparison_panel.h"
#include "viewer/desktop/layer_panel.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/parcel_list_panel.h"
#include "viewer/desktop/viewer_window.h"

namespace kelvara::viewer {
namespace {

// One row of the information table: the name in grey and the value beside it, both HTML-escaped so
// that a value holding < or & shows as text and not as markup.
QString info_row(const QString& name, const QString& value) {
  return QStringLiteral("<tr><td style='color:#555;padding-right:12px'>%1</td><td>%2</td></tr>")
      .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
}

// The facts become rows in their own order; no facts give an empty string, so the caller's table
// simply gets no rows.
QString fact_rows(const Facts& facts) {
  QString html;
  for (const auto& [name, value] : facts) html += info_row(to_qstring(name), to_qstring(value));
  return html;
}

}  // namespace

void ViewerWindow::choose_map_file() {
  FileChoice choice;
  choice.title = "登記所備付地図を開く";
  choice.filter = "地図XML・zip|*.xml;*.XML;*.zip;*.ZIP|すべてのファイル|*";
  // Offered where the last map was, else beside the survey (a map is kept with its survey).
  if (map_layer_) {
    choice.preset_name = map_layer_->source;
  } else if (doc_ && !survey_file(*doc_).empty()) {
    const PathParts parts = split_path(survey_file(*doc_));
    // The trailing slash offers the survey's folder with no file name; a survey path without a
    // folder offers nothing.
    if (!parts.folder.empty()) choice.preset_name = parts.folder + "/";
  }
  if (const auto path = services_.files.choose(choice)) open_map_path(to_qstring(*path));
}

void ViewerWindow::open_map_path(const QString& path) {
  // A load or comparison still running is finished and applied first, so only one map load is
  // pending at a time and an older result cannot land after this one.
  wait_for_map();
  statusBar()->showMessage(
      QStringLiteral("地図「%1」を読み込んでいます…").arg(QFileInfo(path).fileName()));
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Both lambdas hold their own std::string copy of the path. The first reads the map in the
  // background; the second gives a failed layer with an out-of-memory message, which map_finished
  // shows like any reader error.
  map_loading_.start([path = path.toStdString()] { return open_map_layer(path); },
                     [path = path.toStdString()] {
                       MapLayer failed;
                       failed.source = path;
                       failed.error = "メモリーが足りないため、地図「" + split_path(path).name +
                                      "」を読めませんでした。";
                       return failed;
                     },
                     [this] { map_finished(); });
}

void ViewerWindow::map_finished() {
  // Nothing pending means the result was already taken, as after wait_for_map applied it, so a
  // second call does nothing.
  if (!map_loading_.pending()) return;
  // The cursor is restored before the error check, so a failed load does not leave it busy.
  QApplication::restoreOverrideCursor();
  statusBar()->clearMessage();
  auto layer = std::make_shared<MapLayer>(map_loading_.take());
  if (!layer->loaded()) {
    // The survey (and a map shown before) stays; the reader's message names the file, the
    // element and the reason.
    services_.messages.show(layer->error);
    return;
  }
  // The comparison against the earlier map is cleared before the new layer takes its place.
  comparison_.reset();
  comparison_panel_->set_comparison(nullptr, QString());
  map_layer_ = std::move(layer);
  // The map is an input as the survey is: no output of the viewer replaces it.
  file_io::protect_input(doc_ ? protected_source(*doc_) : std::string());
  file_io::protect_another_input(map_layer_->source, "地図ファイル");
  // map_read_ keeps the map as read, the base that every later fit starts from; a fit of the
  // earlier map no longer applies, and its arrows go with it.
  map_read_ = map_layer_;
  map_fit_.reset();
  map_->show_offsets({}, 1);
  map_->set_map_layer(map_layer_.get());
  layers_->set_map_shown(true);
  layers_->show();
  comparison_panel_->show();
  close_map_->setEnabled(true);
  update_actions();
  fill_notes();
  // Runs in the background; until comparison_finished, update_status shows the map as being
  // compared.
  start_comparison();
  show_overview();
  update_title();
  update_status();
}

void ViewerWindow::close_map() {
  // A pending load is applied first, so it cannot bring a map back after this close.
  wait_for_map();
  comparison_.reset();
  comparison_panel_->set_comparison(nullptr, QString());
  comparison_panel_->hide();
  map_->set_map_layer(nullptr);
  map_layer_.reset();
  // Protection falls back to the survey's file alone, or to nothing without a survey.
  file_io::protect_input(doc_ ? protected_source(*doc_) : std::string());
  map_read_.reset();
  map_fit_.reset();
  map_->show_offsets({}, 1);
  layers_->set_map_shown(false);
  close_map_->setEnabled(false);
  update_actions();
  if (!has_survey()) {
    map_->set_message(QStringLiteral("表示するデータがありません。"), true);
  }
  fill_notes();
  show_overview();
  update_title();
  update_status();
}

void ViewerWindow::wait_for_map() {
  // The map load is waited for first because map_finished starts a new comparison, which the
  // second check then waits for and applies.
  if (map_loading_.pending()) {
    map_loading_.wait();
    map_finished();
  }
  if (comparing_.pending()) {
    comparing_.wait();
    comparison_finished();
  }
}

void ViewerWindow::start_comparison() {
  comparison_.reset();
  comparing_.drop();  // the result of a survey or map no longer shown is dropped
  if (!map_layer_) return;
  if (!has_survey()) {
    comparison_panel_->set_comparison(
        nullptr, QStringLiteral("測量（SIMA ファイル）を開くと、地図と比較します。"));
    return;
  }
  comparison_panel_->set_comparison(nullptr, QStringLiteral("地図と比較しています…"));
  // The job holds its own shared_ptrs to the document and the layer, so both outlive it even if
  // the window shows another survey or map meanwhile.
  comparing_.start(
      [doc = doc_, layer = map_layer_] {
        return compare_with_layer(*doc->store, doc->model, *layer);
      },
      [] {
        MapComparison failed;
        failed.message = "メモリーが足りないため、地図と比較できませんでした。";
        return failed;
      },
      [this] { comparison_finished(); });
}

void ViewerWindow::comparison_finished() {
  // A result dropped by start_comparison, or already taken, leaves nothing pending, so nothing is
  // shown.
  if (!comparing_.pending()) return;
  comparison_ = std::make_unique<MapComparison>(comparing_.take());
  comparison_panel_->set_comparison(comparison_.get(), QString());
  comparison_panel_->show();
  comparison_panel_->raise();  // the comparison's tab in front: it is why the map was opened
  update_status();
}

void ViewerWindow::show_comparison_row(std::size_t row) {
  if (!comparison_ || row >= comparison_->rows.size() || !has_survey() || !map_layer_) return;
  const MapComparisonRow& r = comparison_->rows[row];
  const ParcelShape& survey = doc_->model.parcels[r.survey_parcel];
  map_->select_point(std::nullopt);
  map_->select_parcel(r.survey_parcel);
  map_->select_map_parcel(r.map_parcel);
  parcel_list_->show_parcel(r.survey_parcel);
  // The view covers the survey parcel (when drawable) and the map parcel together. The arrows'
  // factor comes from the largest offset against the longer side of that box, and the same factor
  // appears in the table and the status line.
  Bounds both = survey.drawable ? survey.bounds : Bounds{};
  if (r.map_parcel) both.add(map_layer_->parcels[*r.map_parcel].bounds);
  const double extent = std::max(both.width(), both.height());
  const double factor = offset_exaggeration(r.largest_offset, extent);
  map_->show_offsets(r.offsets, factor);
  map_->zoom_to_bounds(both);

  info_parcel_.reset();
  // The heading takes the error colour when r.beyond is set, with fields[0] escaped as its title.
  QString html = QStringLiteral("<h3%1>地図との比較 %2</h3><table>")
                     .arg(r.beyond ? QStringLiteral(" style='color:%1'")
                                         .arg(MapStyle::severity(Severity::kError).name())
                                   : QString(),
                          to_qstring(r.fields[0]).toHtmlEscaped());
  html += fact_rows(comparison_facts(r));
  if (!r.offsets.empty()) {
    html += info_row(QStringLiteral("較差の矢印"),
                     QStringLiteral("%1 倍に拡大して表示").arg(QString::number(factor, 'g', 6)));
  }
  html += QStringLiteral("</table>");
  if (r.map_parcel) {
    html += QStringLiteral("<h4>地図の筆</h4><table>") + map_parcel_rows(*r.map_parcel) +
            QStringLiteral("</table>");
  }
  info_->setHtml(html);
  info_dock_->show();
  if (!r.offsets.empty()) {
    statusBar()->showMessage(QStringLiteral("%1：最大較差 %2 m（矢印は %3 倍に拡大）")
                                 .arg(to_qstring(r.fields[0]), to_qstring(r.fields[4]),
                                      QString::number(factor, 'g', 6)));
  } else {
    // A row without offsets (the map lacks the parcel): its verdict, not the last row's line.
    statusBar()->showMessage(
        QStringLiteral("%1：%2").arg(to_qstring(r.fields[0]), to_qstring(r.fields[7])));
  }
}

QString ViewerWindow::map_parcel_rows(std::size_t parcel) const {
  if (!map_layer_) return {};
  return fact_rows(map_parcel_facts(*map_layer_, parcel));
}

QString ViewerWindow::map_overview_rows() const {
  if (!map_layer_) return {};
  return fact_rows(map_layer_->facts);
}

void ViewerWindow::show_map_parcel_info(std::size_t parcel) {
  if (!map_layer_ || parcel >= map_layer_->parcels.size()) return;
  // The panel now shows a map parcel, so the survey parcel it remembered and the list's selection
  // are cleared.
  info_parcel_.reset();
  parcel_list_->show_parcel(std::nullopt);
  QString html = QStringLiteral("<h3>地図の筆 %1</h3><table>")
                     .arg(to_qstring(map_layer_->parcels[parcel].lot).toHtmlEscaped());
  html += map_parcel_rows(parcel) + QStringLiteral("</table>");
  info_->setHtml(html);
  info_dock_->show();
}

void ViewerWindow::fill_notes() {
  // The list and the markers are rebuilt from nothing; only survey notes with a position give a
  // marker, and the map's warnings give none.
  notes_->clear();
  note_markers_.clear();
  if (has_survey()) {
    for (const ViewerNote& note : doc_->model.notes) {
      auto* item =
          new QListWidgetItem(severity_mark(note.severity) + to_qstring(note.text), notes_);
      item->setForeground(MapStyle::severity(note.severity));
      if (note.at) note_markers_.push_back(MapMarker{*note.at, note.severity});
    }
  }
  // After the survey's notes, so that a row's number still finds its note.
  if (map_layer_) {
    for (const std::string& text : map_layer_->warnings) {
      auto* item = new QListWidgetItem(
          severity_mark(Severity::kWarning) + QStringLiteral("地図: ") + to_qstring(text), notes_);
      item->setForeground(MapStyle::severity(Severity::kWarning));
    }
  }
  // The tab's title carries the count, and the dock hides when there is nothing to read.
  notes_dock_->setWindowTitle(QStringLiteral("注意（%1）").arg(notes_->count()));
  notes_dock_->setVisible(notes_->count() > 0);
  update_markers();
}

}  // namespace kelvara::viewer
