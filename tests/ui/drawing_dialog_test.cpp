// The drawing dialog with scripted services: what it reads from the information file beside
// the survey, what it writes back, and what its buttons write or refuse.
#include "drawing/desktop/drawing_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "core/sima_reader.h"
#include "platform/scripted.h"
#include "tests/support/test_support.h"

namespace kelvara::drawing {
namespace {

// Lot 12-3, a square of 10 m, and a point T1 of no lot; the information names its neighbour.
// clang-format off
const std::vector<std::string> kSurvey = {
    "A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,0,10,",
    "A01,5,T1,-20,-20,",
    "D00,1,12-3,1,", "B01,1,K1,", "B01,2,K2,", "B01,3,K3,", "B01,4,K4,"};
// clang-format on

const char* const kInfo =
    "district = \"南島原市加津佐町字野田\"\n"
    "zone = 2\n"
    "surveyed = 2026-11-20\n"
    "applicant = \"山田太郎\"\n"
    "[land_category]\n\"12-3\" = \"宅地\"\n\"99\" = \"畑\"\n"
    "[markers]\n\"K1\" = \"コンクリート杭\"\n"
    "[control_points]\n\"T1\" = \"4級基準点T1\"\n"
    "[neighbours]\n\"12-4\" = \"K2,K3\"\n";

// Each test writes the survey, and the information file when one is given, into its own TempDir,
// loads the survey and opens the dialog for lot 12-3 with the scripted services. dir is declared
// first and dialog last, so the dialog is destroyed before the store, services and folder.
class DrawingDialogTest : public ::testing::Test {
 protected:
  void open(const char* info_text) {
    survey = testing::write_sima(dir, "a.SIM", kSurvey);
    // With nullptr no information file is written and info_path stays empty.
    if (info_text != nullptr) info_path = testing::write_bytes(dir, "a.drawing.toml", info_text);
    SurveyStore loaded;
    // The load's messages go to quiet, so platform.messages, which the tests count, holds only
    // what the dialog says.
    ScriptedMessages quiet;
    ASSERT_EQ(load_sima_file(loaded, survey, true, quiet, UndefinedPoints::kGathered).status,
              LoadStatus::kLoaded);
    store = std::move(loaded);
    SurveyLots lots = survey_input(store, {"12-3"});
    dialog = std::make_unique<DrawingDialog>(
        DrawingSubject{survey, std::move(lots.input), std::move(lots.unknown)}, platform.services(),
        system_font_finder());
    QApplication::processEvents();  // a message the dialog says once it is up
  }
  template <class T>
  T* child(const char* name) {
    // Controls are found by object name. A missing one records a failure and comes back as null.
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) ADD_FAILURE() << "no control " << name;
    return w;
  }
  void type(const char* name, const QString& text) {
    child<QLineEdit>(name)->setText(text);
    // refresh runs after setText, so the layout and the labels follow the typed text before the
    // test reads them.
    dialog->refresh();
  }
  void press(const char* name) { child<QPushButton>(name)->click(); }
  QString missing_text() { return child<QLabel>("missing")->text(); }

