#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "core/messages.h"
#include "kelvara_version.h"
#include "platform/qt/qt_locale.h"
#include "platform/qt/qt_progress.h"
#include "platform/qt/qt_services.h"
#include "reports/area_list_file.h"
#include "tests/support/test_support.h"
#include "ui/placement.h"

namespace kelvara {
namespace {

using Shown = std::vector<std::string>;

// Two lots named 12-3 (rows 0 and 1 in name order), lot 15 (row 2), then the total row.
// clang-format off
const std::vector<std::string> kLots = {
    "A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,0,10,",
    "D00,1,12-3,1,", "B01,1,K1,", "B01,2,K2,", "B01,3,K3,", "B01,4,K4,",
    "D00,2,15,1,",   "B01,1,K1,", "B01,2,K2,", "B01,3,K3,",
    "D00,3,12-3,1,", "B01,1,K1,", "B01,3,K3,", "B01,4,K4,"};
// clang-format on

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<MainWindow>(*store, platform.services(), printer);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  template <class T>
  T* child(const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) ADD_FAILURE() << "no control " << name;
    return w;
  }
  QListView* list() { return child<QListView>("List1"); }
  int row_count() { return list()->model()->rowCount(); }
  QString row_text(int r) { return list()->model()->index(r, 0).data().toString(); }
  QLineEdit* name_box() { return child<QLineEdit>("Text2"); }
  void click(const char* name) { child<QPushButton>(name)->click(); }

  void load(const std::vector<std::string>& lines = kLots) {
    platform.files.answers.push_back(testing::write_sima(dir, "a.SIM", lines));
    click("Command8");
  }
  void select(std::initializer_list<int> rows) {
    for (int r : rows) {
      list()->selectionModel()->select(list()->model()->index(r, 0), QItemSelectionModel::Select);
    }
  }
  std::vector<int> selected_rows() {
    std::vector<int> rows;
    for (int r = 0; r < row_count(); ++r)
      if (list()->selectionModel()->isSelected(list()->model()->index(r, 0))) rows.push_back(r);
    return rows;
  }
  // The messages that pressing the button shows. A modal dialog that the button opens (the
  // report settings) is closed by its frame, as a user would, and its name kept in `dismissed`.
  Shown press(const char* name) {
    platform.messages.shown.clear();
    dismissed.clear();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        dismissed.push_back(modal->objectName().toStdString());
        modal->close();
      }
    });
    closer.start(10);
    click(name);
    return platform.messages.shown;
  }
  bool window_shown(const char* object_name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String(object_name) && w->isVisible()) return true;
    }
    return false;
  }

  testing::TempDir dir;
  std::unique_ptr<SurveyStore> store = std::make_unique<SurveyStore>();
  ScriptedServices platform;
  RecordingPrinter printer;
  std::unique_ptr<MainWindow> window;
  std::vector<std::string> dismissed;
};

TEST_F(MainWindowTest, ControlsWithTheirCaptionsAndPlaces) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvara v" KELVARA_VERSION));
  EXPECT_EQ(window->objectName(), QStringLiteral("xy12"));
  EXPECT_EQ(child<QWidget>("client")->size(), QSize(476, 551));  // 7140 x 8265 twips

  struct Control {
    const char* name;
    const char* caption;
    int left, top, width, height;
  };
  const Control controls[] = {
      {"Command8", "ファイルロード", 120, 120, 1335, 375},
      {"Label1", "", 1560, 120, 5535, 375},
      {"Label3", "　座標抽出範囲", 120, 600, 1695, 255},
      {"Text1", "50", 1680, 600, 495, 270},
      {"Label2", "m （０は画地の点だけ）", 2280, 620, 2415, 255},
      {"Check1", "", 4920, 600, 255, 255},
      {"Check2", "", 4920, 960, 255, 255},
      {"Check3", "", 240, 960, 255, 255},
      {"Label7", "名称順並替", -1, 0, 0, 0},
      {"Label8", "登録番号順", -1, 0, 0, 0},
      {"Label9", "画地に使われている座標は抽出しない", -1, 0, 0, 0},
      {"List1", "", 120, 1320, 4335, 6720},
      {"Image1", "", 4560, 1320, 2535, 4935},
      {"Label4", "選択した地番が対象", 4680, 1440, 2775, 375},
      {"Command5", "面積計算書 印刷", 4680, 1800, 2295, 375},
      {"Command7", "範囲内座標 印刷", 4680, 2400, 2292, 372},
      {"Command6", "ＳＩＭＡテキスト作成", 4680, 3000, 1215, 615},
      {"Command13", "条件", 6240, 3000, 735, 615},
      {"Command12", "プロット", 4680, 3840, 2295, 375},
      {"Command10", "クリップボードにコピー", 4680, 4440, 2295, 375},
      {"Label6", "直接入力", 4800, 4920, 1095, 255},
      {"Text2", "", 4680, 5160, 1575, 360},
      {"Command3", "選択", 6360, 4920, 615, 615},
      {"Command1", "全選択", 4680, 5640, 1095, 495},
      {"Command2", "全解除", 5880, 5640, 1095, 495},
      {"Command4", "面積一覧印刷", 4560, 6360, 2415, 375},
      {"Command9", "面積一覧ファイル作成", 4560, 6840, 2415, 375},
      {"Command11", "精度管理表出力", 4560, 7320, 2415, 375},
      {"Command14", "精度管理テキスト作成", 4560, 7800, 2415, 375},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* w = child<QWidget>(c.name);
    ASSERT_NE(w, nullptr);
    if (c.left >= 0) {
      EXPECT_EQ(w->geometry(), QRect(MainWindow::px(c.left), MainWindow::px(c.top),
                                     MainWindow::px(c.width), MainWindow::px(c.height)));
    }
    QString caption;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) caption = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) caption = e->text();
    EXPECT_EQ(caption.toStdString(), c.caption);
    EXPECT_EQ(w->isVisible(), std::string(c.name) != "Command14");
  }
  EXPECT_EQ(child<QLineEdit>("Text1")->maxLength(), 4);
  EXPECT_TRUE(child<QLineEdit>("Text1")->alignment() & Qt::AlignRight);
  EXPECT_EQ(name_box()->maxLength(), 20);
  EXPECT_EQ(list()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(child<QCheckBox>("Check1")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("Check2")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("Check3")->isChecked());
}

