#pragma once
// The window of tolvexmini, the plot viewer: the map in the middle, the parcel list on the
// left, what was clicked or measured on the right, the notes (what the load said, what could
// not be drawn) and the findings of the geometry checks below. Opening reads in the background
// and the checks then run in the background too, so a large survey or a strange clipboard
// never freezes the window. File > エクスポート writes what the viewer shows for GIS or CAD.
#include <QFutureWatcher>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "gis_export/gis_export.h"
#include "platform/services.h"
#include "viewer/document.h"
#include "viewer/findings.h"
#include "viewer/qt/map_painter.h"
#include "viewer/spatial_index.h"

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSortFilterProxyModel;
class QTableView;
class QTextBrowser;

namespace kelvara::viewer {

class FindingsPanel;
class MapWidget;
class ParcelTableModel;

class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The window reaches the desktop through services: message boxes, the file choice, the
  // clipboard and the clock (for the date on a printed sheet).
  explicit ViewerWindow(Services services, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Reads the clipboard's text / a file in the background; the window shows the result.
  void open_clipboard();
  void open_path(const QString& path);
  // Shows an opened document at once (the headless tests and the background load end here).
  void show_document(Document doc);

  // Blocks until a background load has ended (for tests and scripts).
  void wait_for_load();
  // Blocks until the checks of the shown survey have ended (for tests and scripts).
  void wait_for_checks();

  const Document* document() const { return doc_.get(); }
  // The findings of the shown survey; nothing while the checks run or nothing is shown.
  const ViewerChecks* checks() const { return checks_.get(); }
  MapWidget* map() const { return map_; }
  FindingsPanel* findings_panel() const { return findings_; }
  QString info_text() const;
  QString status_text() const;

  QMenu* export_menu() const { return export_menu_; }  // File > エクスポート

  // Selects the parcel (index into the model's parcels) in the list and on the map, and
  // zooms to it.
  void select_parcel(std::size_t parcel);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_actions();
  void build_docks();
  void start_load(std::function<Document()> load, const QString& what);
  void load_finished();
  void choose_file();
  void print_sheet();
  // File > エクスポート > format: the format, zone and datum, the file, then the export.
  void export_survey_file(GisFormat offered);
  void start_checks();
  void checks_finished();
  // Shows the finding on the map (zoomed to its place, its parcels highlighted) and in the
  // information panel.
  void show_finding(std::size_t finding);
  void update_markers();  // the notes' and the findings' places
  void update_title();
  void show_overview();  // what is shown, while nothing is clicked
  void show_parcel_info(std::optional<std::size_t> parcel);
  void show_point_info(std::size_t point);
  void show_measure(const MapPoint& from, const MapPoint& to);
  void list_row_selected();
  void note_activated(int row);
  void update_map_options();
  void update_status();
  // Writes the model's summary to the file named by TOLVEXMINI_SUMMARY_FILE, if set.
  void write_summary_if_asked() const;

  Services services_;
  // Shared with the checks running in the background, which keep the survey they read alive
  // when another one is opened meanwhile.
  std::shared_ptr<Document> doc_;
  std::unique_ptr<SpatialIndex> index_;
  QFutureWatcher<Document>* loading_ = nullptr;
  QFutureWatcher<ViewerChecks>* checking_ = nullptr;
  std::unique_ptr<ViewerChecks> checks_;
  std::vector<MapMarker> note_markers_;
  std::optional<std::size_t> info_parcel_;  // the parcel the information panel shows
  GisRequest export_choice_;  // the format, zone and datum chosen last in this session

  MapWidget* map_ = nullptr;
  ParcelTableModel* parcel_model_ = nullptr;
  QSortFilterProxyModel* parcel_filter_ = nullptr;
  QTableView* parcel_view_ = nullptr;
  QLineEdit* parcel_search_ = nullptr;
  QTextBrowser* info_ = nullptr;
  QListWidget* notes_ = nullptr;
  QDockWidget* list_dock_ = nullptr;
  QDockWidget* info_dock_ = nullptr;
  QDockWidget* notes_dock_ = nullptr;
  FindingsPanel* findings_ = nullptr;
  QLabel* checks_label_ = nullptr;
  QLabel* cursor_label_ = nullptr;
  QLabel* scale_label_ = nullptr;
  QLabel* count_label_ = nullptr;
  QMenu* export_menu_ = nullptr;
  QMenu* view_menu_ = nullptr;

  QAction* lot_labels_ = nullptr;
  QAction* point_names_ = nullptr;
  QAction* point_numbers_ = nullptr;
  QAction* other_points_ = nullptr;
  QAction* measure_ = nullptr;
  QList<QAction*> needs_survey_;  // enabled only while a survey is shown
  QString measure_text_;
  bool syncing_list_ = false;  // the list is being set to what the map selected
};

}  // namespace kelvara::viewer