  testing::TempDir dir;
  std::string survey;
  std::string info_path;
  SurveyStore store;
  ScriptedServices platform;
  std::unique_ptr<DrawingDialog> dialog;
};

TEST_F(DrawingDialogTest, FieldsComeFromTheFileAndTheMissingItemFollowsThem) {
  open(kInfo);
  EXPECT_EQ(child<QLineEdit>("district")->text(), QStringLiteral("南島原市加津佐町字野田"));
  EXPECT_EQ(child<QComboBox>("zone")->currentData().toInt(), 2);
  EXPECT_EQ(child<QLineEdit>("surveyed")->text(), QStringLiteral("2026-11-20"));
  // The label beside the box gives the surveyed day converted to the era form.
  EXPECT_EQ(child<QLabel>("surveyed_era")->text(), QStringLiteral("令和8年11月20日"));
  // No date of drawing in the file: today's, which the clock gives.
  EXPECT_EQ(child<QLineEdit>("drawn")->text(), QStringLiteral("2026-12-13"));
  // Object names join a section of the file and a key, as land_category:12-3 and markers:K1.
  EXPECT_EQ(child<QComboBox>("land_category:12-3")->currentText(), QStringLiteral("宅地"));
  EXPECT_EQ(child<QComboBox>("markers:K1")->currentText(), QStringLiteral("コンクリート杭"));
  // The file names no marker for K4, so its box starts empty.
  EXPECT_TRUE(child<QComboBox>("markers:K4")->currentText().isEmpty());
  // T1 belongs to no lot, yet its description appears in row 0, column 1 of the control-point
  // table.
  EXPECT_EQ(child<QTableWidget>("control_points")->item(0, 1)->text(),
            QStringLiteral("4級基準点T1"));

  // With the file's values read, the author is the one item still missing, because the file does
  // not give it.
  EXPECT_EQ(dialog->layout().missing, std::vector<std::string>{"作成者"});
  EXPECT_TRUE(missing_text().contains(QStringLiteral("・作成者")));
  ASSERT_FALSE(dialog->layout().sheets.empty());
  type("author", QStringLiteral("土地家屋調査士 鈴木一郎"));
  EXPECT_TRUE(dialog->layout().missing.empty());
  EXPECT_FALSE(missing_text().contains(QStringLiteral("作成者")));
  // A typed date that is not a day is missing again, and said so beside the box.
  type("surveyed", QStringLiteral("2026-02-30"));
  EXPECT_EQ(dialog->layout().missing, std::vector<std::string>{"測量年月日"});
  EXPECT_EQ(child<QLabel>("surveyed_era")->text(), QStringLiteral("日付は 2026-11-20 の形で"));
  // The orientation reaches the sheet.
  child<QComboBox>("orientation")->setCurrentIndex(1);
  dialog->refresh();
  EXPECT_TRUE(dialog->layout().sheets.front().portrait);
}

// The dialog's pre-flight is the drawing's: blanks are no value, and the dates are judged
// against the clock's today (2026-12-13 in the scripted services) and against each other.
TEST_F(DrawingDialogTest, BlanksAndDatesOutOfOrderOrFarAheadAreMissing) {
  open(kInfo);
  // An ideographic space followed by an ASCII space counts as blank, so the author is still
  // missing.
  type("author", QStringLiteral("\u3000 "));
  EXPECT_EQ(dialog->layout().missing, std::vector<std::string>{"作成者"});
  type("author", QStringLiteral("鈴木一郎"));
  // A drawing date years after the clock's today becomes the single missing item. Its text gives
  // the date in era form and the 30-day span from today.
  type("drawn", QStringLiteral("2099-01-01"));
  ASSERT_EQ(dialog->layout().missing.size(), 1u);
  EXPECT_TRUE(
      dialog->layout().missing[0].starts_with("作成年月日（令和81年1月1日は今日から 30 日"));
  // A drawing date one day before the surveyed date makes the surveyed date the missing item,
  // judged against the drawing date.
  type("drawn", QStringLiteral("2026-11-19"));
  EXPECT_EQ(dialog->layout().missing,
            std::vector<std::string>{
                "測量年月日（令和8年11月20日は作成年月日 令和8年11月19日 より後です）"});
}

TEST_F(DrawingDialogTest, PdfBesideTheSurveyAndTheInformationSavedBack) {
  open(kInfo);
  type("author", QStringLiteral("鈴木一郎"));
  const std::string pdf = dir.file("out.pdf");
  // The scripted file service answers the save dialog with this path and records each request.
  platform.files.answers.push_back(pdf);
  press("save_pdf");
  ASSERT_EQ(platform.files.requests.size(), 1u);
  const FileChoice& choice = platform.files.requests.front();
  // The name offered is the survey's stem with a suffix and .pdf, in the survey's folder.
  EXPECT_EQ(choice.preset_name, dir.file("a_地積測量図.pdf"));
  EXPECT_TRUE(choice.save);
  EXPECT_TRUE(choice.ask_overwrite);
  EXPECT_EQ(testing::read_bytes(pdf).substr(0, 5), "%PDF-");
  ASSERT_EQ(platform.messages.informed.size(), 1u) << platform.messages.shown.front();
  // The message after saving gives the drawing's scale.
  EXPECT_NE(platform.messages.informed.front().find("1/250"), std::string::npos);
  // The file beside the survey now holds what the drawing shows, the other lot's entry kept.
  const InfoRead saved = read_info(info_path);
  ASSERT_TRUE(saved.info) << saved.error;
  EXPECT_EQ(saved.info->author, "鈴木一郎");
  // The entry for lot 99, which is not drawn, survives the write-back.
  EXPECT_EQ(saved.info->land_category.at("99"), "畑");
  EXPECT_EQ(saved.info->markers.at("K1"), "コンクリート杭");
}

TEST_F(DrawingDialogTest, NothingIsWrittenWhileAnItemIsMissingUnlessADraft) {
  open(kInfo);  // no author
  const std::string tiff = dir.file("out.tif");
  platform.files.answers.push_back(tiff);
  press("save_tiff");
  EXPECT_TRUE(platform.files.requests.empty());  // refused before a file is asked for
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown.front().find("・作成者"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tiff));

