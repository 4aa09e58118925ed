#include "ui/sima_option_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "sima_export/sima_writer.h"
#include "tests/support/test_support.h"
#include "ui/window_actions.h"

namespace kelvara {
namespace {

// A main window stand-in with the context the real window hands to the SIMA actions.
struct Window {
  // Works on the given data set, or on an empty one of its own.
  explicit Window(SurveyStore* data = nullptr)
      : owned(data == nullptr ? std::make_unique<SurveyStore>() : nullptr),
        store(data == nullptr ? *owned : *data) {}

  // Holds a store only when none is passed. It is declared before store because members start in
  // declaration order and store's initializer dereferences owned.
  std::unique_ptr<SurveyStore> owned;
  SurveyStore& store;
  ScriptedServices platform;
  RecordingPrinter printer;
  QWidget main;
  ListSelection list;
  MainSettings settings;
  std::vector<bool> list_enabled;  // every change of List1's enabled state
  // Declared after every member it refers to, so they all exist when it is built. The lambdas read
  // list and settings on each call, which lets a test assign w.list after construction.
  WindowContext ctx{store,
                    platform.services(),
                    printer,
                    &main,
                    [this] { return list; },
                    [this] { return settings; },
                    [this](bool enabled) { list_enabled.push_back(enabled); },
                    {}};

  // Found by object name among main's children, recursively, so this is null once the dialog has
  // been deleted.
  QDialog* dialog() { return main.findChild<QDialog*>(QStringLiteral("simaoption")); }
  QDialog* open() {
    open_sima_options(ctx);
    return dialog();
  }
  template <typename T>
  T* control(const char* name) {
    // Null when no dialog is open, so the accessors below return null instead of searching a
    // deleted widget.
    QDialog* d = dialog();
    return d == nullptr ? nullptr : d->findChild<T*>(QString::fromLatin1(name));
  }
  QCheckBox* check1() { return control<QCheckBox>("Check1"); }
  QLineEdit* text1() { return control<QLineEdit>("Text1"); }
  QLineEdit* text2() { return control<QLineEdit>("Text2"); }
  QPushButton* ok() { return control<QPushButton>("Command1"); }
  // A closed dialog is deleted by the event loop.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST(SimaOptionDialog, FirstOpeningShowsOneInBothBoxes) {
  Window w;
  QDialog* dialog = w.open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("SIMA オプション"));
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(w.check1()->isChecked());
  EXPECT_EQ(w.check1()->text(), QStringLiteral("座標を圧縮する"));
  EXPECT_FALSE(w.text1()->isEnabled());
  EXPECT_EQ(w.text1()->text(), QStringLiteral(" 1"));
  EXPECT_EQ(w.text2()->text(), QStringLiteral(" 1"));
  EXPECT_EQ(w.text2()->maxLength(), 6);
  EXPECT_TRUE(w.ok()->isDefault());
  EXPECT_EQ(w.ctx.sima_options.point_start, 1);
  EXPECT_EQ(w.ctx.sima_options.parcel_start, 1);

  // A second open reuses the open dialog, which the count of QDialog children under main shows.
  w.open();  // one dialog at a time
  EXPECT_EQ(w.main.findChildren<QDialog*>().size(), 1);

