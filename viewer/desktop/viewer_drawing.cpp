#include "viewer/desktop/viewer_drawing.h"

#include "drawing/desktop/drawing_dialog.h"

namespace kelvara::viewer {

void open_lot_drawing(const ShownSurvey& shown, std::optional<std::size_t> parcel,
                      Services services, QWidget* parent) {
  if (!shown.doc || !shown.doc->loaded()) return;
  if (!parcel || *parcel >= shown.doc->model.parcels.size()) {
    services.messages.show("地積測量図にする画地を、地図か画地の一覧でクリックしてください。");
    return;
  }
  // The information file goes beside the survey file (for a plot text, the file it was made
  // from), where the batch front end finds it too.
  drawing::open_drawing_dialog(*shown.doc->store, survey_file(*shown.doc),
                               {shown.doc->model.parcels[*parcel].label}, services, parent);
}

}  // namespace kelvara::viewer
