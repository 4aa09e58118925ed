#include "platform/qt/qt_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <future>

#include "platform/qt/qt_locale.h"
#include "platform/scripted.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// Runs answer on the modal dialog of type T once it is showing.
template <class T, class Answer>
void answer_dialog(Answer answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(dialog);
  });
}

TEST(QtServices, FileChooserOffersThePresetAndAcceptsANewName) {
  testing::TempDir dir;
  const std::string existing = testing::write_bytes(dir, "old.SIM", "");
  QtFileChooser chooser;
  EXPECT_EQ(QtFileChooser::qt_filter("*.SIM|*.SIM"), "*.SIM (*.SIM)");

  std::string title, filter;
  QStringList preset;
  answer_dialog<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle().toStdString();
    filter = dialog->nameFilters().join(QStringLiteral(";;")).toStdString();
    preset = dialog->selectedFiles();
    dialog->selectFile(QStringLiteral("new.txt"));  // does not exist yet
    // A dialog that refuses the name warns in a message box: close it, fail, do not hang.
    QTimer::singleShot(0, [] {
      if (auto* warning = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        warning->done(0);
    });
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    if (dialog->isVisible()) dialog->reject();
  });
  const auto chosen = chooser.choose(FileChoice{
      .title = "テキスト登録", .filter = "*.txt|*.txt", .preset_name = existing, .save = true});
  EXPECT_EQ(title, "テキスト登録");
  EXPECT_EQ(filter, "*.txt (*.txt)");
  EXPECT_EQ(preset, QStringList{QString::fromStdString(existing)});
  EXPECT_EQ(chosen, dir.file("new.txt"));

  // Large enough that the names, sizes, kinds and dates of the files show whole, within the
  // screen (800 x 600 on the offscreen platform).
  QSize size;
  answer_dialog<QFileDialog>([&size](QFileDialog* dialog) {
    size = dialog->size();
    dialog->reject();
  });
  EXPECT_EQ(chooser.choose(FileChoice{.filter = "*.SIM|*.SIM"}), std::nullopt);
  EXPECT_GE(size.width(), 760);
  EXPECT_LE(size.width(), 800);
  EXPECT_GE(size.height(), 460);
  EXPECT_LE(size.height(), 600);
}

// Qt's own dialogs and buttons speak Japanese once its translations are loaded.
TEST(QtServices, QtDialogsSpeakJapanese) {
  ASSERT_TRUE(install_japanese_translations(*QCoreApplication::instance()));
  QString cancel, look_in;
  answer_dialog<QFileDialog>([&](QFileDialog* dialog) {
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
      cancel = box->button(QDialogButtonBox::Cancel)->text();
    look_in = dialog->labelText(QFileDialog::LookIn);
    dialog->reject();
  });
  QtFileChooser().choose(FileChoice{.filter = "*.SIM|*.SIM"});
  EXPECT_EQ(cancel, QStringLiteral("キャンセル"));
  EXPECT_NE(look_in, QStringLiteral("Look in:"));
}

TEST(QtServices, InputBoxGivesTheTextOrNothingWhenCancelled) {
  QtInputBox input;
  QPoint place;
  answer_dialog<QInputDialog>([&](QInputDialog* dialog) {
    place = dialog->pos();
    dialog->setTextValue(QStringLiteral("1234.5"));
    dialog->accept();
  });
  EXPECT_EQ(input.ask("外周の面積", "外周面積入力", "100", 500, 750), "1234.5");
  EXPECT_EQ(place, QPoint(33, 50));  // 15 twips a pixel
  answer_dialog<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(input.ask("外周の面積", "外周面積入力", "100", 500, 500), "");
}

TEST(QtServices, MessageBoxOkAndCancel) {
  QtMessageBox messages;
  std::string title;
  answer_dialog<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle().toStdString();
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(messages.ask_ok_cancel("上書きしますか"));
  EXPECT_EQ(title, "確認 - Kelvara");
  answer_dialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  EXPECT_TRUE(messages.ask_ok_cancel("上書きしますか"));
  // The question comes before something is replaced: Enter answers Cancel.
  answer_dialog<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_FALSE(messages.ask_ok_cancel("上書きしますか"));
}

