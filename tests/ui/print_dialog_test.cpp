#include "ui/print_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/test_support.h"
#include "ui/window_actions.h"

namespace kelvara {
namespace {

// A main window's worth of context without the window: a loaded file, its list, the settings
// and a recording printer.
struct Harness {
  std::unique_ptr<testing::Loaded> loaded =
      testing::load_lines({"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "D00,1,7,1,",
                           "B01,1,x,", "B01,2,x,", "B01,3,x,"});
  ScriptedServices platform;
  RecordingPrinter printer;
  MainSettings settings;
  WindowContext ctx{*loaded->store,
                    platform.services(),
                    printer,
                    nullptr,
                    [this] { return loaded->list; },
                    [this] { return settings; },
                    [](bool) {},
                    [] { return PrecisionSettings{}; }};

  Harness() {
    printer.printers = {"Office", "PDF ファイルに保存"};
    printer.current = "PDF ファイルに保存";
  }
  ~Harness() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

QDialog* dialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "prtout") return qobject_cast<QDialog*>(w);
  }
  return nullptr;
}

template <typename T>
T* control(const char* name) {
  return dialog() == nullptr ? nullptr : dialog()->findChild<T*>(QString::fromLatin1(name));
}

QStringList items() {
  QStringList out;
  auto* combo = control<QComboBox>("Combo1");
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

void unload_pending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(PrintDialog, ControlsAndTheListReadOncePerLoad) {
  Harness h;
  h.ctx.report_kind = kAreaListReport;
  open_print_dialog(h.ctx, false);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->isVisible());
  EXPECT_FALSE(dialog()->isModal());
  EXPECT_EQ(dialog()->windowTitle(), "印刷");
  EXPECT_EQ(control<QPushButton>("Command1")->text(), "プロパティー");
  EXPECT_EQ(control<QPushButton>("Command2")->text(), "ＯＫ");
  EXPECT_EQ(control<QPushButton>("Command3")->text(), "キャンセル");
  EXPECT_EQ(control<QPushButton>("Command2")->geometry(), QRect(8, 48, 113, 25));
  EXPECT_EQ(items(), (QStringList{"Office", "PDF ファイルに保存"}));
  EXPECT_EQ(control<QComboBox>("Combo1")->currentText(), "PDF ファイルに保存");

  // OK prints the area list and hides the dialog, which keeps its list.
  h.printer.printers.push_back("Plotter");
  QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  EXPECT_FALSE(h.printer.ops.empty());
  EXPECT_EQ(h.printer.ops.back(), "end");
  unload_pending();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_FALSE(dialog()->isVisible());
  open_print_dialog(h.ctx, false);
  EXPECT_EQ(items().size(), 2);

  // Cancel unloads it; the next show reads the printers again.
  QTest::mouseClick(control<QPushButton>("Command3"), Qt::LeftButton);
  unload_pending();
  EXPECT_EQ(dialog(), nullptr);
  open_print_dialog(h.ctx, false);
  EXPECT_EQ(items().size(), 3);
}

// Keyboard: Enter on the focused ＯＫ prints, Enter in the printer box does not, Escape closes.
TEST(PrintDialog, EnterOnTheFocusedOkPrints) {
  Harness h;
  h.ctx.report_kind = kAreaListReport;
  open_print_dialog(h.ctx, false);
  auto* combo = control<QComboBox>("Combo1");
  combo->setFocus();
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(h.printer.ops.empty());
  EXPECT_TRUE(h.printer.properties_shown.empty());
  EXPECT_FALSE(control<QPushButton>("Command1")->isDefault());
  auto* ok = control<QPushButton>("Command2");
  ok->setFocus();
  QTest::keyClick(ok, Qt::Key_Return);
  ASSERT_FALSE(h.printer.ops.empty());
  EXPECT_EQ(h.printer.ops.back(), "end");
  open_print_dialog(h.ctx, false);
  QTest::keyClick(dialog(), Qt::Key_Escape);
  unload_pending();
  EXPECT_EQ(dialog(), nullptr);
}

TEST(PrintDialog, PickingSelectsTypingDoesNot) {
  Harness h;
  open_print_dialog(h.ctx, false);
  auto* combo = control<QComboBox>("Combo1");
  combo->lineEdit()->clear();
  QTest::keyClicks(combo->lineEdit(), "Office");
  EXPECT_EQ(h.printer.current, "PDF ファイルに保存");
  // The properties are those of the name in the box, typed or picked.
  QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
  EXPECT_EQ(h.printer.properties_shown, std::vector<std::string>{"Office"});
  combo->setCurrentIndex(0);
  emit combo->activated(0);  // a pick from the list
  EXPECT_EQ(h.printer.current, "Office");
}