  // With draft checked, the same button writes even though the author is still missing. It takes
  // the answer queued before the first press, which the refused press never used.
  child<QCheckBox>("draft")->setChecked(true);
  press("save_tiff");
  const std::string bytes = testing::read_bytes(tiff);
  ASSERT_GE(bytes.size(), 4u);
  // A TIFF starts with either its little-endian or its big-endian byte-order mark.
  EXPECT_TRUE(bytes.substr(0, 4) == std::string("II*\0", 4) ||
              bytes.substr(0, 4) == std::string("MM\0*", 4));
}

TEST_F(DrawingDialogTest, AnUnreadableInformationFileIsReplacedOnlyWhenAgreed) {
  // zone holds a string where a number is expected, so the whole file fails to read.
  const char* broken = "district = \"野田\"\nzone = \"nine\"\n";
  open(broken);
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown.front().find("a.drawing.toml"), std::string::npos);
  // An unreadable file fills no field, not even the district it does give.
  EXPECT_TRUE(child<QLineEdit>("district")->text().isEmpty());

  type("district", QStringLiteral("加津佐町"));
  // The question whether to replace the file is answered no and then yes. The no leaves the old
  // bytes exactly as they were.
  platform.messages.answers = {false};
  press("save_info");
  EXPECT_EQ(testing::read_bytes(info_path), broken);
  platform.messages.answers = {true};
  press("save_info");
  const InfoRead saved = read_info(info_path);
  ASSERT_TRUE(saved.info) << saved.error;
  EXPECT_EQ(saved.info->district, "加津佐町");
}

TEST(DrawingDates, TypedForms) {
  struct Case {
    const char* text;
    std::optional<Date> date;
  };
  // Full-width digits and dots, slashes, and surrounding spaces are accepted. A leap day is
  // accepted only in a leap year. Eight digits without separators, the era form and the empty
  // string give no date.
  const Case cases[] = {
      {"2026-11-20", Date{2026, 11, 20}},
      {" 2026/1/5 ", Date{2026, 1, 5}},
      {"２０２６．１１．２０", Date{2026, 11, 20}},
      {"2024-02-29", Date{2024, 2, 29}},
      {"2026-02-29", std::nullopt},
      {"20261120", std::nullopt},
      {"令和8年11月20日", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Date> got = parse_date_text(c.text);
    // Whether there is a date is checked first, so the fields are compared only when both sides
    // have one.
    ASSERT_EQ(got.has_value(), c.date.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->year, c.date->year) << c.text;
      EXPECT_EQ(got->month, c.date->month) << c.text;
      EXPECT_EQ(got->day, c.date->day) << c.text;
    }
  }
}

}  // namespace
}  // namespace kelvara::drawing
