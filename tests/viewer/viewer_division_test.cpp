// ツール > 分筆… in the viewer window on the offscreen platform with scripted services: the
// dialog divides the selected lot as its boxes change, takes points clicked on the map, and
// 保存 writes the survey with the pieces and every record it does not change through the file
// layer, then opens it when asked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "drawing/info.h"
#include "platform/scripted.h"
#include "tests/support/test_support.h"
#include "tests/viewer/two_lots.h"
#include "viewer/desktop/division_dialog.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/viewer_window.h"

namespace kelvara::viewer {
namespace {

TEST(ViewerDivision, DividesLiveAndSavesTheNewSurvey) {
  ScriptedServices platform;
  testing::TempDir dir;
  ViewerWindow window(platform.services());
  window.resize(1000, 700);
  window.show();
  window.show_document(open_file(testing::write_sima(dir, "survey.SIM", kTwoLots)));
  ASSERT_TRUE(window.document() && window.document()->loaded());

  // Nothing selected: a message, no dialog.
  start_division(window, platform.services());
  EXPECT_EQ(window.findChild<DivisionDialog*>(), nullptr);
  ASSERT_EQ(platform.messages.shown.size(), 1u);

  // The survey's drawing information gives the lot's 地目: the piece must then have the 地積
  // asked, which 宅地 holds in hundredths.
  testing::write_bytes(dir, "survey.drawing.toml", "[land_category]\n\"12-2\" = \"宅地\"\n");
  window.select_parcel(1);  // 12-2, the square X and Y 0 to 10
  start_division(window, platform.services());
  auto* dialog = window.findChild<DivisionDialog*>();
  ASSERT_NE(dialog, nullptr);
  auto* category = dialog->findChild<QComboBox*>(QStringLiteral("division_category"));
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->currentText(), QStringLiteral("宅地"));
  // Two points clicked on the map fill P1 and P2 in turn.
  dialog->point_picked(QStringLiteral("e"));
  dialog->point_picked(QStringLiteral("f"));
  auto* area = dialog->findChild<QLineEdit*>(QStringLiteral("division_area"));
  ASSERT_NE(area, nullptr);
  QTest::keyClicks(area, QStringLiteral("40"));
  ASSERT_FALSE(dialog->result().error) << *dialog->result().error;
  ASSERT_EQ(dialog->result().pieces.size(), 2u);
  EXPECT_NEAR(dialog->result().pieces[0].area, 40, 1e-9);
  EXPECT_NEAR(dialog->result().pieces[1].area, 60, 1e-9);
  EXPECT_TRUE(dialog->summary().contains(QStringLiteral("60.000000")));
  EXPECT_TRUE(dialog->summary().contains(QStringLiteral("地積 40.00")));
  // An area as large as the lot, or one no 地積 of 宅地 is: the refusal in the dialog, 保存 off.
  area->setText(QStringLiteral("100"));
  EXPECT_TRUE(dialog->result().error);
  area->setText(QStringLiteral("40.004"));
  ASSERT_TRUE(dialog->result().error);
  EXPECT_NE(dialog->result().error->find("0.01 m² 単位"), std::string::npos);
  area->setText(QStringLiteral("40"));

  const std::string out = dir.file("divided.SIM");
  platform.files.answers.push_back(out);
  platform.messages.answers.push_back(true);  // open the divided survey
  dialog->save();
  const std::string text = testing::read_cp932(out);
  EXPECT_NE(text.find("D00,3,②,"), std::string::npos) << text;
  // The surveyor's file as it was around the change: its work title, the other lot's records.
  EXPECT_TRUE(text.starts_with("G00,01,東町,\r\nA01,1,a,50,50,\r\n")) << text;
  EXPECT_NE(text.find("D00,1,12-1,\r\nB01,1,\r\nB01,2,\r\n"), std::string::npos) << text;
  ASSERT_EQ(platform.files.requests.size(), 1u);
  EXPECT_NE(platform.files.requests[0].preset_name.find("survey_分筆12-2.SIM"), std::string::npos);
  // The drawing of the pieces will name the lot they came from.
  const drawing::InfoRead info = drawing::read_info(dir.file("divided.drawing.toml"));
  ASSERT_TRUE(info.info) << info.error;
  EXPECT_EQ(info.info->divided_lot, "12-2");
  window.wait_for_load();
  ASSERT_NE(window.document(), nullptr);
  EXPECT_EQ(window.document()->source, out);
  EXPECT_EQ(window.document()->model.parcels.size(), 3u);
}

}  // namespace
}  // namespace kelvara::viewer
