// 地図を合わせる in the viewer window: a map in an arbitrary local system fitted onto the survey,
// drawn fitted with the residual arrows, the fit's figures in the information panel and the
// comparison run again on the fitted map.
#include <gtest/gtest.h>

#include <QStatusBar>

#include "platform/scripted.h"
#include "tests/support/test_support.h"
#include "viewer/desktop/comparison_panel.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/viewer_outputs.h"
#include "viewer/desktop/viewer_window.h"

namespace kelvara::viewer {
namespace {

#if KELVARA_WITH_MAP
const std::string kLocalMap = std::string(KELVARA_TEST_DATA) + "/registry-map-local.xml";
const std::string kFitSurvey = std::string(KELVARA_TEST_DATA) + "/registry-survey-fit.SIM";

class ViewerMapFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<ViewerWindow>(platform.services());
    window->resize(1000, 700);
    window->show();
    window->open_any(QString::fromStdString(kFitSurvey));
    window->wait_for_load();
    ASSERT_TRUE(window->document()->loaded());
    window->open_map_path(QString::fromStdString(kLocalMap));
    window->wait_for_map();
    ASSERT_NE(window->map_layer(), nullptr);
  }
  ScriptedServices platform;
  std::unique_ptr<ViewerWindow> window;
};

TEST_F(ViewerMapFitTest, TheFittedMapIsDrawnWithItsResidualsAndComparedAgain) {
  // In its own system the map shares no ground with the survey.
  ASSERT_NE(window->comparison(), nullptr);
  EXPECT_EQ(window->comparison_panel()->rows(), 0);
  const Bounds before = window->map_layer()->bounds;
  EXPECT_FALSE(before.meets(window->document()->model.bounds));

  window->fit_map("helmert");
  window->wait_for_fit();
  window->wait_for_map();
  ASSERT_TRUE(platform.messages.shown.empty()) << platform.messages.shown.front();
  const MapLayer* fitted = window->map_layer();
  ASSERT_NE(fitted, nullptr);
  EXPECT_TRUE(fitted->bounds.meets(window->document()->model.bounds));
  // The five pairs used, drawn enlarged by the factor the panel and the status line state.
  const MapOptions& shown = window->map()->options();
  EXPECT_EQ(shown.offsets.size(), 5u);
  EXPECT_GT(shown.exaggeration, 1);
  const QString factor = QString::number(shown.exaggeration, 'g', 6) + QStringLiteral(" 倍");
  for (const QString& fact : {QStringLiteral("ヘルマート変換"), QStringLiteral("除外点数"),
                              QStringLiteral("回転角"), factor}) {
    EXPECT_TRUE(window->info_text().contains(fact))
        << fact.toStdString() << window->info_text().toStdString();
  }
  EXPECT_TRUE(window->statusBar()->currentMessage().contains(factor));
  // The comparison follows the fitted map: 1-2, its corner 0.30 m off, beyond 甲二's 0.20 m;
  // 1-1, whose map parcel has a 16 m² courtyard, beyond its area tolerance.
  ASSERT_NE(window->comparison(), nullptr);
  ASSERT_EQ(window->comparison_panel()->rows(), 3);
  for (const MapComparisonRow& row : window->comparison()->rows) {
    EXPECT_EQ(row.beyond, row.fields[0] != "2") << row.fields[0];
    if (row.fields[0] == "1-1") {
      EXPECT_NE(row.note.find("内周"), std::string::npos) << row.note;
    }
  }
  // The map's header still says what it was, and the fit is among its facts.
  bool fit_fact = false;
  for (const auto& [name, value] : fitted->facts)
    fit_fact = fit_fact || name == "合わせ込み・モデル";
  EXPECT_TRUE(fit_fact);
}

// The comparison's rows as the panel lists them (地番 … 判定).
std::vector<std::array<std::string, 8>> compared(const ViewerWindow& window) {
  std::vector<std::array<std::string, 8>> rows;
  if (window.comparison() == nullptr) return rows;
  for (const MapComparisonRow& row : window.comparison()->rows) rows.push_back(row.fields);
  return rows;
}

