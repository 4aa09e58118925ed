#pragma once
// What the Qt services share about the dialogs they show.
#include <QApplication>
#include <QCursor>

class QWidget;

namespace kelvara {

// The window over which a service shows its modal dialogs (none: centred on the screen).
class DialogParent {
 public:
  void set_parent(QWidget* parent) { parent_ = parent; }

 protected:
  QWidget* parent_ = nullptr;
};

// The ordinary pointer while a dialog waits for the user, also inside a command that shows
// the busy pointer (a message during a load, the file dialog of a print).
class NormalPointer {
 public:
  NormalPointer() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~NormalPointer() { QApplication::restoreOverrideCursor(); }
  NormalPointer(const NormalPointer&) = delete;
  NormalPointer& operator=(const NormalPointer&) = delete;
};

}  // namespace kelvara
