// The main window with the dialogs a person meets: Qt's own file dialog, message boxes and
// progress dialog (the desktop program's services), driven from outside as a person would,
// one dialog after the other. A dialog that covers the one a command waits for, or one that
// never comes, fails here as it would fail a person.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>

#include "core/survey_store.h"
#include "pdf/report_pdf.h"
#include "platform/fonts.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_text.h"
#include "tests/support/test_support.h"
#include "ui/main_window.h"

namespace kelvara {
namespace {

// Answers the modal dialogs that come up, in order. A step sees a dialog only once it has
// stayed on top for a moment, so a dialog that appears over another shortly after it is what
// the step meets, as a person would. A dialog of another kind than the step expects, or one
// that no step expects, is a failure; it is closed so that the test goes on.
class ModalDriver {
 public:
  struct Step {
    std::string what;                       // for the failure message
    std::function<bool(QWidget*)> matches;  // the dialog the step is for
    std::function<void(QWidget*)> act;
  };

  ModalDriver() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(25);
    alive_.start();
  }

  template <class T>
  void expect(const std::string& what, std::function<void(T*)> act) {
    steps_.push_back(Step{what, [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                          [act](QWidget* w) { act(qobject_cast<T*>(w)); }});
  }

  bool done() const { return steps_.empty(); }
  const std::vector<std::string>& failures() const { return failures_; }
  const std::vector<std::string>& messages() const { return messages_; }

  // Keeps the text of a message box and presses Enter there.
  std::function<void(QMessageBox*)> press_default() {
    return [this](QMessageBox* box) {
      messages_.push_back(box->text().toStdString());
      QTest::keyClick(box, Qt::Key_Return);
    };
  }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      seen_ = nullptr;
      return;
    }
    if (modal != seen_) {
      seen_ = modal;
      since_.start();
      return;
    }
    if (since_.elapsed() < 300 || busy_) return;
    seen_ = nullptr;
    // A test that waits this long waits for good: every dialog is closed so that it ends.
    const bool stuck = alive_.elapsed() > kPatienceMs;
    if (stuck) steps_.clear();
    if (steps_.empty() || !steps_.front().matches(modal)) {
      failures_.push_back(
          (steps_.empty() ? std::string("no dialog expected") : "expected " + steps_.front().what) +
          ", met " + modal->metaObject()->className() + " 「" + modal->windowTitle().toStdString() +
          "」" +
          (qobject_cast<QMessageBox*>(modal) != nullptr
               ? ": " + qobject_cast<QMessageBox*>(modal)->text().toStdString()
               : std::string()));
      if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
        progress->cancel();
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // The step runs once this slot has returned: what it presses may open a dialog of its own,
    // whose event loop this timer must go on serving.
    busy_ = true;
    QTimer::singleShot(0, [this, step, modal] {
      busy_ = false;
      step.act(static_cast<QWidget*>(modal));
    });
  }

  static constexpr qint64 kPatienceMs = 60'000;
  QTimer timer_;
  QElapsedTimer alive_;
  std::deque<Step> steps_;
  QWidget* seen_ = nullptr;
  QElapsedTimer since_;
  bool busy_ = false;
  std::vector<std::string> failures_;
  std::vector<std::string> messages_;
};

// Types the path into the file dialog's name box and presses Enter, as a person does.
void type_file_name(QFileDialog* dialog, const std::string& path) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, to_qstring(path));
  QTest::keyClick(name, Qt::Key_Return);
}

class RealDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(dir.file("config")));
    services = std::make_unique<QtServices>();
    services->progress.set_show_after_ms(0);  // a progress dialog shows at once
    printer = std::make_unique<QtPrinterSurface>(services->messages, services->files,
                                                 pdf::report_pdf_opener(system_font_finder()));
    window = std::make_unique<MainWindow>(store, services->services(), *printer);
    services->set_parent(window.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    EXPECT_TRUE(driver.done()) << "a dialog that was expected never came";
    for (const std::string& failure : driver.failures()) ADD_FAILURE() << failure;
  }

  template <class T>
  T* child(const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  void click(const char* name) { child<QPushButton>(name)->click(); }
  QWidget* shown(const char* object_name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String(object_name) && w->isVisible()) return w;
    return nullptr;
  }

  void load(const std::string& path) {
    driver.expect<QFileDialog>("the open dialog",
                               [path](QFileDialog* d) { type_file_name(d, path); });
    click("Command8");
  }
  void select(std::initializer_list<int> rows) {
    auto* list = child<QListView>("List1");
    for (int r : rows)
      list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select);
  }
  // The print dialog's printer box set to the PDF entry, then its ＯＫ; the file is named in
  // the save dialog that follows, and the saved file is said.
  static void print_to_pdf(QWidget* print, const std::string& path, ModalDriver& driver) {
    auto* printers = print->findChild<QComboBox*>(QStringLiteral("Combo1"));
    printers->setCurrentIndex(printers->findText(QString::fromUtf8(kPdfPrinterName)));
    driver.expect<QFileDialog>("the PDF file's save dialog",
                               [path](QFileDialog* d) { type_file_name(d, path); });
    driver.expect<QMessageBox>("the message that the PDF file is saved", driver.press_default());
    print->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
  }
  static bool is_pdf(const std::string& path) {
    return std::filesystem::exists(path) && testing::read_bytes(path).rfind("%PDF-", 0) == 0;
  }

  testing::TempDir dir;
  SurveyStore store;
  std::unique_ptr<QtServices> services;
  std::unique_ptr<QtPrinterSurface> printer;
  std::unique_ptr<MainWindow> window;
  ModalDriver driver;
};

