/*
 * Catches running out of memory during any event. The message is shown, or printed to standard
 * error without a message box, and the event is reported as unhandled.
 */
#include "platform/qt/guarded_application.h"

#include <cstdio>
#include <new>

namespace kelvara {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    if (messages_ != nullptr) {
      messages_->show(kOutOfMemoryMessage);
    } else {
      std::fprintf(stderr, "kelvara: %s\n", kOutOfMemoryMessage);
    }
    return false;
  }
}

}  // namespace kelvara
