#pragma once
// Where a dialog that stays open beside the main window is put on the screen.
class QWidget;

namespace kelvara {

// Moves dialog (not yet shown) next to window: to its right, else to its left, else below it,
// whichever fits on the window's screen; on a screen too small for any of these, over the
// window's list, so that it never covers the window's buttons.
void place_beside(QWidget& dialog, const QWidget& window);

}  // namespace kelvara
