#include "ui/placement.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QWidget>

namespace kelvara {

void place_beside(QWidget& dialog, const QWidget& window) {
  constexpr int kGap = 8;
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  // The dialog's frame is not known before it is shown; the window's own frame tells how much
  // the window system adds.
  const QSize size =
      dialog.sizeHint().expandedTo(dialog.minimumSize()) + (frame.size() - window.size());
  const QPoint candidates[] = {
      {frame.right() + 1 + kGap, frame.top()},
      {frame.left() - kGap - size.width(), frame.top()},
      {frame.left(), frame.bottom() + 1 + kGap},
  };
  for (const QPoint& at : candidates) {
    if (available.contains(QRect(at, size))) {
      dialog.move(at);
      return;
    }
  }
  // No room beside the window: over its list, at the list's top-left corner.
  QPoint at = frame.topLeft() + QPoint(kGap, kGap);
  if (const auto* list = window.findChild<const QAbstractItemView*>())
    at = list->mapToGlobal(QPoint(0, 0));
  dialog.move(at);
}

QSize opening_size(const QSize& design, const QSize& room, int scroll_bar) {
  QSize wanted = design;
  if (design.height() > room.height()) wanted.rwidth() += scroll_bar;
  return wanted.boundedTo(room);
}

}  // namespace kelvara
