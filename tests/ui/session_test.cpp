#include "ui/session.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <string>

namespace kelvara {
namespace {

TEST(Session, ExportOptionsCarryOverAndAFirstStartKeepsTheStartValues) {
  MemorySettings settings;
  SimaExportOptions first;
  restore_export_options(first, settings);  // nothing stored: as on every start so far
  EXPECT_EQ(first.renumber, false);
  EXPECT_EQ(first.point_start, 0);
  EXPECT_EQ(first.parcel_start, 0);
  save_export_options(first, settings);
  EXPECT_EQ(settings.values.count("export/point_start"), 0u);

  first.renumber = true;
  first.point_start = 106;  // an export advanced them
  first.parcel_start = 12;
  save_export_options(first, settings);
  SimaExportOptions next;
  restore_export_options(next, settings);
  EXPECT_EQ(next.renumber, true);
  EXPECT_EQ(next.point_start, 106);
  EXPECT_EQ(next.parcel_start, 12);

  // What is not a stored number is passed over.
  for (const char* bad : {"", "x", "-3", "0", "12a", "99999999999"}) {
    settings.values = {
        {"export/renumber", bad}, {"export/point_start", bad}, {"export/parcel_start", bad}};
    SimaExportOptions fresh;
    restore_export_options(fresh, settings);
    EXPECT_EQ(fresh.renumber, false) << bad;
    EXPECT_EQ(fresh.point_start, 0) << bad;
    EXPECT_EQ(fresh.parcel_start, 0) << bad;
  }
}

TEST(Session, TheWindowComesBackWhereItWas) {
  MemorySettings settings;
  QWidget window;
  window.setGeometry(40, 60, 300, 200);
  restore_window_place(window, settings);  // nothing stored: unchanged
  EXPECT_EQ(window.geometry(), QRect(40, 60, 300, 200));
  save_window_place(window, settings);
  QWidget next;
  restore_window_place(next, settings);
  EXPECT_EQ(next.size(), QSize(300, 200));
}

// Once shown, the window's frame is put back where it was saved, whatever the restore made of
// it before the frame was known.
TEST(Session, TheFrameSettlesWhereItWasSaved) {
  MemorySettings settings;
  QWidget window;
  window.setGeometry(140, 120, 300, 200);
  save_window_place(window, settings);
  EXPECT_EQ(settings.values["window/frame"], "140,120");
  QWidget next;
  restore_window_place(next, settings);
  next.move(140, 143);  // as a frame not known at the restore leaves it
  next.show();
  settle_window_place(next, settings);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return next.frameGeometry().topLeft() == QPoint(140, 120); }, 3000))
      << next.frameGeometry().x() << "," << next.frameGeometry().y();
}

// A stored place that cannot be used: a cut one (a damaged settings file) is passed over; one
// larger than the screen or off it comes back onto the screen's free area.
TEST(Session, AStoredPlaceThatCannotBeUsedIsNotUsedAsItStands) {
  MemorySettings settings;
  QWidget window;
  window.setGeometry(40, 60, 300, 200);
  const QByteArray whole = window.saveGeometry();
  settings.values["window/geometry"] = whole.left(whole.size() - 12).toBase64().toStdString();
  QWidget cut;
  cut.setGeometry(10, 20, 640, 480);
  restore_window_place(cut, settings);
  EXPECT_EQ(cut.geometry(), QRect(10, 20, 640, 480));

  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget huge;
  huge.setGeometry(area.left() - 3000, area.top() - 2000, area.width() + 4000,
                   area.height() + 3000);
  save_window_place(huge, settings);
  QWidget next;
  restore_window_place(next, settings);
  EXPECT_TRUE(area.contains(next.geometry())) << next.geometry().x() << "," << next.geometry().y()
                                              << " " << next.width() << "x" << next.height();
}

}  // namespace
}  // namespace kelvara
