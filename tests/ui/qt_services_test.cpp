#include "platform/qt/qt_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <filesystem>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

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
  const auto chosen = chooser.choose(FileChoice{"テキスト登録", "*.txt|*.txt", existing});
  EXPECT_EQ(title, "テキスト登録");
  EXPECT_EQ(filter, "*.txt (*.txt)");
  EXPECT_EQ(preset, QStringList{QString::fromStdString(existing)});
  EXPECT_EQ(chosen, dir.file("new.txt"));

  answer_dialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(chooser.choose(FileChoice{"", "*.SIM|*.SIM", ""}), std::nullopt);

  // A choice to save shows a save dialog (which asks before replacing a file).
  EXPECT_EQ(QtFileChooser::qt_filter("PDF|*.pdf"), "PDF (*.pdf)");
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  answer_dialog<QFileDialog>([&mode](QFileDialog* dialog) {
    mode = dialog->acceptMode();
    dialog->reject();
  });
  EXPECT_EQ(chooser.choose(FileChoice{"PDF ファイルに保存", "PDF|*.pdf", "", true}), std::nullopt);
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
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
  EXPECT_EQ(title, "Kelvara");
  answer_dialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  EXPECT_TRUE(messages.ask_ok_cancel("上書きしますか"));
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