TEST_F(MainWindowTest, ListFontPutsAFullWidthCharacterOnTwoColumns) {
  const QFont font = list()->font();
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAGothic"));
  const QFontMetricsF metrics(font);
  const qreal half = metrics.horizontalAdvance(QStringLiteral("1"));
  for (const QString& wide : {QStringLiteral("１"), QStringLiteral("合"), QStringLiteral("　"),
                              QStringLiteral("－"), QStringLiteral("ア")}) {
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(wide), 2 * half) << wide.toStdString();
  }
}

TEST_F(MainWindowTest, OrderBoxesExcludeEachOther) {
  auto* check1 = child<QCheckBox>("Check1");
  auto* check2 = child<QCheckBox>("Check2");
  QTest::mouseClick(check1, Qt::LeftButton);
  EXPECT_FALSE(check1->isChecked());
  EXPECT_TRUE(check2->isChecked());
  QTest::mouseClick(check1, Qt::LeftButton);
  EXPECT_TRUE(check1->isChecked());
  EXPECT_FALSE(check2->isChecked());
  QTest::mouseClick(check2, Qt::LeftButton);
  EXPECT_FALSE(check1->isChecked());
  QTest::mouseClick(check2, Qt::LeftButton);
  EXPECT_TRUE(check1->isChecked());
}

TEST_F(MainWindowTest, GatesWithoutAFile) {
  const Shown wide{msg::kLoadSimaFirstWide};
  const Shown ascii{msg::kLoadSimaFirst};
  const std::pair<const char*, Shown> cases[] = {
      {"Command5", wide},
      {"Command7", wide},
      {"Command4", wide},
      {"Command9", wide},
      {"Command11", wide},
      {"Command14", wide},
      {"Command6", ascii},
      {"Command12", ascii},
      {"Command10", ascii},
      {"Command13", {}},
      {"Command3", {msg::kLoadSima}},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(press(name), expected) << name;
  EXPECT_EQ(window->context().report_kind, 0);
  EXPECT_TRUE(platform.files.requests.empty());

  // Registration-number order is refused first, even with no file.
  child<QCheckBox>("Check2")->click();
  EXPECT_EQ(press("Command11"), Shown{msg::kNameOrderFirst});
  EXPECT_EQ(press("Command14"), Shown{msg::kNameOrderFirst});
}

TEST_F(MainWindowTest, GatesWithAFile) {
  load();
  ASSERT_EQ(row_count(), 4);
  const Shown select_first{msg::kSelectParcel};
  for (const char* name : {"Command5", "Command7", "Command6", "Command12", "Command10"})
    EXPECT_EQ(press(name), select_first) << name;
  select({3});  // the total row alone is no selection
  for (const char* name : {"Command5", "Command7", "Command6", "Command12", "Command10"})
    EXPECT_EQ(press(name), select_first) << name;
  EXPECT_EQ(window->context().report_kind, 0);

  // The area list print opens the print dialog beside the window; the precision table first
  // asks for its settings (closed here by its frame, so no print dialog follows).
  EXPECT_EQ(press("Command4"), Shown{});
  EXPECT_EQ(window->context().report_kind, 3);
  EXPECT_TRUE(window_shown("prtout"));
  EXPECT_EQ(press("Command11"), Shown{});
  EXPECT_EQ(window->context().report_kind, 4);
  EXPECT_EQ(dismissed, std::vector<std::string>{"HYOU"});
  select({1});
  const std::pair<const char*, int> selected_kinds[] = {{"Command5", 1}, {"Command7", 2}};
  for (const auto& [name, kind] : selected_kinds) {
    EXPECT_EQ(press(name), Shown{}) << name;
    EXPECT_EQ(window->context().report_kind, kind) << name;
    EXPECT_TRUE(window_shown("prtout")) << name;
  }
  platform.launcher.existing.insert(platform.launcher.folder + "/tolvex");  // the plot's viewer
  for (const char* name : {"Command6", "Command12", "Command13", "Command14"})
    EXPECT_EQ(press(name), Shown{}) << name;
  EXPECT_EQ(platform.launcher.started.size(), 1u);
  EXPECT_TRUE(window_shown("simaoption"));

  // The order box is read when the button is pressed, not when the file was loaded.
  child<QCheckBox>("Check1")->click();
  EXPECT_EQ(press("Command11"), Shown{msg::kNameOrderFirst});
}

TEST_F(MainWindowTest, ClosingTheWindowClosesTheDialogsBesideIt) {
  load();
  select({0});
  press("Command13");  // the export options
  press("Command5");   // the print dialog
  ASSERT_TRUE(window_shown("simaoption"));
  ASSERT_TRUE(window_shown("prtout"));
  window->close();
  EXPECT_FALSE(window_shown("simaoption"));
  EXPECT_FALSE(window_shown("prtout"));
}

// Two windows share no dialog: each has its own print dialog, which closes with its window
// only, and its own text file dialog with the name chosen last in it.
TEST_F(MainWindowTest, EachWindowHasItsOwnDialogs) {
  const auto visible_print_dialogs = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      n += w->objectName() == QLatin1String("prtout") && w->isVisible() ? 1 : 0;
    }
    return n;
  };
  SurveyStore second_store;
  ScriptedServices second_platform;
  RecordingPrinter second_printer;
  MainWindow second(second_store, second_platform.services(), second_printer);
  const auto click_second = [&second](const char* name) {
    second.findChild<QPushButton*>(QString::fromLatin1(name))->click();
  };
  load();
  second_platform.files.answers.push_back(testing::write_sima(dir, "b.SIM", kLots));
  click_second("Command8");
  select({0});
  auto* second_list = second.findChild<QListView*>(QStringLiteral("List1"));
  second_list->selectionModel()->select(second_list->model()->index(1, 0),
                                        QItemSelectionModel::Select);

  press("Command5");
  click_second("Command5");
  EXPECT_EQ(visible_print_dialogs(), 2);

  platform.files.answers = {dir.file("first.txt")};
  press("Command9");
  second_platform.files.answers = {std::nullopt};
  click_second("Command9");
  ASSERT_EQ(second_platform.files.requests.size(), 2u);  // the load, then the text file
  // Its own survey's name, not the file the first window chose.
  EXPECT_EQ(second_platform.files.requests[1].preset_name, dir.file("b_面積一覧.txt"));

  window->close();
  EXPECT_EQ(visible_print_dialogs(), 1);
}