// The open dialog starts where the last survey was opened. A save dialog starts where its
// preset names, the survey's own folder, whatever was saved before and wherever; one without a
// folder starts where the survey was opened, never where an output of another job went nor in
// the folder the program runs in. Both are Qt's own dialog, the same on every desktop.
TEST(QtServices, SaveDialogsStartInTheSurveysFolderNotInTheLastOutputs) {
  testing::TempDir dir;
  for (const char* folder : {"in", "out", "job2"})
    std::filesystem::create_directories(dir.file(folder));
  const std::string survey = testing::write_bytes(dir, "in/a.SIM", "");
  MemorySettings remembered;
  QtFileChooser chooser;
  chooser.set_settings(&remembered);
  QString start, offered;
  bool native = true;
  const auto answer = [&](const std::string& path) {
    answer_dialog<QFileDialog>([&, path](QFileDialog* dialog) {
      start = dialog->directory().absolutePath();
      offered = dialog->selectedFiles().value(0);
      native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
      if (path.empty()) {
        dialog->reject();
        return;
      }
      dialog->selectFile(QString::fromStdString(path));
      static_cast<QDialog*>(dialog)->accept();
      if (dialog->isVisible()) dialog->reject();
    });
  };
  answer(survey);
  EXPECT_EQ(chooser.choose(FileChoice{.filter = "*.SIM|*.SIM"}), survey);
  EXPECT_FALSE(native);
  answer(dir.file("out/a_面積計算書.pdf"));
  EXPECT_EQ(
      chooser.choose(FileChoice{
          .filter = "PDF|*.pdf", .preset_name = dir.file("in/a_面積計算書.pdf"), .save = true}),
      dir.file("out/a_面積計算書.pdf"));
  answer("");
  chooser.choose(FileChoice{.filter = "*.SIM|*.SIM"});
  EXPECT_EQ(start.toStdString(), dir.file("in"));

  // The next job: its own folder and name, not the folder the last PDF went to.
  answer("");
  chooser.choose(FileChoice{
      .filter = "PDF|*.pdf", .preset_name = dir.file("job2/b_面積計算書.pdf"), .save = true});
  EXPECT_EQ(start.toStdString(), dir.file("job2"));
  EXPECT_EQ(offered.toStdString(), dir.file("job2/b_面積計算書.pdf"));
  // A bare name: where the survey was opened, not the last output's folder nor the folder
  // the program runs in.
  answer("");
  chooser.choose(FileChoice{.filter = "*.txt|*.txt", .preset_name = "面積一覧.txt", .save = true});
  EXPECT_EQ(start.toStdString(), dir.file("in"));
  EXPECT_EQ(offered.toStdString(), dir.file("in/面積一覧.txt"));
}

// Where the system's face writes no Japanese (a dialog face missing), one Japanese face serves
// the whole application; a face that writes Japanese is kept.
TEST(QtServices, AJapaneseUiFaceWhereTheSystemsFaceWritesNone) {
  if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
    GTEST_SKIP() << "no Japanese face is installed";
  const QString face = japanese_ui_face(QStringLiteral("DejaVu Serif"));
  ASSERT_FALSE(face.isEmpty());
  EXPECT_TRUE(QFontDatabase::writingSystems(face).contains(QFontDatabase::Japanese));
  EXPECT_EQ(japanese_ui_face(face), QString());
}

// Menus and message boxes take faces of their own from the system; where that face writes no
// Japanese they take the Japanese face too, at their own size.
TEST(QtServices, MenusAndMessageBoxesTakeTheJapaneseFaceAtTheirOwnSize) {
  if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
    GTEST_SKIP() << "no Japanese face is installed";
  const QFont menu = QApplication::font("QMenu");
  const QFont box = QApplication::font("QMessageBox");
  QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 13), "QMenu");
  QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 11), "QMessageBox");
  install_font_substitutions();
  const QFont menu_after = QApplication::font("QMenu");
  const QFont box_after = QApplication::font("QMessageBox");
  QApplication::setFont(menu, "QMenu");
  QApplication::setFont(box, "QMessageBox");
  for (const QFont& f : {menu_after, box_after}) {
    EXPECT_TRUE(
        QFontDatabase::writingSystems(QFontInfo(f).family()).contains(QFontDatabase::Japanese))
        << QFontInfo(f).family().toStdString();
  }
  EXPECT_EQ(menu_after.pointSize(), 13);
  EXPECT_EQ(box_after.pointSize(), 11);
}

// A refusal or a failure is a warning, a finished command is information, a question asks;
// each box says which in its title and icon.
TEST(QtServices, MessageBoxesSayWhatKindOfMessageTheyAre) {
  QtMessageBox messages;
  struct Seen {
    std::string title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool title_fits = false;  // the box is wider than its title, so no window system cuts it
  };
  const auto record = [](Seen& seen) {
    answer_dialog<QMessageBox>([&seen](QMessageBox* box) {
      seen = Seen{box->windowTitle().toStdString(), box->icon(),
                  box->width() > box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100};
      box->button(QMessageBox::Ok)->click();
    });
  };
  Seen warning, information, question;
  record(warning);
  messages.show("対象地番をクリックしてください");
  record(information);
  messages.inform("登録しました");
  record(question);
  messages.ask_ok_cancel("上書きしますか");
  EXPECT_EQ(warning.title, "注意 - Kelvara");
  EXPECT_EQ(warning.icon, QMessageBox::Warning);
  EXPECT_EQ(information.title, "お知らせ - Kelvara");
  EXPECT_EQ(information.icon, QMessageBox::Information);
  EXPECT_EQ(question.icon, QMessageBox::Question);
  for (const Seen* seen : {&warning, &information, &question})
    EXPECT_TRUE(seen->title_fits) << seen->title;
}

