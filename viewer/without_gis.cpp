// The viewer built without GDAL and GEOS (KELVARA_GIS=OFF, where they are not to be had): no
// geometry checks and no GIS export; the window leaves out their panel and menu, and a call
// that comes anyway says so.
#include "viewer/findings.h"
#include "viewer/survey_export.h"

namespace kelvara::viewer {

bool checks_and_export_built() { return false; }

ViewerChecks check_survey(const SurveyStore&, const DrawingModel&, const std::atomic<bool>*) {
  ViewerChecks none;
  none.failure = "この版は図形検査（GEOS）なしで作られています。";
  return none;
}

std::string checks_summary(const ViewerChecks& checked) { return "検査: " + checked.failure; }

GisOutcome export_survey(Document&, GisRequest) {
  GisOutcome outcome;
  outcome.message = "この版は GIS 出力（GDAL）なしで作られているため、エクスポートできません。";
  return outcome;
}

}  // namespace kelvara::viewer