  w.check1()->click();  // effective at once, before OK
  EXPECT_TRUE(w.ctx.sima_options.renumber);
  EXPECT_TRUE(w.text1()->isEnabled());
  w.check1()->click();
  EXPECT_FALSE(w.ctx.sima_options.renumber);
  EXPECT_FALSE(w.text1()->isEnabled());
}

TEST(SimaOptionDialog, OkChecksBothNumbers) {
  const std::string point = "座標登録開始番号は、1以上　489999以下にしてください";
  const std::string parcel = "画地登録開始番号は、1以上　40000以下にしてください";
  struct Case {
    bool renumber;
    QString point_text, parcel_text;
    std::vector<std::string> messages;
    const char* focus;  // the box that holds the focus afterwards, when the dialog stays open
    std::int32_t point_stored, parcel_stored;
  };
  // The stored values show that OK writes both numbers before checking them. "1e12" is expected to
  // be stored as the int32 maximum, and "2.5" as 2. With renumbering off the point box raises no
  // message. When both numbers fail, both messages appear and the focus ends in Text2.
  const Case cases[] = {
      {true, "489999", "40000", {}, nullptr, 489999, 40000},
      {true, "490000", "1", {point}, "Text1", 490000, 1},
      {true, "0", "1", {point}, "Text1", 0, 1},
      {false, "abc", "2.5", {}, nullptr, 0, 2},  // the point box is not checked
      {true, "1", "40001", {parcel}, "Text2", 1, 40001},
      {true, "1", "0", {parcel}, "Text2", 1, 0},
      {true, "0", "0", {point, parcel}, "Text2", 0, 0},
      {true, "1e12", "1", {point}, "Text1", 2147483647, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point_text.toStdString() + " / " + c.parcel_text.toStdString());
    Window w;
    QDialog* dialog = w.open();
    if (c.renumber) w.check1()->click();
    w.text1()->setText(c.point_text);
    w.text2()->setText(c.parcel_text);
    w.ok()->click();
    EXPECT_EQ(w.platform.messages.shown, c.messages);
    EXPECT_EQ(w.ctx.sima_options.point_start, c.point_stored);  // stored at once, valid or not
    EXPECT_EQ(w.ctx.sima_options.parcel_start, c.parcel_stored);
    if (c.focus == nullptr) {
      EXPECT_FALSE(dialog->isVisible());
      continue;
    }
    EXPECT_TRUE(dialog->isVisible());
    QLineEdit* box = w.control<QLineEdit>(c.focus);
    // The failing box gets the focus with its whole text selected, so the next typing replaces it.
    EXPECT_EQ(dialog->focusWidget(), box);
    EXPECT_EQ(box->selectedText(), box->text());
  }
}

TEST(SimaOptionDialog, ClosingReplacesNumbersOutOfRangeByOne) {
  Window w;
  QDialog* dialog = w.open();
  w.text2()->setText(QStringLiteral("0"));
  // Closing by the frame shows its own message, worded without 以下, and replaces the out-of-range
  // parcel start with 1.
  dialog->close();  // the close box
  EXPECT_EQ(w.platform.messages.shown,
            std::vector<std::string>{"画地登録開始番号は、1以上　40000にしてください"});
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(w.ctx.sima_options.parcel_start, 1);
  // Only after the deferred delete runs does the lookup by name come back empty.
  w.settle();
  EXPECT_EQ(w.dialog(), nullptr);

  // Renumbering on and a point start of 0 left by a failed OK: the main window closes.
  w.open();
  w.check1()->click();
  w.text1()->setText(QStringLiteral("0"));
  w.ok()->click();
  close_sima_options(w.ctx);
  EXPECT_EQ(w.platform.messages.shown.back(),
            "座標登録開始番号は、1以上　489999以下にしてください");
  // The count of three includes the close message from the first half of this test, then OK's
  // message, then the closing one.
  EXPECT_EQ(w.platform.messages.shown.size(), 3u);  // OK's message and the closing one
  EXPECT_EQ(w.ctx.sima_options.point_start, 1);
  EXPECT_TRUE(w.ctx.sima_options.renumber);
}

TEST(SimaOptionDialog, EnterPressesOk) {
  Window w;
  QDialog* dialog = w.open();
  w.text2()->setText(QStringLiteral("25"));
  w.text2()->setFocus();
  QTest::keyClick(w.text2(), Qt::Key_Return);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(w.ctx.sima_options.parcel_start, 25);
}

TEST(SimaOptionDialog, ReopeningShowsTheNumbersAnExportAdvanced) {
  auto data = testing::load_lines({"A01,1,A,0,0,", "A01,2,B,1,0,", "A01,3,C,1,1,", "A01,4,D,0,1,",
                                   "A01,5,E,0,2,", "D00,1,1,1,", "B01,1,A,", "B01,2,B,", "B01,3,C,",
                                   "B01,4,D,", "B01,5,E,"});
  data->select_rows({0});
  Window w(data->store.get());
  w.open();
  w.check1()->click();
  w.ok()->click();
  w.settle();
  // Five points renumbered from 1, the numbers taken as an export that wrote its file does.
  w.ctx.sima_options = sima_file_text(w.store, data->list, MainSettings{}, w.ctx.sima_options).next;

  w.open();
  EXPECT_TRUE(w.check1()->isChecked());
  EXPECT_TRUE(w.text1()->isEnabled());
  // The boxes show the numbers with a leading blank, as the first opening's " 1" also does.
  EXPECT_EQ(w.text1()->text(), QStringLiteral(" 6"));
  EXPECT_EQ(w.text2()->text(), QStringLiteral(" 2"));
}

TEST(SimaActions, ListIsDisabledWhileTheExportOrThePlotRuns) {
  auto data = testing::load_lines({"A01,1,A,0,0,", "D00,1,1,1,", "B01,1,A,"});
  Window w(data->store.get());
  w.list = data->list;
  w.list.select_all_parcels();
  // Each action disables the list and enables it again afterwards, even when the file choice is
  // cancelled. list_enabled records those changes in order.
  run_sima_export(w.ctx);  // the file choice is cancelled
  EXPECT_EQ(w.list_enabled, (std::vector<bool>{false, true}));
  run_plot(w.ctx);
  EXPECT_EQ(w.list_enabled, (std::vector<bool>{false, true, false, true}));
  // The plot leaves SIMA text on the clipboard. The first 14 characters are its header line with a
  // CR LF ending.
  EXPECT_EQ(w.platform.clipboard.content.substr(0, 14), "Z00,NEW_SIMA\r\n");
}

}  // namespace
}  // namespace kelvara
