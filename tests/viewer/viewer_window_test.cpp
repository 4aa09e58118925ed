// The viewer window on the offscreen platform with scripted services: the empty state, the
// clicks, the parcel list, the measure tool and the zoom about the cursor.
#include "app/viewer/viewer_window.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include "app/viewer/map_widget.h"
#include "platform/scripted.h"
#include "tests/support/test_support.h"

namespace kelvara::viewer {
namespace {

// Two square lots 10 m a side, 40 m apart, and a station.
const std::vector<std::string> kSurvey = {
    "G00,01,東町,", "A01,1,a,50,50,", "A01,2,b,50,60,", "A01,3,c,60,60,", "A01,4,d,60,50,",
    "A01,5,e,0,0,", "A01,6,f,0,10,",  "A01,7,g,10,10,", "A01,8,h,10,0,",  "A01,9,K9,30,30,",
    "D00,1,12-1,",  "B01,1,",         "B01,2,",         "B01,3,",         "B01,4,",
    "D00,2,12-2,",  "B01,5,",         "B01,6,",         "B01,7,",         "B01,8,"};

class ViewerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<ViewerWindow>(platform.services());
    window->resize(1000, 700);
    window->show();
  }
  void open_survey() {
    window->show_document(open_file(testing::write_sima(dir, "survey.SIM", kSurvey)));
    ASSERT_NE(window->document(), nullptr);
    ASSERT_TRUE(window->document()->loaded());
  }
  QPoint at(const MapPoint& p) const { return window->map()->transform().to_device(p).toPoint(); }
  std::size_t parcel(const std::string& label) const {
    const auto& parcels = window->document()->model.parcels;
    for (std::size_t i = 0; i < parcels.size(); ++i) {
      if (parcels[i].label == label) return i;
    }
    return parcels.size();
  }

  testing::TempDir dir;
  ScriptedServices platform;
  std::unique_ptr<ViewerWindow> window;
};

TEST_F(ViewerWindowTest, AnEmptyClipboardSaysSoAndOffersToOpenAFile) {
  // An image leaves no text on the clipboard; a huge text is refused before it is read.
  const std::pair<std::string, const char*> cases[] = {
      {"", "テキストがありません"},
      {"no survey here\n", "座標データ（A01）がない"},
      {std::string(kMaxInputBytes + 10, 'A'), "大きすぎる"}};
  for (const auto& [content, says] : cases) {
    platform.clipboard.content = content;
    window->open_clipboard();
    window->wait_for_load();
    ASSERT_NE(window->document(), nullptr);
    EXPECT_FALSE(window->document()->loaded());
    EXPECT_NE(window->document()->error.find(says), std::string::npos) << window->document()->error;
    QPushButton* open = nullptr;
    for (QPushButton* b : window->map()->findChildren<QPushButton*>()) {
      if (b->text().startsWith(QStringLiteral("ファイルを開く"))) open = b;
    }
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisibleTo(window.get()));
    // The button asks for a file; the chosen one is shown.
    platform.files.answers.push_back(testing::write_sima(dir, "chosen.SIM", kSurvey));
    open->click();
    window->wait_for_load();
    EXPECT_TRUE(window->document()->loaded());
    EXPECT_EQ(window->document()->model.parcels.size(), 2u);
    EXPECT_FALSE(open->isVisibleTo(window.get()));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("東町")));
  }
}

TEST_F(ViewerWindowTest, ADroppedFileIsOpened) {
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(
      QString::fromStdString(testing::write_sima(dir, "dropped.SIM", kSurvey)))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  window->wait_for_load();
  ASSERT_TRUE(window->document()->loaded()) << window->document()->error;
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("dropped.SIM")));
  delete mime;
}

TEST_F(ViewerWindowTest, ClickingShowsTheParcelOrThePoint) {
  open_survey();
  const ParcelShape& p = window->document()->model.parcels[parcel("12-1")];
  // Inside the lot, away from its corners.
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(MapPoint{53, 56}));
  const QString info = window->info_text();
  EXPECT_TRUE(info.contains(QStringLiteral("12-1"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QString::fromStdString(p.area_text))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("100.0000000 m²"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("40.000 m"))) << info.toStdString();  // perimeter
  EXPECT_TRUE(info.contains(QStringLiteral("頂点数"))) << info.toStdString();
  EXPECT_EQ(window->map()->options().selected_parcel, parcel("12-1"));

  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(MapPoint{30, 30}) + QPoint(2, 1));
  const QString point = window->info_text();
  for (const char* expected : {"9", "K9", "30", "その他の点"}) {
    EXPECT_TRUE(point.contains(QString::fromUtf8(expected))) << expected << point.toStdString();
  }
  // Outside every lot: nothing is selected.
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(MapPoint{40, 5}));
  EXPECT_FALSE(window->map()->options().selected_parcel.has_value());
}

TEST_F(ViewerWindowTest, TheListSelectsAndZoomsToAParcel) {
  open_survey();
  window->select_parcel(parcel("12-2"));
  EXPECT_EQ(window->map()->options().selected_parcel, parcel("12-2"));
  const Bounds shown = window->map()->transform().visible();
  EXPECT_TRUE(shown.contains(MapPoint{0, 0}) && shown.contains(MapPoint{10, 10}));
  EXPECT_FALSE(shown.contains(MapPoint{55, 55}));  // zoomed in: the other lot is out of view
}

TEST_F(ViewerWindowTest, MeasuresDistanceAndDirectionBetweenTwoClickedPoints) {
  open_survey();
  window->map()->set_measuring(true);
  // Clicks near points 5 (0, 0) and 2 (50, 60) snap to them.
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(MapPoint{0, 0}) + QPoint(3, -2));
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(MapPoint{50, 60}) + QPoint(-2, 3));
  const QString info = window->info_text();
  // sqrt(50² + 60²) = 78.102 m; direction atan(60 / 50) = 50°11′40″ from north.
  EXPECT_TRUE(info.contains(QStringLiteral("78.102 m"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("50°11′40″"))) << info.toStdString();
}

TEST_F(ViewerWindowTest, TheWheelZoomsAboutTheCursor) {
  open_survey();
  MapWidget* map = window->map();
  const QPointF cursor(map->width() * 0.3, map->height() * 0.7);
  const MapPoint before = map->transform().to_map(cursor);
  const double scale = map->transform().scale();
  QWheelEvent wheel(cursor, map->mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(map, &wheel);
  EXPECT_GT(map->transform().scale(), scale * 1.2);
  const MapPoint after = map->transform().to_map(cursor);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  // Home shows everything again.
  map->fit_all();
  EXPECT_DOUBLE_EQ(map->transform().scale(), scale);
}

}  // namespace
}  // namespace kelvara::viewer