TEST(PrintDialog, ReportsReadTheWindowWhenOkIsPressed) {
  Harness h;
  h.ctx.report_kind = kAreaSheetReport;
  open_print_dialog(h.ctx, false);
  h.loaded->select_rows({0});  // selected after the dialog opened
  QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  ASSERT_GT(h.printer.ops.size(), 5u);
  EXPECT_EQ(h.printer.ops[4], "line 地  番         7         ");

  // The coordinates in range with nothing near: the message, and nothing printed.
  h.printer.ops.clear();
  h.ctx.report_kind = kRangeCoordinatesReport;
  h.settings.range_text = "0.001";
  open_print_dialog(h.ctx, false);
  QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  EXPECT_TRUE(h.printer.ops.empty());
  EXPECT_EQ(h.platform.messages.shown,
            std::vector<std::string>{"近くの座標を検索しましたが、範囲内には見つかりませんでした"});
}

TEST(PrintDialog, ModalForThePrecisionTable) {
  Harness h;
  h.ctx.report_kind = kPrecisionTableReport;
  bool was_modal = false;
  QTimer::singleShot(0, [&was_modal] {
    was_modal = dialog()->isModal();
    QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  });
  open_print_dialog(h.ctx, true);  // returns once OK has hidden the dialog
  EXPECT_TRUE(was_modal);
  unload_pending();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_FALSE(dialog()->isVisible());
}

// A name typed into the printer box is checked when OK is pressed: a printer of that name
// prints the report, any other name is refused and nothing is printed anywhere.
TEST(PrintDialog, ATypedPrinterNameIsChecked) {
  Harness h;
  h.ctx.report_kind = kAreaListReport;
  open_print_dialog(h.ctx, false);
  auto* combo = control<QComboBox>("Combo1");
  combo->lineEdit()->clear();
  QTest::keyClicks(combo->lineEdit(), "Nowhere");
  QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  EXPECT_EQ(h.platform.messages.shown,
            std::vector<std::string>{"プリンター「Nowhere」はありません。一覧から選んでください"});
  EXPECT_TRUE(h.printer.ops.empty());
  EXPECT_EQ(h.printer.current, "PDF ファイルに保存");
  EXPECT_TRUE(dialog()->isVisible());

  combo->lineEdit()->clear();
  QTest::keyClicks(combo->lineEdit(), "Office");  // typed, not picked
  QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  EXPECT_EQ(h.printer.current, "Office");
  ASSERT_FALSE(h.printer.ops.empty());
  EXPECT_EQ(h.printer.ops.back(), "end");
}

// OK checks again what the button checked before the dialog opened: the selection may have
// been cleared, or the file unloaded, while the dialog stood open.
TEST(PrintDialog, OkWithNothingToPrintGivesTheGateMessage) {
  Harness h;
  h.ctx.report_kind = kAreaSheetReport;
  open_print_dialog(h.ctx, false);
  QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  EXPECT_EQ(h.platform.messages.shown, std::vector<std::string>{"対象地番をクリックしてください"});
  EXPECT_TRUE(h.printer.ops.empty());
  EXPECT_TRUE(dialog()->isVisible());

  h.platform.messages.shown.clear();
  h.ctx.report_kind = kAreaListReport;
  h.loaded->list = ListSelection{};  // no file any more
  QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
  EXPECT_EQ(h.platform.messages.shown,
            std::vector<std::string>{"先にＳＩＭＡファイルを読み込んでください"});
  EXPECT_TRUE(h.printer.ops.empty());
}

// The dialog shows the paper and orientation the chosen printer will print on, also after the
// properties changed them.
TEST(PrintDialog, ShowsThePageOrientation) {
  Harness h;
  open_print_dialog(h.ctx, false);
  auto* page = control<QLabel>("page");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->text(), QStringLiteral("用紙：A4 縦"));
  h.printer.metrics = PageMetrics{4.0, 210.0, 202.0, 297.0, "A4"};  // as the properties set it
  QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
  EXPECT_EQ(page->text(), QStringLiteral("用紙：A4 横"));
  // The dialog grew for the line; its buttons are where they were.
  EXPECT_EQ(control<QPushButton>("Command2")->geometry(), QRect(8, 48, 113, 25));
  EXPECT_GE(dialog()->height(), page->geometry().bottom());
}

}  // namespace
}  // namespace kelvara
