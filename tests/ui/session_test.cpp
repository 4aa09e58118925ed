#include "ui/session.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <string>

namespace kelvara {
namespace {

TEST(Session, ExportOptionsCarryOverAndAFirstStartKeepsTheStartValues) {
  MemorySettings settings;
  SurveyStore first;
  restore_export_options(first, settings);  // nothing stored: as on every start so far
  EXPECT_EQ(first.sima_compress, 0);
  EXPECT_EQ(first.sima_pt_start, 0);
  EXPECT_EQ(first.sima_parcel_start, 0);
  save_export_options(first, settings);
  EXPECT_EQ(settings.values.count("export/point_start"), 0u);

  first.sima_compress = 1;
  first.sima_pt_start = 106;  // an export advanced them
  first.sima_parcel_start = 12;
  save_export_options(first, settings);
  SurveyStore next;
  restore_export_options(next, settings);
  EXPECT_EQ(next.sima_compress, 1);
  EXPECT_EQ(next.sima_pt_start, 106);
  EXPECT_EQ(next.sima_parcel_start, 12);

  // What is not a stored number is passed over.
  for (const char* bad : {"", "x", "-3", "0", "12a", "99999999999"}) {
    settings.values = {
        {"export/renumber", bad}, {"export/point_start", bad}, {"export/parcel_start", bad}};
    SurveyStore fresh;
    restore_export_options(fresh, settings);
    EXPECT_EQ(fresh.sima_compress, 0) << bad;
    EXPECT_EQ(fresh.sima_pt_start, 0) << bad;
    EXPECT_EQ(fresh.sima_parcel_start, 0) << bad;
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

}  // namespace
}  // namespace kelvara
