// The viewer window's information panel: what is shown while nothing is clicked, a parcel, a
// point, a measured line and a finding of the checks.
#include <QDockWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <algorithm>

#include "core/land_area.h"
#include "core/numeric.h"
#include "platform/qt/qt_text.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/parcel_list_panel.h"
#include "viewer/desktop/viewer_window.h"

namespace kelvara::viewer {
namespace {

// Rounds to three decimals: 12.3456 becomes "12.346".
QString metres(double v) { return QString::number(v, 'f', 3); }

QString html_escape(const QString& text) { return text.toHtmlEscaped(); }

// Metres shown around a finding's place when it is chosen: the corner or edge at issue with
// enough of its parcels around it to see which they are.
constexpr double kFindingRadius = 12;
// Findings of a parcel listed in its information, at most.
constexpr std::size_t kParcelFindingsShown = 8;

// Builds one table row. The name goes in as given, while the value is escaped. arg with both
// strings fills %1 and %2 in one pass, so a % in the name is not substituted again.
QString info_row(const QString& name, const QString& value) {
  return QStringLiteral("<tr><td style='color:#555;padding-right:12px'>%1</td><td>%2</td></tr>")
      .arg(name, html_escape(value));
}

}  // namespace

void ViewerWindow::show_overview() {
  // Clears the clicked parcel, then shows one of three texts. With no survey loaded but a map
  // open, it shows the registry map alone; with neither, a prompt; otherwise the survey's summary
  // followed by the map's header.
  info_parcel_.reset();
  // The registry map's header, below the survey's overview or alone.
  const QString map_facts = map_layer_ ? QStringLiteral("<h3>登記所備付地図</h3><table>") +
                                             map_overview_rows() + QStringLiteral("</table>")
                                       : QString();
  if ((!doc_ || !doc_->loaded()) && map_layer_) {
    info_->setHtml(map_facts + QStringLiteral("<p style='color:#555'>地図の筆をクリックすると、"
                                              "地番・精度区分・面積などを表示します。</p>"));
    return;
  }
  if (!doc_ || !doc_->loaded()) {
    info_->setHtml(
        QStringLiteral("<p style='color:#555'>SIMA ファイルを開くか（ファイル &gt; 開く、"
                       "またはウィンドウへドロップ）、Kelvara のプロットボタンから"
                       "起動してください。</p>"));
    return;
  }
  const DrawingModel& m = doc_->model;
  std::size_t boundary = 0;
  // Counts the boundary points among all points for the 点 row.
  for (const PointMark& p : m.points) boundary += p.boundary ? 1 : 0;
  QString html = QStringLiteral("<h3>%1</h3><table>").arg(html_escape(to_qstring(m.title)));
  // A plot comes through the clipboard from the survey file the main window loaded.
  const QString source = !doc_->source.empty() ? to_qstring(doc_->source)
                         : !doc_->plotted_from.empty()
                             ? QStringLiteral("プロット（%1）").arg(to_qstring(doc_->plotted_from))
                             : QStringLiteral("クリップボード");
  html += info_row(QStringLiteral("読込元"), source);
  html += info_row(QStringLiteral("画地"), QString::number(m.parcels.size()));
  html += info_row(QStringLiteral("点"),
                   QStringLiteral("%1（境界点 %2）").arg(m.points.size()).arg(boundary));
  // The coordinate ranges appear only when the bounds are not empty.
  if (!m.bounds.empty()) {
    html += info_row(
        QStringLiteral("X の範囲"),
        QStringLiteral("%1 ～ %2").arg(metres(m.bounds.min_north), metres(m.bounds.max_north)));
    html += info_row(
        QStringLiteral("Y の範囲"),
        QStringLiteral("%1 ～ %2").arg(metres(m.bounds.min_east), metres(m.bounds.max_east)));
  }
  if (!m.notes.empty()) html += info_row(QStringLiteral("注意"), QString::number(m.notes.size()));
  html += QStringLiteral(
      "</table><p style='color:#555'>画地や点をクリックすると、ここに面積・周長や"
      "座標を表示します。M キーで距離と方向角を測ります。</p>");
  info_->setHtml(html + map_facts);
}

// Without a parcel or a document, it falls back to the overview. Otherwise the parcel index is
// kept in info_parcel_ while its information is shown.
void ViewerWindow::show_parcel_info(std::optional<std::size_t> parcel) {
  if (!parcel || !doc_) {
    show_overview();
    return;
  }
  info_parcel_ = parcel;
  const ParcelShape& p = doc_->model.parcels[*parcel];
  QString ring;
  // Joins at most 200 ring indices with arrows, then adds an ellipsis: a ring of 250 shows its
  // first 200.
  for (std::size_t i = 0; i < p.ring.size() && i < 200; ++i) {
    if (i > 0) ring += QStringLiteral(" → ");
    ring += QString::number(p.ring[i]);
  }
  if (p.ring.size() > 200) ring += QStringLiteral(" …");
  QString html = QStringLiteral("<h3>画地 %1</h3><table>").arg(html_escape(to_qstring(p.label)));
  html += info_row(QStringLiteral("面積"), to_qstring(p.area_text) + QStringLiteral(" m²"));
  if (p.drawable)
    html += info_row(QStringLiteral("周長"), metres(p.perimeter) + QStringLiteral(" m"));
  html += info_row(QStringLiteral("頂点数"),
                   QStringLiteral("%1（異なる点 %2）").arg(p.ring.size()).arg(p.distinct_points));
  html += info_row(QStringLiteral("境界点"), ring);
  // Shows the orientation once the checks are done and it is not empty. While the checks are still
  // pending, a placeholder appears instead; otherwise there is no row.
  if (checks_ && !checks_->orientation[*parcel].empty()) {
    html += info_row(QStringLiteral("境界の向き"), to_qstring(checks_->orientation[*parcel]));
  } else if (checking_.pending()) {
    html += info_row(QStringLiteral("境界の向き"), QStringLiteral("検査中…"));
  }
  if (!p.drawable)
    html += info_row(QStringLiteral("表示"), QStringLiteral("描けません（注意を参照）"));
  if (checks_) {
    std::size_t listed = 0;
    const auto own = static_cast<std::int32_t>(*parcel);
    for (const ViewerFinding& f : checks_->findings) {
      if (std::find(f.parcels.begin(), f.parcels.end(), own) == f.parcels.end()) continue;
      // Counts the parcel's findings as they are listed. The first eight each get a row; a ninth
      // only adds the note that there are more, and the loop stops.
      if (listed++ == kParcelFindingsShown) {
        html += info_row(QString(), QStringLiteral("ほかにもあります（検査の一覧を参照）"));
        break;
      }
      html += info_row(severity_mark(f.severity) + to_qstring(f.severity_text),
                       to_qstring(f.kind_text + "：" + f.text));
    }
  }
  html += QStringLiteral("</table>");
  // The registry map's parcel under the clicked place.
  if (const auto on_map = map_->options().selected_map_parcel) {
    html += QStringLiteral("<h4>地図の筆</h4><table>") + map_parcel_rows(*on_map) +
            QStringLiteral("</table>");
  }
  info_->setHtml(html);
  info_dock_->show();
}

void ViewerWindow::show_point_info(std::size_t point) {
  // Clears the parcel selection in the list as well as info_parcel_, since a point rather than a
  // parcel is shown. Coordinates go through plain_number_text, unlike the fixed three decimals of
  // a measurement.
  info_parcel_.reset();
  parcel_list_->show_parcel(std::nullopt);
  const PointMark& p = doc_->model.points[point];
  QString html = QStringLiteral("<h3>点 %1</h3><table>").arg(p.number);
  html += info_row(QStringLiteral("点番号"), QString::number(p.number));
  html += info_row(QStringLiteral("点名"), to_qstring(p.name));
  html += info_row(QStringLiteral("X（北）"), to_qstring(plain_number_text(p.at.north)));
  html += info_row(QStringLiteral("Y（東）"), to_qstring(plain_number_text(p.at.east)));
  html += info_row(QStringLiteral("種類"),
                   p.boundary ? QStringLiteral("境界点") : QStringLiteral("その他の点"));
  html += QStringLiteral("</table>");
  info_->setHtml(html);
  info_dock_->show();
}

void ViewerWindow::show_measure(const geometry::Point& from, const geometry::Point& to) {
  info_parcel_.reset();
  // The description is kept in measure_text_ and put on the status bar without a timeout, so it
  // stays there until another message replaces it.
  measure_text_ = measure_description(from, to);
  QString html = QStringLiteral("<h3>測定</h3><table>");
  html += info_row(QStringLiteral("始点"),
                   QStringLiteral("X %1　Y %2").arg(metres(from.north), metres(from.east)));
  html += info_row(QStringLiteral("終点"),
                   QStringLiteral("X %1　Y %2").arg(metres(to.north), metres(to.east)));
  html += info_row(QStringLiteral("距離"),
                   to_qstring(length_text(distance(from, to))) + QStringLiteral(" m"));
  // The bearing is shown through degrees_minutes_seconds and labelled as clockwise from north. ΔX
  // is the north difference and ΔY the east difference, each taken from the start point to the end
  // point.
  html += info_row(QStringLiteral("方向角"),
                   to_qstring(degrees_minutes_seconds(bearing_degrees(from, to))) +
                       QStringLiteral("（北から右回り）"));
  html += info_row(
      QStringLiteral("ΔX / ΔY"),
      QStringLiteral("%1 / %2").arg(metres(to.north - from.north), metres(to.east - from.east)));
  html += QStringLiteral("</table>");
  info_->setHtml(html);
  info_dock_->show();
  statusBar()->showMessage(measure_text_);
}

void ViewerWindow::show_finding(std::size_t finding) {
  // Does nothing without checks, without a document, or when no finding has that index.
  if (!checks_ || finding >= checks_->findings.size() || !doc_) return;
  const ViewerFinding& f = checks_->findings[finding];
  // Copies the finding's parcel numbers into size_t indices for the map and the list.
  const std::vector<std::size_t> parcels(f.parcels.begin(), f.parcels.end());
  // Clears any selected point, any registry map parcel and the offset arrows, so only the
  // finding's parcels stay highlighted.
  map_->select_point(std::nullopt);
  map_->select_parcels(parcels);
  map_->select_map_parcel(std::nullopt);
  map_->show_offsets({}, 1);
  // The parcel list follows without zooming the map to the parcel.
  parcel_list_->show_parcel(parcels.empty() ? std::nullopt
                                            : std::optional<std::size_t>(parcels.front()));
  // Moves the view to the finding's place with 12 m around it, or else to its first parcel. With
  // neither, the view stays as it is.
  if (f.at) {
    map_->zoom_to(*f.at, kFindingRadius);
  } else if (!parcels.empty()) {
    map_->zoom_to_parcel(parcels.front());
  }

  info_parcel_.reset();
  // The heading is coloured with the severity's map style colour, and its text is escaped.
  QString html = QStringLiteral("<h3 style='color:%1'>%2</h3><table>")
                     .arg(MapStyle::severity(f.severity).name(),
                          html_escape(severity_mark(f.severity) +
                                      to_qstring(f.severity_text + " " + f.kind_text)));
  if (!f.lots.empty()) html += info_row(QStringLiteral("地番"), to_qstring(f.lots));
  html += info_row(QStringLiteral("内容"), to_qstring(f.text));
  if (f.at) html += info_row(QStringLiteral("位置"), to_qstring(f.place_text));
  if (!f.points.empty()) {
    QString points;
    // Lists at most 50 point numbers, then an ellipsis.
    for (std::size_t i = 0; i < f.points.size() && i < 50; ++i) {
      if (i > 0) points += QStringLiteral("、");
      points += QString::number(f.points[i]);
    }
    if (f.points.size() > 50) points += QStringLiteral(" …");
    html += info_row(QStringLiteral("点番号"), points);
  }
  // Adds one orientation row for each of the finding's parcels whose orientation is not empty.
  for (const std::size_t p : parcels) {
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

}  // namespace kelvara::viewer
