// The one way a Qt test program gets its application object: made here for the whole run, on
// the offscreen platform (also when the test list is read at build time, where no display is
// set), with the program's font substitutions, and gone before the leak check at exit.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_services.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kelvara::install_font_substitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