TEST_F(MainWindowTest, SelectAllAndNoneLeaveTheTotalRow) {
  click("Command1");  // empty list: nothing happens
  click("Command2");
  load();
  click("Command1");
  EXPECT_EQ(selected_rows(), (std::vector<int>{0, 1, 2}));
  select({3});
  click("Command2");  // nothing stays highlighted, the total row neither
  EXPECT_EQ(selected_rows(), std::vector<int>{});
}

// The status line counts the selected parcels and sums their areas as the list shows them.
TEST_F(MainWindowTest, StatusLineShowsTheSelection) {
  auto* status = child<QLabel>("status");
  load();
  select({0, 2, 3});  // the total row adds nothing
  QApplication::processEvents();
  EXPECT_EQ(status->text(),
            QStringLiteral("画地 3 筆　合計面積 200.0000000 ㎡　／　選択 2 筆 150.0000000 ㎡"));
  click("Command2");
  EXPECT_EQ(status->text(), QStringLiteral("画地 3 筆　合計面積 200.0000000 ㎡"));
}

TEST_F(MainWindowTest, SelectButtonAddsEveryRowOfTheName) {
  load();
  select({2});
  name_box()->setText(QStringLiteral("  12-3 "));
  click("Command3");
  EXPECT_EQ(selected_rows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(name_box()->text(), QString());
  EXPECT_TRUE(platform.messages.shown.empty());
}

TEST_F(MainWindowTest, EnterInTheNameBox) {
  load();
  QLineEdit* box = name_box();
  auto* command3 = child<QPushButton>("Command3");
  box->setFocus();

  // No row matches: the box keeps its text and a message says so. The Enter itself hands the
  // focus to the select button, so the next key is not swallowed by a focus move.
  QTest::keyClicks(box, "99");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), QStringLiteral("99"));
  EXPECT_TRUE(selected_rows().empty());
  EXPECT_EQ(platform.messages.shown, Shown{"「99」という地番は一覧にありません"});
  EXPECT_TRUE(command3->hasFocus());
  box->setFocus();
  QTest::keyClick(box, Qt::Key_5);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->text(), QStringLiteral("995"));

  // The name exactly as the list shows it, in full-width characters, typed through the input
  // method: it is compared after the half-width conversion the load applies to the labels.
  platform.messages.shown.clear();
  box->setFocus();
  box->clear();
  QInputMethodEvent typed;
  typed.setCommitString(QStringLiteral("１２－３"));
  QApplication::sendEvent(box, &typed);
  EXPECT_EQ(box->text(), QStringLiteral("１２－３"));
  QTest::keyClick(box, Qt::Key_Enter);
  EXPECT_EQ(selected_rows(), (std::vector<int>{0, 1}));
  EXPECT_EQ(box->text(), QString());
  EXPECT_TRUE(command3->hasFocus());

  // The half-width name matches as well; a match empties the box and says nothing.
  list()->clearSelection();
  box->setFocus();
  box->setText(QStringLiteral("12-3"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(selected_rows(), (std::vector<int>{0, 1}));
  EXPECT_EQ(box->text(), QString());
  EXPECT_TRUE(command3->hasFocus());
  EXPECT_TRUE(platform.messages.shown.empty());
}

// The select button takes the name as the list shows it and says when nothing matched.
TEST_F(MainWindowTest, SelectButtonTakesTheNameAsTheListShowsIt) {
  load();
  name_box()->setText(QStringLiteral("１５"));
  EXPECT_EQ(press("Command3"), Shown{});
  EXPECT_EQ(selected_rows(), (std::vector<int>{2}));
  name_box()->setText(QStringLiteral("野田第４"));
  EXPECT_EQ(press("Command3"), Shown{"「野田第４」という地番は一覧にありません"});
  EXPECT_EQ(selected_rows(), (std::vector<int>{2}));
  EXPECT_EQ(name_box()->text(), QString());
}

TEST_F(MainWindowTest, EnterElsewhereActsOnTheSelectButtonOnceTheNameBoxWasUsed) {
  load();
  auto* range = child<QLineEdit>("Text1");
  range->setFocus();
  QTest::keyClick(range, Qt::Key_Return);  // the name box was never used: nothing
  EXPECT_TRUE(selected_rows().empty());
  name_box()->setText(QStringLiteral("15"));
  QTest::keyClick(range, Qt::Key_Return);
  EXPECT_EQ(selected_rows(), (std::vector<int>{2}));
  EXPECT_EQ(name_box()->text(), QString());
}

TEST_F(MainWindowTest, DropThenLoadOffersTheDroppedFile) {
  const std::string first = testing::write_sima(dir, "first.SIM", kLots);
  const std::string second = testing::write_sima(dir, "second.SIM", kLots);
  auto* label = child<QLabel>("Label1");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                QUrl::fromLocalFile(QString::fromStdString(second))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(label, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(label, &drop);
  // The dropped file is loaded: what the path box shows is what the outputs are made from.
  EXPECT_TRUE(QTest::qWaitFor([this] { return row_count() == 4; }, 2000));
  EXPECT_EQ(label->text().toStdString(), first);
  EXPECT_EQ(store->loaded_file, first);
  EXPECT_EQ(row_count(), 4);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("first.SIM - Kelvara"));
  EXPECT_TRUE(platform.files.requests.empty());

  // A file dropped on the parcel list is loaded as well.
  QMimeData on_list;
  on_list.setUrls({QUrl::fromLocalFile(QString::fromStdString(second))});
  QDragEnterEvent enter_list(QPoint(5, 5), Qt::CopyAction, &on_list, Qt::LeftButton,
                             Qt::NoModifier);
  QApplication::sendEvent(list()->viewport(), &enter_list);
  EXPECT_TRUE(enter_list.isAccepted());
  QDropEvent drop_list(QPointF(5, 5), Qt::CopyAction, &on_list, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list()->viewport(), &drop_list);
  EXPECT_TRUE(QTest::qWaitFor([&] { return store->loaded_file == second; }, 2000));
  EXPECT_EQ(label->text().toStdString(), second);

  platform.files.answers.push_back(first);
  click("Command8");
  ASSERT_EQ(platform.files.requests.size(), 1u);
  EXPECT_EQ(platform.files.requests[0].preset_name, second);
  EXPECT_EQ(platform.files.requests[0].filter, "*.SIM|*.SIM");
  EXPECT_EQ(label->text().toStdString(), first);
  EXPECT_EQ(store->loaded_file, first);
  EXPECT_EQ(row_count(), 4);
  EXPECT_EQ(row_text(3).left(4), QStringLiteral("  合 "));
}

// A file that is no SIMA file (a picture renamed .SIM) is said to be one in a single message,
// and the file loaded before stays loaded, with its list, selection and path.
TEST_F(MainWindowTest, AFileThatIsNoSimaFileKeepsTheLoadedOne) {
  load();
  select({1});
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\xff\xfe\x80\x81", 24);
  platform.files.answers.push_back(testing::write_bytes(dir, "picture.SIM", png));
  click("Command8");
  ASSERT_EQ(platform.messages.shown.size(), 1u) << platform.messages.shown.back();
  EXPECT_NE(platform.messages.shown[0].find("SIMA ファイルではありません"), std::string::npos)
      << platform.messages.shown[0];
  EXPECT_EQ(row_count(), 4);
  EXPECT_EQ(selected_rows(), (std::vector<int>{1}));
  EXPECT_EQ(store->parcel_count, 3);
  EXPECT_EQ(store->loaded_file, dir.file("a.SIM"));
  EXPECT_EQ(child<QLabel>("Label1")->text().toStdString(), dir.file("a.SIM"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("a.SIM - Kelvara"));
}

// Changing the order after a load orders the list anew, as a load in that order would.
TEST_F(MainWindowTest, ChangingTheOrderReordersTheLoadedList) {
  load();
  EXPECT_TRUE(row_text(1).contains(QStringLiteral("１２－３")));
  child<QCheckBox>("Check2")->click();  // registration-number order: 12-3, 15, 12-3
  ASSERT_EQ(row_count(), 4);
  EXPECT_TRUE(row_text(1).contains(QStringLiteral("１５"))) << row_text(1).toStdString();
  child<QCheckBox>("Check1")->click();
  EXPECT_TRUE(row_text(1).contains(QStringLiteral("１２－３"))) << row_text(1).toStdString();
  EXPECT_TRUE(platform.messages.shown.empty());
}

// The export options and the report asked for last are the window's own: loading another file
// leaves them as they were.
TEST_F(MainWindowTest, ALoadLeavesTheExportOptionsAndTheReportAskedFor) {
  load();
  select({0});
  EXPECT_EQ(press("Command5"), Shown{});
  press("Command13");
  auto* options = window->findChild<QDialog*>(QStringLiteral("simaoption"));
  ASSERT_NE(options, nullptr);
  options->findChild<QCheckBox*>(QStringLiteral("Check1"))->click();
  options->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("25"));
  options->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  load({"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "D00,1,7,1,", "B01,1,K1,",
        "B01,2,K2,", "B01,3,K3,"});
  ASSERT_EQ(row_count(), 2);
  EXPECT_EQ(window->context().report_kind, kAreaSheetReport);
  press("Command13");
  options = window->findChild<QDialog*>(QStringLiteral("simaoption"));
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked());
  EXPECT_EQ(options->findChild<QLineEdit*>(QStringLiteral("Text2"))->text(), QStringLiteral(" 25"));
  options->close();
}