// Each report printed into a PDF file: the file is named in the save dialog before the report
// starts working, so its progress dialog never covers the dialog.
TEST_F(RealDialogsTest, EveryReportIntoAPdfFile) {
  load(testing::field_district_path());
  ASSERT_GT(child<QListView>("List1")->model()->rowCount(), 2);
  select({0, 1});
  // Every point of the field district bounds a parcel: the range report lists them when the
  // parcels' points are not left out.
  child<QCheckBox>("Check3")->setChecked(false);
  const std::pair<const char*, const char*> reports[] = {
      {"Command5", "sheet.pdf"}, {"Command7", "range.pdf"}, {"Command4", "list.pdf"}};
  for (const auto& [button, name] : reports) {
    SCOPED_TRACE(button);
    click(button);
    QWidget* print = shown("prtout");
    ASSERT_NE(print, nullptr);
    print_to_pdf(print, dir.file(name), driver);
    EXPECT_TRUE(is_pdf(dir.file(name))) << name;
    EXPECT_EQ(services->progress.dialog(), nullptr);
  }

  // The precision table: its settings first, then the print dialog, which waits modally.
  const std::string table = dir.file("precision.pdf");
  driver.expect<QDialog>("the report settings", [](QDialog* settings) {
    settings->findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentIndex(3);
    settings->findChild<QComboBox*>(QStringLiteral("Combo1"))
        ->setEditText(QStringLiteral("中央市"));
    settings->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("東原地区"));
    auto* date = settings->findChild<QComboBox*>(QStringLiteral("Combo3"));
    date->setCurrentIndex(date->count() - 1);
    settings->findChild<QComboBox*>(QStringLiteral("Combo4"))->setCurrentIndex(0);
    settings->findChild<QComboBox*>(QStringLiteral("Combo5"))->setCurrentIndex(0);
    settings->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
  });
  driver.expect<QDialog>("the print dialog",
                         [this, table](QDialog* print) { print_to_pdf(print, table, driver); });
  click("Command11");
  EXPECT_TRUE(is_pdf(table));
  EXPECT_EQ(driver.messages().back(), "PDF を保存しました：\n" + table);
}

// A PDF file that cannot be made (its folder is not there) is refused in a message that nothing
// covers: the progress dialog, due to show while the message is up, waits until it is answered.
TEST_F(RealDialogsTest, ARefusedPdfFileIsSaidInAMessageNothingCovers) {
  services->progress.set_show_after_ms(200);
  load(testing::field_district_path());
  select({0});
  click("Command5");
  QWidget* print = shown("prtout");
  ASSERT_NE(print, nullptr);
  auto* printers = print->findChild<QComboBox*>(QStringLiteral("Combo1"));
  printers->setCurrentIndex(printers->findText(QString::fromUtf8(kPdfPrinterName)));
  const std::string path = dir.file("gone/sheet.pdf");
  driver.expect<QFileDialog>("the PDF file's save dialog",
                             [path](QFileDialog* d) { type_file_name(d, path); });
  driver.expect<QMessageBox>("the message that the file cannot be made", driver.press_default());
  print->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
  ASSERT_EQ(driver.messages().size(), 1u);
  EXPECT_NE(driver.messages()[0].find("フォルダー"), std::string::npos) << driver.messages()[0];
  EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
  EXPECT_EQ(services->progress.dialog(), nullptr);
}

// The text files and the SIMA export: each named in Qt's save dialog, each confirmed; the
// question before a SIMA file is replaced answers Cancel to Enter.
TEST_F(RealDialogsTest, TextFilesAndTheSimaExport) {
  load(testing::field_district_path());
  select({0});

  const std::string areas = dir.file("areas.txt");
  driver.expect<QFileDialog>("the area list file's save dialog",
                             [areas](QFileDialog* d) { type_file_name(d, areas); });
  driver.expect<QMessageBox>("the confirmation", driver.press_default());
  click("Command9");
  EXPECT_NE(testing::read_cp932(areas).find("東原第"), std::string::npos);

  const std::string sima = dir.file("export");  // the dialog adds .SIM
  driver.expect<QFileDialog>("the SIMA file's save dialog",
                             [sima](QFileDialog* d) { type_file_name(d, sima); });
  driver.expect<QMessageBox>("the confirmation", driver.press_default());
  click("Command6");
  const std::string written = testing::read_bytes(sima + ".SIM");
  EXPECT_NE(written.find("A01,"), std::string::npos);

  driver.expect<QFileDialog>("the SIMA file's save dialog",
                             [sima](QFileDialog* d) { type_file_name(d, sima + ".SIM"); });
  driver.expect<QMessageBox>("the question before replacing", driver.press_default());
  click("Command6");
  EXPECT_EQ(testing::read_bytes(sima + ".SIM"), written);

  const std::string precision = dir.file("precision.txt");
  driver.expect<QInputDialog>("the outer area", [](QInputDialog* d) { d->accept(); });
  driver.expect<QFileDialog>("the precision text's save dialog",
                             [precision](QFileDialog* d) { type_file_name(d, precision); });
  window->findChild<QAction*>(QStringLiteral("precision_text"))->trigger();
  EXPECT_TRUE(std::filesystem::exists(precision));

  EXPECT_EQ(driver.messages(),
            (std::vector<std::string>{"面積一覧ファイルを作成しました（4 筆）：\n" + areas,
                                      "登録しました：\n" + dir.file("export.SIM") +
                                          "\n次の書き出しの開始番号は 画地 2 です"
                                          "（次回の起動にも引き継ぎます）。",
                                      "export.SIM は既存ファイルです。上書きしますか？"}));
}

}  // namespace
}  // namespace kelvara
