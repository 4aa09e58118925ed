// The plot button's real path on a real X server (run under xvfb-run): the plot text goes on
// the X clipboard, tolvexmini is found in the program's folder and started without arguments,
// and it shows exactly the selected parcels and their neighbouring points. The viewer found
// there is the test build of it (summary_viewer.cpp), which says what it shows through the
// file named by TOLVEXMINI_SUMMARY_FILE.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <set>

#include "platform/qt/qt_services.h"
#include "sima_export/plot.h"
#include "tests/support/test_support.h"
#include "viewer/document.h"

namespace kelvara {
namespace {

// The real launcher, with the test build of the viewer in the program's folder.
class KelvaraFolderLauncher : public QtLauncher {
 public:
  std::string program_folder() const override { return KELVARA_VIEWER_DIR; }
};

TEST(ViewerLaunch, ThePlotButtonShowsTheSelectedParcelsAndTheirNeighbours) {
  auto loaded = testing::load_path(std::string(KELVARA_TEST_DATA) + "/district-600.SIM");
  loaded->select_rows({0, 7, 30});
  MainSettings settings;  // range 50 m, as the window starts
  settings.label_caption = "C:/survey/district-600.SIM";
  const std::string text = plot_text(*loaded->store, loaded->list, settings);
  const viewer::Document expected = viewer::open_text(text);
  ASSERT_TRUE(expected.loaded());

  testing::TempDir dir;
  const std::string summary_path = dir.file("summary.txt");
  qputenv("TOLVEXMINI_SUMMARY_FILE", QByteArray::fromStdString(summary_path));

  ScriptedMessages messages;
  ScriptedInput input;
  ScriptedFiles files;
  QtClipboard clipboard;
  KelvaraFolderLauncher launcher;
  FixedClock clock;
  ScriptedProgress progress;
  MemorySettings remembered;
  plot_selected_parcels(
      *loaded->store, loaded->list, settings,
      Services{messages, input, files, clipboard, launcher, clock, progress, remembered});
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();

  // This process owns the clipboard: it must keep serving it while the viewer reads.
  QFile summary(QString::fromStdString(summary_path));
  for (int waited = 0; waited < 60000 && !summary.exists(); waited += 100) QTest::qWait(100);
  ASSERT_TRUE(summary.open(QIODevice::ReadOnly)) << "the viewer did not report within 60 s";
  const std::string shown = summary.readAll().toStdString();
  const auto first_line = shown.find('\n');
  ASSERT_EQ(shown.substr(0, 4), "pid ");
  const int pid = std::stoi(shown.substr(4, first_line - 4));
  ::kill(pid, SIGTERM);

  EXPECT_EQ(shown.substr(first_line + 1), viewer::model_summary(expected.model));
  // And that is the selection: its three parcels, every boundary point of them, and points
  // near them that bound none of them.
  const viewer::DrawingModel& m = expected.model;
  ASSERT_EQ(m.parcels.size(), 3u);
  std::set<std::int32_t> boundary;
  for (const int row : {0, 7, 30}) {
    const auto k = SurveyStore::idx(loaded->store->parcel_order[SurveyStore::idx(row + 1)]);
    EXPECT_NE(shown.find("parcel " + std::string(trim_blanks(loaded->store->parcel_label[k]))),
              std::string::npos);
    for (std::int32_t v = loaded->store->parcel_first[k]; v <= loaded->store->parcel_last[k]; ++v) {
      boundary.insert(loaded->store->vertex_pt[SurveyStore::idx(v)]);
    }
  }
  for (const std::int32_t p : boundary) EXPECT_TRUE(m.point_index(p).has_value()) << p;
  EXPECT_GT(m.points.size(), boundary.size());
  // The title is the survey file's own; a file not on this machine gives its name.
  EXPECT_EQ(m.title, "district-600.SIM");
}

}  // namespace
}  // namespace kelvara