// A parcel that lost a boundary point at the load (its point has no coordinates) stays
// marked in the list, with the reason as its tooltip, after the load's message has gone.
TEST_F(MainWindowTest, AParcelThatLostABoundaryPointIsMarked) {
  std::vector<std::string> lines = kLots;
  lines.insert(lines.begin() + 12, "B01,99,X,");  // in lot 15 (row 2)
  load(lines);
  ASSERT_EQ(row_count(), 4);
  const QModelIndex marked = list()->model()->index(2, 0);
  EXPECT_TRUE(row_text(2).startsWith(QLatin1Char('*'))) << row_text(2).toStdString();
  EXPECT_EQ(row_text(2).size(), row_text(1).size());
  EXPECT_NE(marked.data(Qt::ToolTipRole).toString().indexOf(QStringLiteral("99")), -1);
  EXPECT_TRUE(marked.data(Qt::ForegroundRole).isValid());
  EXPECT_FALSE(list()->model()->index(1, 0).data(Qt::ToolTipRole).isValid());
  EXPECT_NE(child<QLabel>("status")->text().indexOf(QStringLiteral("境界点の欠けた画地 1 筆")), -1)
      << child<QLabel>("status")->text().toStdString();

  // An output that takes the parcel asks first (Enter answers Cancel); one that does not, not.
  const std::string question =
      "地番 15 は座標のない境界点を除いた面積です（一覧の＊）。このまま出力しますか？";
  select({2});
  platform.messages.answers = {false};
  EXPECT_EQ(press("Command10"), Shown{question});
  EXPECT_EQ(platform.clipboard.content, "");
  platform.messages.answers = {false};
  EXPECT_EQ(press("Command9"), Shown{question});  // every parcel: no file chosen
  EXPECT_EQ(platform.files.requests.size(), 1u);
  list()->clearSelection();
  select({0});
  EXPECT_EQ(press("Command10"), Shown{"1 筆の面積をクリップボードにコピーしました"});
  select({2});
  platform.messages.answers = {true};
  EXPECT_EQ(press("Command10"), (Shown{question, "2 筆の面積をクリップボードにコピーしました"}));
}

