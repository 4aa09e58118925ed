#include "viewer/survey_export.h"

#include "core/main_settings.h"
#include "core/parcel_list.h"

namespace kelvara::viewer {

GisOutcome export_survey(const Document& doc, GisRequest request) {
  GisOutcome outcome;
  if (!doc.loaded()) {
    outcome.message = "書き出す測量データがありません。";
    return outcome;
  }
  if (doc.store->parcel_count == 0) {
    outcome.message = "画地がないため書き出せません（画地とその点を書き出します）。";
    return outcome;
  }
  // Every parcel row of the list (the last row is the total).
  ListSelection list = ListSelection::for_rows(doc.store->parcel_count + 1);
  list.select_all_parcels();
  MainSettings settings;
  settings.range_text = "0";  // no search around the parcels: every point is written anyway
  request.every_point = true;
  // The export only reads the survey, so the checks may read it meanwhile.
  return export_gis(*doc.store, list, settings, request);
}

}  // namespace kelvara::viewer
