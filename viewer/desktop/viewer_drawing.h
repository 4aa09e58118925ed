#pragma once
// ファイル > 地積測量図… and the map's context menu: the lot clicked, in the drawing dialog that
// the main window opens too.
#include <cstddef>
#include <optional>

#include "viewer/desktop/viewer_outputs.h"

class QWidget;

namespace kelvara::viewer {

// parcel indexes the shown model's parcels; without one a message asks for a lot to be clicked.
void open_lot_drawing(const ShownSurvey& shown, std::optional<std::size_t> parcel,
                      Services services, QWidget* parent);

}  // namespace kelvara::viewer