// The menus reach every command by keyboard: mnemonics on the menus, shortcuts on the load and
// the printing, and the precision text, which has no button of its own on the form.
TEST_F(MainWindowTest, MenusAndShortcuts) {
  QStringList titles;
  for (QAction* menu : window->menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("選択(&S)"),
                                 QStringLiteral("出力(&O)")}));
  QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_EQ(platform.files.requests.size(), 1u);  // the load's file dialog (cancelled)

  load();
  auto* precision_text = window->findChild<QAction*>(QStringLiteral("precision_text"));
  ASSERT_NE(precision_text, nullptr);
  EXPECT_TRUE(precision_text->isEnabled());
  platform.input.answers.push_back(std::nullopt);
  platform.files.answers.push_back(dir.file("precision.txt"));
  precision_text->trigger();
  EXPECT_EQ(platform.input.requests.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir.file("precision.txt")));
}

// The name box says what it is for: selecting by lot name, and the area list's title.
TEST_F(MainWindowTest, TheNameBoxSaysItIsAlsoTheAreaListsTitle) {
  EXPECT_FALSE(name_box()->placeholderText().isEmpty());
  EXPECT_NE(name_box()->toolTip().indexOf(QStringLiteral("表題")), -1);
}

// Cancelling the load's file dialog leaves the loaded file, its list and selection, the path
// box and the title as they were, and says nothing.
TEST_F(MainWindowTest, CancelledLoadLeavesEverythingAsItWas) {
  load();
  select({1});
  const QString path = child<QLabel>("Label1")->text();
  const QString title = window->windowTitle();
  const std::int32_t points = store->max_point_no;
  click("Command8");  // the file dialog is cancelled
  ASSERT_EQ(platform.files.requests.size(), 2u);
  EXPECT_EQ(row_count(), 4);
  EXPECT_EQ(selected_rows(), (std::vector<int>{1}));
  EXPECT_EQ(child<QLabel>("Label1")->text(), path);
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(store->max_point_no, points);
  EXPECT_EQ(store->parcel_count, 3);
  EXPECT_TRUE(platform.messages.shown.empty());
}

// After a load, messages or none, the list has the focus: a further Enter must not start
// another load.
TEST_F(MainWindowTest, TheListHasTheFocusAfterALoad) {
  std::vector<std::string> lines = kLots;
  lines.push_back("B01,99,X,");  // an undefined point: one message
  child<QPushButton>("Command8")->setFocus();
  load(lines);
  EXPECT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_TRUE(list()->hasFocus());
  QTest::keyClick(list(), Qt::Key_Return);
  EXPECT_EQ(platform.files.requests.size(), 1u);  // no second load
  EXPECT_EQ(row_count(), 4);
}

