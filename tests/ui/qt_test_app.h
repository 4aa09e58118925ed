#pragma once
// The one QApplication of a Qt test program, made on first use and kept to the end of the
// process (destroying it among the static destructors would outlive parts of Qt).
#include <QApplication>

namespace kelvara::testing {

inline QApplication& qt_app() {
  static int argc = 1;
  static char name[] = "kelvara-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace kelvara::testing
