// 出力 > 地積測量図… of the main window: the selected lots reach the drawing dialog, beside the
// loaded survey; without a selection the window says what to do first.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include "core/messages.h"
#include "drawing/desktop/drawing_dialog.h"
#include "platform/scripted.h"
#include "tests/support/test_support.h"
#include "ui/main_window.h"

namespace kelvara {
namespace {

// Lots 12-3 and 15, then the total row.
// clang-format off
const std::vector<std::string> kLots = {
    "A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,0,10,",
    "D00,1,12-3,1,", "B01,1,K1,", "B01,2,K2,", "B01,3,K3,", "B01,4,K4,",
    "D00,2,15,1,",   "B01,2,K2,", "B01,3,K3,", "B01,1,K1,"};
// clang-format on

TEST(LotDrawingAction, TheSelectedLotsGoToTheDialog) {
  testing::TempDir dir;
  SurveyStore store;
  ScriptedServices platform;
  RecordingPrinter printer;
  MainWindow window(store, platform.services(), printer);
  window.show();
  auto* action = window.findChild<QAction*>(QStringLiteral("lot_drawing"));
  ASSERT_NE(action, nullptr);

  action->trigger();  // nothing loaded
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_EQ(platform.messages.shown.back(), msg::kLoadSimaFirstWide);

  window.load_path(testing::write_sima(dir, "a.SIM", kLots));
  action->trigger();  // nothing selected
  ASSERT_EQ(platform.messages.shown.size(), 2u);
  EXPECT_EQ(platform.messages.shown.back(), msg::kSelectParcel);

  auto* list = window.findChild<QListView*>(QStringLiteral("List1"));
  list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
  // The dialog is modal: looked at once it is up, then closed as a user would.
  std::vector<QString> lots;
  QString info_path;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<drawing::DrawingDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    for (const auto* box : dialog->findChildren<QComboBox*>()) {
      if (box->objectName().startsWith(QStringLiteral("land_category:")))
        lots.push_back(box->objectName().mid(14));
    }
    info_path = QString::fromStdString(dialog->info_file().path);
    dialog->reject();
  });
  action->trigger();
  EXPECT_EQ(lots, std::vector<QString>{QStringLiteral("15")});
  EXPECT_EQ(info_path.toStdString(), dir.file("a.drawing.toml"));
  EXPECT_EQ(platform.messages.shown.size(), 2u);
}

}  // namespace
}  // namespace kelvara