// The loaded file is visible: its name in the title, the whole path as the path box's tooltip,
// and the parcel count and total area on the status line.
TEST_F(MainWindowTest, TitleTooltipAndStatusLineShowTheLoadedFile) {
  auto* status = child<QLabel>("status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvara v" KELVARA_VERSION));
  EXPECT_EQ(status->text(), QString());
  load();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("a.SIM - Kelvara"));
  EXPECT_EQ(child<QLabel>("Label1")->toolTip().toStdString(), dir.file("a.SIM"));
  EXPECT_EQ(status->text(), QStringLiteral("画地 3 筆　合計面積 200.0000000 ㎡"));

  // A file without points loads nothing: the file loaded before stays, and the title and the
  // status line still name it.
  load({"D00,1,1,1,"});
  EXPECT_EQ(window->windowTitle(), QStringLiteral("a.SIM - Kelvara"));
  EXPECT_EQ(status->text(), QStringLiteral("画地 3 筆　合計面積 200.0000000 ㎡"));
  EXPECT_EQ(row_count(), 4);
}

// The check boxes' captions are labels beside them; a click on a caption toggles its box.
TEST_F(MainWindowTest, ClickingACaptionTogglesItsCheckBox) {
  auto* check1 = child<QCheckBox>("Check1");
  auto* check2 = child<QCheckBox>("Check2");
  auto* check3 = child<QCheckBox>("Check3");
  QTest::mouseClick(child<QLabel>("Label8"), Qt::LeftButton);
  EXPECT_TRUE(check2->isChecked());
  EXPECT_FALSE(check1->isChecked());
  QTest::mouseClick(child<QLabel>("Label7"), Qt::LeftButton);
  EXPECT_TRUE(check1->isChecked());
  EXPECT_FALSE(check2->isChecked());
  QTest::mouseClick(child<QLabel>("Label9"), Qt::LeftButton);
  EXPECT_FALSE(check3->isChecked());
  QTest::mouseClick(child<QLabel>("Label9"), Qt::LeftButton);
  EXPECT_TRUE(check3->isChecked());
}

// The export options open beside the main window, never over its buttons.
TEST_F(MainWindowTest, ExportOptionsOpenBesideTheWindow) {
  window->move(20, 20);
  press("Command13");
  QWidget* options = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("simaoption") && w->isVisible()) options = w;
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(options->frameGeometry().intersects(window->frameGeometry()))
      << options->frameGeometry().x() << "," << options->frameGeometry().y();
  options->close();
}

