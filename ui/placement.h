#pragma once
// Where a dialog that stays open beside the main window is put on the screen, and how large
// the main window opens on a small screen.
#include <QSize>

class QWidget;

namespace kelvara {

// Moves dialog (not yet shown) next to window: to its right, else to its left, else below it,
// whichever fits on the window's screen; on a screen too small for any of these, over the
// window's list, so that it never covers the window's buttons.
void place_beside(QWidget& dialog, const QWidget& window);

// The size the main window opens at: its design, within room (the screen's free area less the
// window frame). When the design is taller than room, its controls are scrolled to, and the
// window is made wider by the vertical scroll bar (scroll_bar pixels) where room allows, so
// that no horizontal scrolling is needed as well.
QSize opening_size(const QSize& design, const QSize& room, int scroll_bar);

}  // namespace kelvara