TEST_F(ViewerMapFitTest, EachFitStartsFromTheMapAsReadAndTheMapGoesBack) {
  const MapLayer* read = window->map_layer();
  const Bounds as_read = read->bounds;
  // Rigid alone, in a window of its own.
  ViewerWindow once(platform.services());
  once.open_any(QString::fromStdString(kFitSurvey));
  once.wait_for_load();
  once.open_map_path(QString::fromStdString(kLocalMap));
  once.wait_for_map();
  once.fit_map("rigid");
  once.wait_for_fit();
  once.wait_for_map();
  ASSERT_NE(once.map_layer(), nullptr);

  for (const char* model : {"helmert", "affine", "rigid"}) {
    window->fit_map(model);
    window->wait_for_fit();
    window->wait_for_map();
  }
  ASSERT_TRUE(platform.messages.shown.empty()) << platform.messages.shown.front();
  const Bounds twice = window->map_layer()->bounds, alone = once.map_layer()->bounds;
  EXPECT_DOUBLE_EQ(twice.min_north, alone.min_north);
  EXPECT_DOUBLE_EQ(twice.max_north, alone.max_north);
  EXPECT_DOUBLE_EQ(twice.min_east, alone.min_east);
  EXPECT_DOUBLE_EQ(twice.max_east, alone.max_east);
  EXPECT_EQ(compared(*window), compared(once));
  EXPECT_TRUE(window->info_text().contains(QStringLiteral("剛体変換")));

  // Back in its own frame: the map as read, no residuals, compared as at first.
  window->unfit_map();
  window->wait_for_map();
  EXPECT_EQ(window->map_layer(), read);
  EXPECT_EQ(window->map_layer()->bounds.min_north, as_read.min_north);
  EXPECT_TRUE(window->map()->options().offsets.empty());
  ASSERT_NE(window->comparison(), nullptr);
  EXPECT_EQ(window->comparison_panel()->rows(), 0);
}

TEST_F(ViewerMapFitTest, AFitThatCannotBeMadeIsToldAndTheMapStays) {
  window->close_map();
  window->open_map_path(
      QString::fromStdString(std::string(KELVARA_TEST_DATA) + "/registry-map.xml"));
  window->wait_for_map();
  const MapLayer* before = window->map_layer();
  // Lots 1-1, 1-2 and 2 are on this map too, in place: the fit is close to the identity.
  window->fit_map("affine");
  window->wait_for_fit();
  EXPECT_TRUE(platform.messages.shown.empty());
  EXPECT_NE(window->map_layer(), before);
  // Without a survey there is nothing to fit onto.
  auto alone = std::make_unique<ViewerWindow>(platform.services());
  alone->open_map_path(QString::fromStdString(kLocalMap));
  alone->wait_for_map();
  const MapLayer* kept = alone->map_layer();
  alone->fit_map("rigid");
  alone->wait_for_fit();
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown.front().find("両方"), std::string::npos);
  EXPECT_EQ(alone->map_layer(), kept);
}

// The map shown is an input as the survey is: no output of the viewer replaces it, by any name.
TEST(ViewerMapInput, NoOutputReplacesTheMapShown) {
  testing::TempDir dir;
  const std::string map = testing::write_bytes(dir, "地図.xml", testing::read_bytes(kLocalMap));
  const std::string survey =
      testing::write_bytes(dir, "survey.SIM", testing::read_bytes(kFitSurvey));
  ScriptedServices platform;
  ViewerWindow window(platform.services());
  window.open_any(QString::fromStdString(survey));
  window.wait_for_load();
  window.open_map_path(QString::fromStdString(map));
  window.wait_for_map();
  ASSERT_NE(window.map_layer(), nullptr);
  const std::string before = testing::read_bytes(map);
  platform.files.answers.push_back(map);
  EXPECT_FALSE(save_sheet_pdf(window.shown(), SheetOptions{}, platform.services()));
  EXPECT_EQ(testing::read_bytes(map), before);
  ASSERT_FALSE(platform.messages.shown.empty());
  EXPECT_NE(platform.messages.shown.back().find("読み込んだ地図ファイルそのものです"),
            std::string::npos)
      << platform.messages.shown.back();
}
#endif

}  // namespace
}  // namespace kelvara::viewer
