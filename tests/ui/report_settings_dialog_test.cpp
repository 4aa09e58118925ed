#include "ui/report_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "platform/scripted.h"
#include "ui/window_actions.h"

namespace kelvara {
namespace {

template <typename W>
W* child(QWidget* dialog, const char* name) {
  W* widget = dialog->findChild<W*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// A window context whose print dialog is a recorder: each call keeps the settings that the
// print would read.
struct Harness {
  std::unique_ptr<SurveyStore> store = std::make_unique<SurveyStore>();
  ScriptedServices platform;
  RecordingPrinter printer;
  WindowContext ctx{*store, platform.services(), printer, nullptr, {}, {}, {}, {}};
  std::vector<PrecisionSettings> prints;

  ReportSettingsDialog* dialog() { return ctx.dialogs.report_settings.data(); }

  // Runs Command11's hand-over while `user` works the modal dialog from inside its event loop;
  // `user` must leave the dialog (OK, Cancel, frame) or the modal show would not return.
  void command11(const std::function<void(ReportSettingsDialog&)>& user) {
    QTimer::singleShot(0, [this, user] {
      ReportSettingsDialog* dialog = this->dialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(dialog->isModal());
      user(*dialog);
    });
    run_precision_table(ctx,
                        [this](WindowContext& c) { prints.push_back(c.precision_settings()); });
  }
};

TEST(ReportSettingsDialog, LoadedOnceKeepsItsEntriesAndACancelOpensNoPrintDialog) {
  Harness h;
  h.store->total_area = 1234.5;
  h.platform.clock.date = {2019, 5, 1};
  h.command11([](ReportSettingsDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("帳票配置"));
    EXPECT_EQ(d.size(), QSize(676, 466));
    EXPECT_EQ(d.palette().color(QPalette::Window), QColor(192, 255, 255));
    auto* year = child<QComboBox>(&d, "Combo2");
    EXPECT_EQ(year->count(), 4);
    EXPECT_EQ(year->itemText(3), QStringLiteral("令和元年"));
    EXPECT_EQ(year->currentText(), QStringLiteral("年度を選択してください"));
    EXPECT_EQ(child<QComboBox>(&d, "Combo3")->itemText(3), QStringLiteral("令和元年 5月 1日"));
    EXPECT_EQ(child<QComboBox>(&d, "Combo1")->geometry().topLeft(), QPoint(8, 40));
    EXPECT_EQ(child<QLineEdit>(&d, "Text2")->text(), QStringLiteral("1234.5"));
    EXPECT_TRUE(child<QRadioButton>(&d, "Option1")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&d, "Option3")->isChecked());
    EXPECT_TRUE(child<QPushButton>(&d, "Command1")->isDefault());  // Enter answers OK
    // Japanese throughout, as the other dialogs.
    EXPECT_EQ(child<QPushButton>(&d, "Command1")->text(), QStringLiteral("ＯＫ"));
    EXPECT_EQ(child<QPushButton>(&d, "Command2")->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(child<QLabel>(&d, "Label3")->text(), QStringLiteral("m²"));
    EXPECT_FALSE(d.settings_cancelled());

    child<QLineEdit>(&d, "Text1")->setText(QStringLiteral("東地区の一部"));
    child<QRadioButton>(&d, "Option2")->setChecked(true);
    child<QPushButton>(&d, "Command2")->click();
  });
  ASSERT_NE(h.dialog(), nullptr);
  ReportSettingsDialog* first = h.dialog();
  EXPECT_TRUE(first->settings_cancelled());
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(h.prints.empty());

  // Another file loaded meanwhile: the dialog keeps what was typed, but the outer area is the
  // new file's total and the district, the first survey's, asks again. Escape leaves it as
  // Cancel does.
  h.store->total_area = 99;
  h.store->loaded_file = "second.SIM";
  h.command11([first](ReportSettingsDialog& d) {
    EXPECT_EQ(&d, first);
    EXPECT_EQ(child<QComboBox>(&d, "Combo2")->count(), 4);
    EXPECT_EQ(child<QLineEdit>(&d, "Text1")->text(), QStringLiteral("地区を入力してください。"));
    EXPECT_EQ(child<QLineEdit>(&d, "Text2")->text(), QStringLiteral("99"));
    EXPECT_TRUE(child<QRadioButton>(&d, "Option2")->isChecked());
    child<QLineEdit>(&d, "Text2")->setText(QStringLiteral("100.25"));  // typed for this file
    child<QLineEdit>(&d, "Text1")->setText(QStringLiteral("東地区の一部"));
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_TRUE(first->settings_cancelled());
  EXPECT_TRUE(h.prints.empty());

  // OK (Enter) hands the dialog's entries to the print, which reads them while the dialog is
  // hidden; the outer area typed for the same file stays.
  h.command11([](ReportSettingsDialog& d) {
    EXPECT_EQ(child<QLineEdit>(&d, "Text2")->text(), QStringLiteral("100.25"));
    child<QComboBox>(&d, "Combo2")->setCurrentIndex(3);
    child<QComboBox>(&d, "Combo1")->setEditText(QStringLiteral("中央市"));
    child<QComboBox>(&d, "Combo3")->setCurrentIndex(3);
    child<QComboBox>(&d, "Combo4")->setCurrentIndex(0);  // an empty item empties the box
    child<QComboBox>(&d, "Combo5")->setCurrentIndex(0);
    auto* district = child<QLineEdit>(&d, "Text1");
    district->setFocus();
    QTest::keyClick(district, Qt::Key_Return);
  });
  EXPECT_FALSE(first->settings_cancelled());
  ASSERT_EQ(h.prints.size(), 1u);
  EXPECT_TRUE(h.platform.messages.shown.empty());
  const PrecisionSettings& p = h.prints[0];
  EXPECT_EQ(p.year, "令和元年");
  EXPECT_EQ(p.city, "中央市");
  EXPECT_EQ(p.district, "東地区の一部");
  EXPECT_EQ(p.outer, "100.25");
  EXPECT_EQ(p.date, "令和元年 5月 1日");
  EXPECT_EQ(p.writer, "");
  EXPECT_EQ(p.checker, "");
  EXPECT_TRUE(p.merge_roads);
  EXPECT_FALSE(p.merge_rivers);
}

// The entries a surveyor types once come back in a later session (the dialog of a new
// program run), as the last OK left them; the year and the date follow the calendar. The
// district comes back for its own survey only.
TEST(ReportSettingsDialog, TheNextSessionStartsWithTheLastEntries) {
  MemorySettings remembered;
  {
    ReportSettingsDialog first(Date{2026, 12, 13}, 10, nullptr, &remembered);
    first.follow_file("/jobs/a/east.SIM", 10);
    child<QComboBox>(&first, "Combo1")->setEditText(QStringLiteral("中央市"));
    child<QLineEdit>(&first, "Text1")->setText(QStringLiteral("東地区の一部"));
    child<QComboBox>(&first, "Combo4")->setEditText(QStringLiteral("山田測量　山田"));
    child<QComboBox>(&first, "Combo5")->setEditText(QStringLiteral("佐藤"));
    child<QComboBox>(&first, "Combo2")->setEditText(QStringLiteral("令和8年"));
    child<QComboBox>(&first, "Combo3")->setCurrentIndex(3);
    child<QRadioButton>(&first, "Option4")->setChecked(true);
    child<QPushButton>(&first, "Command1")->click();
  }
  ReportSettingsDialog next(Date{2027, 1, 5}, 20, nullptr, &remembered);
  next.follow_file("/jobs/a/east.SIM", 20);
  const PrecisionSettings p = next.settings();
  EXPECT_EQ(p.city, "中央市");
  EXPECT_EQ(p.district, "東地区の一部");
  EXPECT_EQ(p.writer, "山田測量　山田");
  EXPECT_EQ(p.checker, "佐藤");
  EXPECT_FALSE(p.merge_roads);
  EXPECT_TRUE(p.merge_rivers);
  EXPECT_EQ(p.year, "年度を選択してください");
  EXPECT_EQ(p.outer, "20");
  ReportSettingsDialog other(Date{2027, 1, 5}, 20, nullptr, &remembered);
  other.follow_file("/jobs/b/west.SIM", 20);
  EXPECT_EQ(other.settings().district, "地区を入力してください。");
  EXPECT_EQ(other.settings().city, "中央市");

  // A first start, nothing remembered: the prompts as always.
  MemorySettings none;
  ReportSettingsDialog fresh(Date{2027, 1, 5}, 20, nullptr, &none);
  EXPECT_EQ(fresh.settings().writer, "記入者を選択入力してください");
  EXPECT_TRUE(child<QRadioButton>(&fresh, "Option3")->isChecked());
}

// Fills every box that holds a prompt with something the table may print.
void fill_prompts(ReportSettingsDialog& d) {
  child<QComboBox>(&d, "Combo2")->setCurrentIndex(0);
  child<QComboBox>(&d, "Combo1")->setEditText(QStringLiteral("中央市"));
  child<QLineEdit>(&d, "Text1")->setText(QStringLiteral("東地区"));
  child<QComboBox>(&d, "Combo3")->setCurrentIndex(3);
  child<QComboBox>(&d, "Combo4")->setEditText(QStringLiteral("山田"));
  child<QComboBox>(&d, "Combo5")->setEditText(QStringLiteral("佐藤"));
}

TEST(ReportSettingsDialog, AFrameCloseCountsAsCancel) {
  Harness h;
  h.command11([](ReportSettingsDialog& d) {
    fill_prompts(d);
    child<QPushButton>(&d, "Command1")->click();
  });
  ASSERT_EQ(h.prints.size(), 1u);

  h.command11([](ReportSettingsDialog& d) { d.close(); });
  EXPECT_TRUE(h.dialog()->settings_cancelled());
  EXPECT_EQ(h.prints.size(), 1u);
}

// A box that still holds its prompt, or an outer area that is no number, is not printed: OK
// says what is missing, puts the cursor there and the dialog stays.
TEST(ReportSettingsDialog, PromptsAndAnOuterAreaThatIsNoNumberAreNotPrinted) {
  struct Case {
    const char* box;
    std::function<void(ReportSettingsDialog&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"Combo2",
       [](ReportSettingsDialog& d) {
         child<QComboBox>(&d, "Combo2")->setEditText(QStringLiteral("年度を選択してください"));
       },
       "年度を選択してください"},
      {"Text1",
       [](ReportSettingsDialog& d) {
         child<QLineEdit>(&d, "Text1")->setText(QStringLiteral("地区を入力してください。"));
       },
       "地区を入力してください。"},
      {"Combo3",
       [](ReportSettingsDialog& d) {
         child<QComboBox>(&d, "Combo3")
             ->setEditText(QStringLiteral("作成日を選択入力してください"));
       },
       "作成日を選択入力してください"},
      {"Combo4",
       [](ReportSettingsDialog& d) {
         child<QComboBox>(&d, "Combo4")
             ->setEditText(QStringLiteral("記入者を選択入力してください"));
       },
       "記入者を選択入力してください（空欄でもかまいません）"},
      {"Text2",
       [](ReportSettingsDialog& d) {
         child<QLineEdit>(&d, "Text2")->setText(QStringLiteral("abc"));
       },
       "外周面積は数字で入力してください（例 1234.56）"},
      {"Text2",
       [](ReportSettingsDialog& d) {
         child<QLineEdit>(&d, "Text2")->setText(QStringLiteral("2,477,224"));
       },
       "外周面積は数字で入力してください（例 1234.56）"},
      {"Text2", [](ReportSettingsDialog& d) { child<QLineEdit>(&d, "Text2")->clear(); },
       "外周面積は数字で入力してください（例 1234.56）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Harness h;
    h.command11([&c](ReportSettingsDialog& d) {
      fill_prompts(d);
      c.spoil(d);
      child<QPushButton>(&d, "Command1")->click();
      EXPECT_TRUE(d.isVisible());
      QWidget* box = d.findChild<QWidget*>(QString::fromLatin1(c.box));
      EXPECT_TRUE(d.focusWidget() == box || box->isAncestorOf(d.focusWidget()));
      d.close();
    });
    EXPECT_EQ(h.platform.messages.shown, std::vector<std::string>{c.message});
    EXPECT_TRUE(h.prints.empty());
  }
  // A number with blanks around it, or in full-width digits, is a number.
  for (const char* outer : {" 1234.56 ", "１２３４．５", "-3", "0"}) {
    Harness h;
    h.command11([outer](ReportSettingsDialog& d) {
      fill_prompts(d);
      child<QLineEdit>(&d, "Text2")->setText(QString::fromUtf8(outer));
      child<QPushButton>(&d, "Command1")->click();
    });
    EXPECT_EQ(h.prints.size(), 1u) << outer;
  }
}

// The desktop hand-over itself: leaving the dialog by its frame must not bring up any other
// modal window (the print dialog would be one). Whatever modal window appears is recorded and
// closed, so the test cannot hang on it.
TEST(ReportSettingsDialog, TheWindowsCommand11OpensNothingAfterACancel) {
  Harness h;
  std::vector<QString> other_modals;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    if (modal != h.dialog()) other_modals.push_back(modal->objectName());
    modal->close();
  });
  watcher.start(5);
  run_precision_table(h.ctx);
  watcher.stop();
  EXPECT_TRUE(h.dialog()->settings_cancelled());
  EXPECT_TRUE(other_modals.empty());
}

}  // namespace
}  // namespace kelvara