// The window may be made larger, the list growing with it while every other control keeps
// its place beside it, or smaller than its design, the controls then reached by scrolling:
// at 1366 x 768 with 150 % scaling the design is taller than the screen.
TEST_F(MainWindowTest, TheWindowMayBeResized) {
  const QRect list_before = list()->geometry();
  const QRect button_before = child<QWidget>("Command5")->geometry();
  const QRect load_before = child<QWidget>("Command8")->geometry();
  const QRect path_before = child<QWidget>("Label1")->geometry();
  const QSize design = window->size();
  window->resize(design + QSize(200, 150));
  QApplication::processEvents();
  EXPECT_EQ(list()->geometry(), list_before.adjusted(0, 0, 200, 150));
  EXPECT_EQ(child<QWidget>("Command5")->geometry(), button_before.translated(200, 0));
  EXPECT_EQ(child<QWidget>("Command8")->geometry(), load_before);
  EXPECT_EQ(child<QWidget>("Label1")->geometry(), path_before.adjusted(0, 0, 200, 0));

  window->resize(480, 320);  // 1366 x 768 at 150 %, less the desktop's panel and title bar
  QApplication::processEvents();
  EXPECT_LE(window->height(), 320);
  EXPECT_EQ(list()->geometry(), list_before);  // the design, scrolled
  auto* scroll = window->findChild<QAbstractScrollArea*>(QStringLiteral("client_scroll"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// On a screen too short for the design the window opens as tall as the screen allows and wider
// by the vertical scroll bar, so that only up and down need scrolling; otherwise at its design.
TEST(OpeningSize, FitsTheScreenWithOneScrollBar) {
  const QSize design(476, 571);
  struct Case {
    QSize room;
    QSize expected;
  };
  for (const Case& c : std::vector<Case>{
           {{1366, 740}, design},          // 1366 x 768 at 100 %
           {{910, 480}, {476 + 16, 480}},  // at 150 %: shorter, one scroll bar wider
           {{480, 480}, {480, 480}},       // no room for the whole scroll bar
           {{400, 300}, {400, 300}},       // smaller than the design every way
           {{400, 900}, {400, 571}},       // narrower only
       }) {
    EXPECT_EQ(opening_size(design, c.room, 16), c.expected)
        << c.room.width() << "x" << c.room.height();
  }
}

// A file whose parcels name hundreds of points without coordinates: one box lists the first
// twenty and counts the rest, instead of one box for each point.
TEST_F(MainWindowTest, ManyUndefinedPointsInOneBox) {
  std::vector<std::string> lines = {"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,",
                                    "D00,1,12-3,1,", "B01,1,K1,",      "B01,2,K2,",
                                    "B01,3,K3,"};
  for (int p = 100; p < 400; ++p) lines.push_back("B01," + std::to_string(p) + ",X,");
  load(lines);
  EXPECT_EQ(row_count(), 2);
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  const std::string& box = platform.messages.shown[0];
  EXPECT_NE(box.find("300 件"), std::string::npos) << box;
  EXPECT_NE(box.find("座標ナンバー 119"), std::string::npos) << box;
  EXPECT_EQ(box.find("座標ナンバー 120"), std::string::npos) << box;
  EXPECT_NE(box.find("ほか 280 件"), std::string::npos) << box;
}

// kelvara FILE.SIM, as a file manager starts it: the file is loaded as if dropped on the path
// box and loaded, with no file dialog.
TEST_F(MainWindowTest, AFileGivenAtStartIsLoadedWithoutTheDialog) {
  const std::string path = testing::write_sima(dir, "given.SIM", kLots);
  window->load_path(path);
  EXPECT_TRUE(platform.files.requests.empty());
  EXPECT_EQ(child<QLabel>("Label1")->text().toStdString(), path);
  EXPECT_EQ(row_count(), 4);
  EXPECT_TRUE(platform.messages.shown.empty());
}

TEST_F(MainWindowTest, ClipboardCopyAndAreaListFile) {
  load();
  platform.clipboard.content = "copied earlier";
  EXPECT_EQ(press("Command10"), Shown{msg::kSelectParcel});
  EXPECT_EQ(platform.clipboard.content, "copied earlier");  // a refusal keeps it

  select({0, 2, 3});
  // Each says what it did.
  const Shown copied{"2 筆の面積をクリップボードにコピーしました"};
  EXPECT_EQ(press("Command10"), copied);
  EXPECT_EQ(platform.messages.informed, copied);
  EXPECT_EQ(platform.clipboard.content,
            "     1   12-3          100.0000000\r\n"
            "     3   15             50.0000000\r\n");
  // Tab-separated, for a spreadsheet: number, lot and area each in a column of its own.
  platform.messages.shown.clear();
  window->findChild<QAction*>(QStringLiteral("copy_tabs"))->trigger();
  EXPECT_EQ(platform.messages.shown, copied);
  EXPECT_EQ(platform.clipboard.content, "1\t12-3\t100.0000000\r\n3\t15\t50.0000000\r\n");

  const std::string path = dir.file("areas.txt");
  platform.files.answers = {path, std::nullopt};
  EXPECT_EQ(press("Command9"), Shown{"面積一覧ファイルを作成しました（3 筆）：\n" + path});
  EXPECT_EQ(testing::read_bytes(path),
            "1,12-3,100.0000000\r\n2,12-3,50.0000000\r\n3,15,50.0000000\r\n");
  EXPECT_EQ(press("Command9"), Shown{});          // cancelled: nothing written, nothing said
  ASSERT_EQ(platform.files.requests.size(), 3u);  // the load, then the two file choices
  EXPECT_EQ(platform.files.requests[1].title, "テキスト登録");
  // A save dialog that completes a bare name with .txt and asks before replacing a file.
  EXPECT_TRUE(platform.files.requests[1].save);
  EXPECT_EQ(platform.files.requests[1].default_suffix, "txt");
  EXPECT_TRUE(platform.files.requests[1].ask_overwrite);
  EXPECT_EQ(platform.files.requests[2].preset_name, path);
}

// A style that draws a list's selection from a theme of its own, as the Windows style does: the
// palette is not asked, and the selection of a list without the focus comes out near white.
class ThemedSelectionStyle : public QProxyStyle {
 public:
  ThemedSelectionStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelItemViewItem && (option->state & State_Selected)) {
      const bool active = option->state & State_Active;
      painter->fillRect(option->rect, active ? QColor(0xCC, 0xE8, 0xFF) : QColor(0xF2, 0xF2, 0xF2));
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

// The selected rows are what the outputs take: drawn on the screen, they stay plain to see while
// a button has the focus, whatever the style makes of the palette, and look otherwise than while
// the list has the focus.
TEST_F(MainWindowTest, TheSelectionShowsWhetherTheListHasTheFocusOrNot) {
  load();
  ThemedSelectionStyle themed;
  list()->setStyle(&themed);
  select({0});
  const auto row_colour = [&] {
    QApplication::processEvents();
    const QRect row = list()->visualRect(list()->model()->index(0, 0));
    return list()->viewport()->grab().toImage().pixelColor(row.left() + 3, row.center().y());
  };
  list()->setFocus();
  const QColor with_focus = row_colour();
  child<QPushButton>("Command5")->setFocus();
  ASSERT_FALSE(list()->hasFocus());
  const QColor without_focus = row_colour();
  const QColor base = list()->palette().color(QPalette::Base);
  EXPECT_GT(std::abs(base.lightness() - without_focus.lightness()), 40)
      << without_focus.name().toStdString();
  EXPECT_NE(with_focus, without_focus);
  window.reset();  // before the style it uses
}

// Each survey's outputs are offered in its own folder under its own name: after the first
// job's files, a second survey's save dialogs never offer the first job's folder or file.
TEST_F(MainWindowTest, ASecondSurveysOutputsAreOfferedInItsOwnFolder) {
  std::filesystem::create_directories(dir.file("job1"));
  std::filesystem::create_directories(dir.file("job2"));
  window->load_path(testing::write_sima(dir, "job1/first.SIM", kLots));
  select({0, 2});
  platform.files.answers = {dir.file("job1/first_面積一覧.txt"), dir.file("job1/抽出.SIM")};
  press("Command9");
  press("Command6");
  window->load_path(testing::write_sima(dir, "job2/sample-district.SIM", kLots));
  select({0, 2});
  platform.files.requests.clear();
  platform.files.answers.clear();  // every dialog is cancelled
  press("Command9");
  press("Command6");
  press("Command5");
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("prtout") && w->isVisible())
      w->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
  }
  ASSERT_EQ(platform.files.requests.size(), 2u);
  EXPECT_EQ(platform.files.requests[0].preset_name, dir.file("job2/sample-district_面積一覧.txt"));
  EXPECT_EQ(platform.files.requests[1].preset_name, dir.file("job2/sample-district_抽出.SIM"));
  ASSERT_FALSE(printer.file_presets.empty());
  EXPECT_EQ(printer.file_presets.back(), dir.file("job2/sample-district_面積計算書.pdf"));
}

// A survey named on the command line relative to the folder the program started in is kept by
// its whole path: its outputs are offered in its own folder, not in the user's documents.
TEST_F(MainWindowTest, ASurveyNamedRelativeToTheWorkingFolderOffersItsOwnFolder) {
  std::filesystem::create_directories(dir.file("job"));
  testing::write_sima(dir, "job/relative.SIM", kLots);
  const std::filesystem::path started_in = std::filesystem::current_path();
  std::filesystem::current_path(dir.file("job"));
  window->load_path("relative.SIM");
  std::filesystem::current_path(started_in);
  select({0});
  platform.files.answers.clear();  // the dialog is cancelled
  press("Command9");
  ASSERT_EQ(platform.files.requests.size(), 1u);
  EXPECT_EQ(platform.files.requests[0].preset_name, dir.file("job/relative_面積一覧.txt"));
}

// Every command that works on the loaded data shows the busy pointer while it works, and the
// pointer is back to normal once it has finished. (A print's dialog opens at once; its ＯＫ does
// the work.)
TEST_F(MainWindowTest, CommandsThatWorkShowTheBusyPointer) {
  load();
  select({0, 2});
  platform.files.answers = {dir.file("areas.txt"), dir.file("export.SIM"),
                            dir.file("precision.txt")};
  const auto ok = [this] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String("prtout") && w->isVisible())
        w->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    }
  };
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"Command10", [this] { press("Command10"); }},
      {"Command9", [this] { press("Command9"); }},
      {"Command6", [this] { press("Command6"); }},
      {"Command12", [this] { press("Command12"); }},
      {"Command5 ＯＫ",
       [this, &ok] {
         press("Command5");
         ok();
       }},
  };
  for (const auto& [name, run] : commands) {
    const int before = platform.progress.busy_scopes;
    run();
    EXPECT_GT(platform.progress.busy_scopes, before) << name;
    EXPECT_EQ(platform.progress.busy_depth, 0) << name;
  }
}