// Files to be written are chosen in a save dialog that completes a bare name with the file
// kind's suffix; the overwrite question comes from the dialog only when the command does not
// ask itself. A file to be read is chosen among existing files.
TEST(QtServices, SaveDialogsCompleteTheNameAndAskOnce) {
  testing::TempDir dir;
  testing::write_bytes(dir, "old.SIM", "");
  QtFileChooser chooser;

  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  int questions = 0;
  const auto type_name = [&](const char* name) {
    answer_dialog<QFileDialog>([&mode, &questions, name](QFileDialog* dialog) {
      mode = dialog->acceptMode();
      dialog->selectFile(QString::fromLatin1(name));
      // An overwrite question, if one comes, is counted and answered yes.
      QTimer::singleShot(0, [&questions] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          ++questions;
          box->button(QMessageBox::Yes)->click();
        }
      });
      static_cast<QDialog*>(dialog)->accept();
      if (dialog->isVisible()) dialog->reject();
    });
  };
  FileChoice sima{
      .filter = "*.SIM|*.SIM", .preset_name = dir.file("x"), .save = true, .default_suffix = "SIM"};
  type_name("export1");
  EXPECT_EQ(chooser.choose(sima), dir.file("export1.SIM"));
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
  type_name("old");  // the export asks about an existing file itself
  EXPECT_EQ(chooser.choose(sima), dir.file("old.SIM"));
  EXPECT_EQ(questions, 0);

  testing::write_bytes(dir, "areas.txt", "");
  FileChoice text{.filter = "*.txt|*.txt",
                  .preset_name = dir.file("x"),
                  .save = true,
                  .default_suffix = "txt",
                  .ask_overwrite = true};
  type_name("areas");
  EXPECT_EQ(chooser.choose(text), dir.file("areas.txt"));
  EXPECT_EQ(questions, 1);

  QFileDialog::FileMode file_mode = QFileDialog::AnyFile;
  answer_dialog<QFileDialog>([&](QFileDialog* dialog) {
    mode = dialog->acceptMode();
    file_mode = dialog->fileMode();
    dialog->reject();
  });
  EXPECT_EQ(chooser.choose(FileChoice{.filter = "*.SIM|*.SIM"}), std::nullopt);
  EXPECT_EQ(mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(file_mode, QFileDialog::ExistingFile);
}

}  // namespace
}  // namespace kelvara

namespace kelvara {
namespace {

TEST(QtServices, LauncherFindsProgramFilesOnly) {
  testing::TempDir dir;
  const std::string viewer = testing::write_bytes(dir, "tolvexmini", "#!/bin/sh\n");
  std::filesystem::create_directory(dir.path() / "tolvex");
  QtLauncher launcher;
  EXPECT_TRUE(launcher.exists(viewer));
  EXPECT_FALSE(launcher.exists(dir.file("tolvex")));  // a folder of that name is no viewer
  EXPECT_FALSE(launcher.exists(dir.file("missing")));
}

}  // namespace
}  // namespace kelvara

namespace kelvara {
namespace {

// The user's settings file: an ordinary one is read and written; a named pipe in its place (the
// program would wait for a writer before its window opened) or a file far larger than any
// settings are not read, and the program starts without remembered settings.
TEST(QtSettings, OnlyAnOrdinarySettingsFileOfSensibleSizeIsRead) {
  testing::TempDir home;
  const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.path().string()));
  const std::filesystem::path folder = home.path() / "Kelvara";
  std::filesystem::create_directory(folder);
  const std::string file = (folder / "kelvara.conf").string();

  testing::write_bytes(home, "Kelvara/kelvara.conf", "[report]\ncity=octopus\n");
  {
    QtSettings settings;
    EXPECT_EQ(settings.value("report/city"), "octopus");
    settings.set_value("report/writer", "someone");
  }
  EXPECT_NE(testing::read_bytes(file).find("writer=someone"), std::string::npos);

  testing::write_bytes(home, "Kelvara/kelvara.conf",
                       "[report]\ncity=octopus\n" + std::string(2 * 1024 * 1024, ';') + "\n");
  EXPECT_EQ(QtSettings().value("report/city"), std::nullopt);

  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  auto opened = std::async(std::launch::async, [] { return QtSettings().value("report/city"); });
  const bool waited = opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
  if (waited) ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));  // lets a reader go on
  EXPECT_FALSE(waited) << "the settings were read from a named pipe";
  EXPECT_EQ(opened.get(), std::nullopt);
  qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
}  // namespace kelvara
