#pragma once
// The window of tolvexmini, the plot viewer: the map in the middle, the parcel list on the
// left, what was clicked or measured on the right, the notes (what the load said, what could
// not be drawn) and the findings of the geometry checks below. Opening reads in the background
// and the checks then run in the background too, so a large survey or a strange clipboard
// never freezes the window. File > エクスポート writes what the viewer shows for GIS or CAD.
//
// The window's code is split by what its parts do: viewer_window.cpp builds it, opens and shows
// a survey and runs the checks; viewer_actions.cpp holds the menus, the tool bar and the
// handlers of the outputs (which call viewer_outputs.h); viewer_info.cpp the information panel;
// viewer_map.cpp the registry map under the survey, the layer list and the comparison.
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "gis_export/gis_export.h"
#include "platform/services.h"
#include "viewer/desktop/background_job.h"
#include "viewer/desktop/viewer_outputs.h"
#include "viewer/document.h"
#include "viewer/findings.h"
#include "viewer/map_fit_layer.h"
#include "viewer/map_layer.h"
#include "viewer/qt/map_painter.h"
#include "viewer/spatial_index.h"

class QAction;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QTextBrowser;

namespace kelvara::viewer {

class ComparisonPanel;
class FindingsPanel;
class LayerPanel;
class MapWidget;
class ParcelListPanel;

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
  // Reads a registry map (地図XML or a zip of them) in the background and shows it under the
  // survey; a map that cannot be read is told in a message box and the survey stays.
  void open_map_path(const QString& path);
  // A file as what it is: a registry map (.xml, .zip) under the survey, anything else as the
  // survey (the command line, a drop, File > 開く).
  void open_any(const QString& path);
  void close_map();
  // Shows an opened document at once (the headless tests and the background load end here).
  void show_document(Document doc);

  // Blocks until a background load has ended (for tests and scripts).
  void wait_for_load();
  // Blocks until the checks of the shown survey have ended (for tests and scripts).
  void wait_for_checks();
  // Blocks until the map's reading and its comparison with the survey have ended.
  void wait_for_map();
  // 地図を合わせる (viewer_map_fit.cpp): fits the map as read onto the survey (rigid, helmert
  // or affine) in the background, then draws it fitted with the residuals and compares again.
  // A second fit starts again from the map as read, never from the map a fit has moved.
  void fit_map(const std::string& model);
  void wait_for_fit();
  // 地図を元の座標に戻す: the map as read again, in its own frame, compared again.
  void unfit_map();

  const Document* document() const { return doc_.get(); }
  // What the window shows, for an output that runs beside it.
  ShownSurvey shown() const { return ShownSurvey{doc_, index_}; }
  // The findings of the shown survey; nothing while the checks run or nothing is shown.
  const ViewerChecks* checks() const { return checks_.get(); }
  MapWidget* map() const { return map_; }
  FindingsPanel* findings_panel() const { return findings_; }
  const MapLayer* map_layer() const { return map_layer_.get(); }
  // The survey compared with the map; nothing while it runs or without both.
  const MapComparison* comparison() const { return comparison_.get(); }
  LayerPanel* layer_panel() const { return layers_; }
  ComparisonPanel* comparison_panel() const { return comparison_panel_; }
  ParcelListPanel* parcel_list() const { return parcel_list_; }
  QString info_text() const;
  QString status_text() const;

  QMenu* export_menu() const { return export_menu_; }  // File > エクスポート

  // File > 印刷・PDF with the dialog's choices made: the sheet of what the map shows.
  enum class SheetChoice { kPreview, kPrint, kPdf };
  void output_sheet(SheetOptions options, SheetChoice choice);
  // The sheet as chosen in its dialog, with what the map shows now: its layers and the
  // registry map.
  SheetOptions sheet_options(SheetOptions chosen) const;

  // The size and place the window opens with: its usual size, or less on a small screen, so
  // that its frame, status line and panels lie within the screen's free area.
  void fit_to_screen();

  // Selects the parcel (index into the model's parcels) in the list and on the map, and
  // zooms to it.
  void select_parcel(std::size_t parcel);

 signals:
  // A survey (or the message why none can be shown) has been put on screen.
  void document_shown();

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
  void choose_map_file();
  void map_finished();
  void start_comparison();
  void comparison_finished();
  // Shows the comparison's row on the map (both outlines, the offsets) and in the information.
  void show_comparison_row(std::size_t row);
  void show_map_parcel_info(std::size_t parcel);  // a map parcel clicked beside no survey parcel
  QString map_parcel_rows(std::size_t parcel) const;  // its facts as rows of the info table
  QString map_overview_rows() const;  // the map's header facts as rows of the info table
  void fill_notes();                  // the load's notes, then what the map's reader left out
  void print_sheet();                 // File > 印刷・PDF: the dialog, then output_sheet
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
  void show_measure(const geometry::Point& from, const geometry::Point& to);
  void parcel_chosen(std::size_t parcel);  // in the parcel list
  void note_activated(int row);
  void update_map_options();
  void update_status();
  void stop_checks();
  // Whether a survey is shown that can be written out or printed.
  bool has_survey() const { return doc_ && doc_->loaded() && !doc_->model.empty(); }

  Services services_;
  // Shared with the checks and the outputs running in the background, which keep the survey
  // they read alive when another one is opened meanwhile.
  std::shared_ptr<Document> doc_;
  std::shared_ptr<SpatialIndex> index_;
  BackgroundJob<Document> loading_{this};
  BackgroundJob<ViewerChecks> checking_{this};
  // Told to the running checks: true once their result is no longer wanted.
  std::shared_ptr<std::atomic<bool>> checks_stop_;
  int outputs_running_ = 0;  // a shown survey is being written out: a new one waits
  std::unique_ptr<ViewerChecks> checks_;
  std::vector<MapMarker> note_markers_;
  std::shared_ptr<const MapLayer> map_layer_;
  std::shared_ptr<const MapLayer> map_read_;  // the map as read, before any fit moved it
  BackgroundJob<MapLayer> map_loading_{this};
  BackgroundJob<MapComparison> comparing_{this};
  std::unique_ptr<MapComparison> comparison_;
  std::optional<std::size_t> info_parcel_;  // the parcel the information panel shows
  GisRequest export_choice_;  // the format, zone and datum chosen last in this session

  MapWidget* map_ = nullptr;
  ParcelListPanel* parcel_list_ = nullptr;
  QTextBrowser* info_ = nullptr;
  QListWidget* notes_ = nullptr;
  QDockWidget* list_dock_ = nullptr;
  QDockWidget* info_dock_ = nullptr;
  QDockWidget* notes_dock_ = nullptr;
  FindingsPanel* findings_ = nullptr;
  LayerPanel* layers_ = nullptr;
  ComparisonPanel* comparison_panel_ = nullptr;
  QLabel* map_label_ = nullptr;
  QAction* close_map_ = nullptr;
  QAction* unfit_map_ = nullptr;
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
  QList<QAction*> needs_view_;    // enabled while a survey or a map is shown
  void update_actions();
  QString measure_text_;
  // The map fitted onto the survey (viewer_map_fit.cpp).
  void map_fit_finished();
  void show_map_fit();
  BackgroundJob<MapFitView> fitting_{this};
  std::shared_ptr<const MapFitView> map_fit_;
};

}  // namespace kelvara::viewer