// Every row of a file as field software writes it, the total row too, is exactly as wide as 42
// half-width characters, so the areas end in one column. KELVARA_GRAB names a PNG to look at
// the window.
class RowsLineUpTest : public MainWindowTest {
 protected:
  void expect_rows_line_up(const std::string& path) {
    platform.files.answers.push_back(path);
    click("Command8");
    ASSERT_GT(row_count(), 1);
    const QFontMetricsF metrics(list()->font());
    const qreal column = metrics.horizontalAdvance(QStringLiteral("0"));
    for (int r = 0; r < row_count(); ++r) {
      const QString row = row_text(r);
      EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(row), 42 * column) << row.toStdString();
    }
    if (const QByteArray grab = qgetenv("KELVARA_GRAB"); !grab.isEmpty()) {
      select({0});
      list()->scrollToBottom();
      window->grab().save(QString::fromLocal8Bit(grab));
    }
  }
};

TEST_F(RowsLineUpTest, FieldFile) { expect_rows_line_up(testing::field_district_path()); }

TEST_F(RowsLineUpTest, RealFile) {
  if (!testing::realdata_present()) GTEST_SKIP() << testing::realdata_absent_reason();
  expect_rows_line_up(testing::realdata_path());
}

// Screenshots for a person to look at, not a check: with KELVARA_SHOTS naming a folder and a
// real X server (xvfb-run, QT_QPA_PLATFORM=xcb), the window loaded with the real survey file,
// the print dialog, a file dialog and a progress dialog are saved there, each alone and as the
// whole screen shows it.
TEST_F(MainWindowTest, Screenshots) {
  const QString folder = qEnvironmentVariable("KELVARA_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "KELVARA_SHOTS names no folder for screenshots";
  if (!testing::realdata_present()) GTEST_SKIP() << testing::realdata_absent_reason();
  install_japanese_translations(*QCoreApplication::instance());
  const auto shoot = [&folder](QWidget* widget, const char* name) {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QTest::qWait(40);
    }
    widget->grab().save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name)));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        folder + QStringLiteral("/%1-screen.png").arg(QLatin1String(name)));
  };

  platform.files.answers.push_back(testing::realdata_path());
  click("Command8");
  select({0, 2});
  shoot(window.get(), "main");

  press("Command5");
  QWidget* print = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("prtout") && w->isVisible()) print = w;
  ASSERT_NE(print, nullptr);
  print->move(window->frameGeometry().topRight() + QPoint(12, 40));
  shoot(print, "print");
  print->close();

  QTimer::singleShot(400, [&shoot] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      shoot(dialog, "file-dialog");
      dialog->reject();
    }
  });
  QtFileChooser chooser;
  chooser.set_parent(window.get());
  chooser.choose(FileChoice{.filter = "*.SIM|*.SIM", .preset_name = testing::realdata_path()});

  QtProgress progress;
  progress.set_parent(window.get());
  progress.set_show_after_ms(0);
  progress.start("範囲内座標を印刷しています", 10000);
  for (int done = 0; done <= 3700; done += 100) {
    progress.advance(done);
    QTest::qWait(60);
  }
  ASSERT_NE(progress.dialog(), nullptr);
  shoot(progress.dialog(), "progress");
  progress.finish();

  // At 1366 x 768 with 150 % scaling (run with QT_SCALE_FACTOR=1.5) the window fits the screen
  // and its controls are reached by scrolling.
  window->resize(window->width(), 460);
  shoot(window.get(), "small");
}

}  // namespace
}  // namespace kelvara
