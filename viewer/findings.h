#pragma once
// The geometry checks as the viewer shows them: each finding with the parcels of the drawing
// model it concerns, a place on the map and the texts of its list row; and the count of
// errors, warnings and notes for the status line. The checks themselves are the program's one
// check module, run on the viewer's data set.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/drawing_model.h"

// The checks' report is named here, not included: a build without GEOS (KELVARA_GIS=OFF) has
// no check module, and its viewer uses this header without ever calling viewer_checks.
namespace kelvara::checks {
struct CheckReport;
}

namespace kelvara::viewer {

struct ViewerFinding {
  Severity severity = Severity::kError;
  std::string severity_text;  // エラー, 警告, 注意
  std::string kind_text;      // the kind, as the batch front end's table names it
  std::string lots;           // the lot labels, "12-1、12-2"
  std::string text;           // what was found
  std::string place_text;     // "X 12.345　Y 67.890", empty without a place
  std::optional<geometry::Point> at;
  std::vector<std::int32_t> parcels;  // indices into DrawingModel::parcels
  std::vector<std::int32_t> points;   // point numbers involved
};

struct ViewerChecks {
  std::vector<ViewerFinding> findings;  // in the parcel list's order, as the checks give them
  // The boundary's sense of each parcel of the model (右回り, 左回り), empty where it has none.
  std::vector<std::string> orientation;
  int errors = 0;
  int warnings = 0;
  int notes = 0;
  std::string failure;  // why the checks could not be run; empty when they ran
};

// Runs the checks on the viewer's data set (every parcel) and turns them into the viewer's
// terms. Safe to run in the background: it only reads the data set and the model. Setting
// `cancel` (from the window's thread, when it closes or loads another file) ends the run soon
// after; its result is then incomplete and says so.
ViewerChecks check_survey(const SurveyStore& store, const DrawingModel& model,
                          const std::atomic<bool>* cancel = nullptr);

// The report of the checks in the viewer's terms (also for a report computed elsewhere).
ViewerChecks viewer_checks(const checks::CheckReport& report, const DrawingModel& model);

// Whether this build has the geometry checks and the GIS export (GEOS and GDAL). A build
// without them has neither the findings panel nor File > エクスポート.
bool checks_and_export_built();

// The status line's words: "検査: エラー 1・警告 0・注意 2", or that nothing was found.
std::string checks_summary(const ViewerChecks& checked);

}  // namespace kelvara::viewer
