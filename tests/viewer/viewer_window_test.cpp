// The viewer window on the offscreen platform with scripted services: the empty state, the
// clicks, the parcel list, the measure tool, the zoom about the cursor, the findings of the
// geometry checks and File > エクスポート.
#include "viewer/desktop/viewer_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <cerrno>
#include <filesystem>
#include <tuple>

#include "platform/scripted.h"
#include "platform/text_file.h"
#include "sima_export/plot.h"
#include "tests/support/test_support.h"
#include "tests/viewer/two_lots.h"
#include "viewer/desktop/comparison_panel.h"
#include "viewer/desktop/export_dialog.h"
#include "viewer/desktop/findings_panel.h"
#include "viewer/desktop/layer_panel.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/parcel_list_panel.h"
#if KELVARA_WITH_GIS
#include "tests/gis_export/ogr_read.h"
#endif

namespace kelvara::viewer {
namespace {

#if KELVARA_WITH_GIS
// Lot 1 is the square X 0-10, Y 0-10 walked counter-clockwise as the map shows it; lot 2, the
// square X 5-15, Y 5-15, overlaps it by 25 m² around X 7.5, Y 7.5. Lot 3, X 40-50, Y 0-10, is
// walked clockwise; lot 4 runs beside it 5 cm to the east, leaving a sliver of 0.5 m². Point 13
// is a station that bounds no parcel.
// clang-format off
const std::vector<std::string> kFindings = {
    "G00,01,重なり,",
    "A01,1,a,0,0,",    "A01,2,b,0,10,",     "A01,3,c,10,10,",    "A01,4,d,10,0,",
    "A01,5,e,5,5,",    "A01,6,f,5,15,",     "A01,7,g,15,15,",    "A01,8,h,15,5,",
    "A01,9,i,40,0,",   "A01,10,j,50,0,",    "A01,11,k,50,10,",   "A01,12,l,40,10,",
    "A01,13,K13,30,30,",
    "A01,14,m,40,10.05,", "A01,15,n,50,10.05,", "A01,16,o,50,20,", "A01,17,p,40,20,",
    "D00,1,1,", "B01,1,", "B01,2,",  "B01,3,",  "B01,4,",
    "D00,2,2,", "B01,5,", "B01,6,",  "B01,7,",  "B01,8,",
    "D00,3,3,", "B01,9,", "B01,10,", "B01,11,", "B01,12,",
    "D00,4,4,", "B01,14,", "B01,15,", "B01,16,", "B01,17,"};
// clang-format on
#endif

class ViewerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<ViewerWindow>(platform.services());
    window->resize(1000, 700);
    window->show();
  }
  void open_survey() {
    window->show_document(open_file(testing::write_sima(dir, "survey.SIM", kTwoLots)));
    ASSERT_NE(window->document(), nullptr);
    ASSERT_TRUE(window->document()->loaded());
  }
  QPoint at(const geometry::Point& p) const {
    return window->map()->transform().to_device(p).toPoint();
  }
  std::size_t parcel(const std::string& label) const {
    const auto& parcels = window->document()->model.parcels;
    for (std::size_t i = 0; i < parcels.size(); ++i) {
      if (parcels[i].label == label) return i;
    }
    return parcels.size();
  }

  // Runs answer on the export dialog once it shows (the window's handler waits in exec()).
  template <class Answer>
  void answer_export_dialog(Answer answer) {
    QTimer::singleShot(0, [answer] {
      auto* dialog = qobject_cast<ExportDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      answer(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
  }
  static void choose(QDialog* dialog, const char* combo, int data) {
    auto* box = dialog->findChild<QComboBox*>(QString::fromUtf8(combo));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findData(data));
  }

  testing::TempDir dir;
  ScriptedServices platform;
  std::unique_ptr<ViewerWindow> window;
};

TEST_F(ViewerWindowTest, AnEmptyClipboardSaysSoAndOffersToOpenAFile) {
  // An image leaves no text on the clipboard; a huge text is refused before it is read.
  const std::pair<std::string, const char*> cases[] = {
      {"", "テキストがありません"},
      {"no survey here\n", "座標データ（A01）がない"},
      {std::string(kMaxInputBytes + 10, 'A'), "大きすぎる"}};
  for (const auto& [content, says] : cases) {
    platform.clipboard.content = content;
    window->open_clipboard();
    window->wait_for_load();
    ASSERT_NE(window->document(), nullptr);
    EXPECT_FALSE(window->document()->loaded());
    EXPECT_NE(window->document()->error.find(says), std::string::npos) << window->document()->error;
    QPushButton* open = nullptr;
    for (QPushButton* b : window->map()->findChildren<QPushButton*>()) {
      if (b->text().startsWith(QStringLiteral("ファイルを開く"))) open = b;
    }
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisibleTo(window.get()));
    // The button asks for a file; the chosen one is shown.
    platform.files.answers.push_back(testing::write_sima(dir, "chosen.SIM", kTwoLots));
    open->click();
    window->wait_for_load();
    EXPECT_TRUE(window->document()->loaded());
    EXPECT_EQ(window->document()->model.parcels.size(), 2u);
    EXPECT_FALSE(open->isVisibleTo(window.get()));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("東町")));
  }
}

TEST_F(ViewerWindowTest, ADroppedFileIsOpened) {
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(
      QString::fromStdString(testing::write_sima(dir, "dropped.SIM", kTwoLots)))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  window->wait_for_load();
  ASSERT_TRUE(window->document()->loaded()) << window->document()->error;
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("dropped.SIM")));
  delete mime;
}

TEST_F(ViewerWindowTest, PdfIsSavedThroughASaveDialogAndNeverOverTheOpenedFile) {
  const std::string survey = testing::write_sima(dir, "survey.SIM", kTwoLots);
  window->show_document(open_file(survey));
  const std::string survey_bytes = testing::read_bytes(survey);
  // The opened survey file chosen (as a surveyor might click it in the dialog): refused with
  // the file layer's message, the survey file unchanged, the status line silent.
  platform.files.answers.push_back(survey);
  window->output_sheet(SheetOptions{}, ViewerWindow::SheetChoice::kPdf);
  ASSERT_EQ(platform.files.requests.size(), 1u);
  const FileChoice& asked = platform.files.requests[0];
  EXPECT_TRUE(asked.save);  // a save dialog: a new name is a name, not "file not found"
  EXPECT_TRUE(asked.ask_overwrite);
  EXPECT_EQ(asked.default_suffix, "pdf");
  EXPECT_EQ(asked.preset_name, dir.file("survey.pdf"));  // beside the survey, under its name
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown[0].find("読み込んだ SIMA ファイルそのものです"),
            std::string::npos)
      << platform.messages.shown[0];
  EXPECT_TRUE(platform.messages.informed.empty());
  EXPECT_EQ(testing::read_bytes(survey), survey_bytes);
  EXPECT_FALSE(window->statusBar()->currentMessage().contains(QStringLiteral("保存しました")));

  // A new name is written, and the status line names the file.
  const std::string pdf = dir.file("sheet.pdf");
  platform.files.answers.push_back(pdf);
  window->output_sheet(SheetOptions{}, ViewerWindow::SheetChoice::kPdf);
  EXPECT_EQ(testing::read_bytes(pdf).substr(0, 5), "%PDF-");
  EXPECT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("PDF を保存しました: sheet.pdf"));

  // Cancelled in the progress: nothing written, and said so as information.
  const std::string cancelled = dir.file("cancelled.pdf");
  platform.files.answers.push_back(cancelled);
  platform.progress.stop_at = 0;
  window->output_sheet(SheetOptions{}, ViewerWindow::SheetChoice::kPdf);
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  ASSERT_EQ(platform.messages.informed.size(), 1u);
  EXPECT_NE(platform.messages.informed[0].find("取り消しました"), std::string::npos);
}

// The print dialog's own PDF output (its printer set to a file) goes through the file layer too:
// the opened survey file is refused as in PDF に保存, and a new name is written.
TEST_F(ViewerWindowTest, ThePrintDialogsPdfOutputIsWrittenAsEveryFile) {
  const std::string survey = testing::write_sima(dir, "survey.SIM", kTwoLots);
  window->show_document(open_file(survey));
  const std::string survey_bytes = testing::read_bytes(survey);
  for (const std::string& target : {survey, dir.file("printed.pdf")}) {
    QTimer::singleShot(0, [&target] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog->printer()->setOutputFileName(QString::fromStdString(target));
      dialog->done(QDialog::Accepted);
    });
    window->output_sheet(SheetOptions{}, ViewerWindow::SheetChoice::kPrint);
  }
  EXPECT_EQ(testing::read_bytes(survey), survey_bytes);
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown[0].find("読み込んだ SIMA ファイルそのものです"),
            std::string::npos)
      << platform.messages.shown[0];
  EXPECT_EQ(testing::read_bytes(dir.file("printed.pdf")).substr(0, 5), "%PDF-");
}

TEST_F(ViewerWindowTest, TheLotFilterFindsALotAsTheFileAndTheMainWindowSpellIt) {
  // The file spells the lot in full-width digits; the list shows what the load stored.
  window->show_document(open_file(testing::write_sima(
      dir, "noda.SIM",
      {"A01,1,a,0,0,", "A01,2,b,0,10,", "A01,3,c,10,10,", "D00,1,野田第４,1,", "B01,1,", "B01,2,",
       "B01,3,", "D00,2,野田第５,1,", "B01,1,", "B01,2,", "B01,3,"})));
  ASSERT_TRUE(window->document()->loaded());
  const auto lots_shown = [this] {
    std::vector<std::string> lots;
    for (const std::size_t p : window->parcel_list()->shown_parcels())
      lots.push_back(window->document()->model.parcels[p].label);
    return lots;
  };
  const std::pair<const char*, std::size_t> cases[] = {
      {"野田第４", 1}, {"野田第4", 1}, {" 野田第４ ", 1}, {"野田", 2}, {"第６", 0}, {"", 2}};
  for (const auto& [typed, found] : cases) {
    window->parcel_list()->filter_box()->setText(QString::fromUtf8(typed));
    EXPECT_EQ(lots_shown().size(), found) << typed;
  }
  window->parcel_list()->filter_box()->setText(QStringLiteral("野田第４"));
  ASSERT_EQ(lots_shown().size(), 1u);
  EXPECT_EQ(window->document()->model.parcels[window->parcel_list()->shown_parcels()[0]].label,
            window->document()->model.parcels[parcel(lots_shown()[0])].label);
}

TEST_F(ViewerWindowTest, ThePlotsTitleAndFilesNameTheSurveyFileNotItsWholePath) {
  // A plot text names the survey file the main window loaded by its whole path.
  testing::TempDir survey_dir;
  const std::string survey = testing::write_sima(survey_dir, "東町.SIM", kTwoLots);
  auto loaded = testing::load_path(survey);
  loaded->list.select_all_parcels();
  MainSettings settings;
  settings.label_caption = survey;
  window->show_document(open_text(plot_text(*loaded->store, loaded->list, settings)));
  ASSERT_TRUE(window->document()->loaded());
  const QString folder = QFileInfo(QString::fromStdString(survey_dir.path().string())).fileName();
  // Named as the file itself is, its work title (東町) first; the sheet's title is the work's.
  EXPECT_EQ(window->windowTitle(),
            QStringLiteral("東町 — 東町.SIM（%1） — tolvexmini").arg(folder));
  EXPECT_EQ(window->document()->model.title, "東町");
  EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("/")));
  // Its files are offered beside the survey file, under its name.
  platform.files.answers.push_back(std::nullopt);
  window->output_sheet(SheetOptions{}, ViewerWindow::SheetChoice::kPdf);
  ASSERT_EQ(platform.files.requests.size(), 1u);
  EXPECT_EQ(platform.files.requests[0].preset_name, survey_dir.file("東町.pdf"));
  // And the plot never writes over the survey file it was made from.
  const std::string bytes = testing::read_bytes(survey);
  platform.files.answers.push_back(survey);
  window->output_sheet(SheetOptions{}, ViewerWindow::SheetChoice::kPdf);
  EXPECT_EQ(testing::read_bytes(survey), bytes);
  ASSERT_FALSE(platform.messages.shown.empty());
  EXPECT_NE(platform.messages.shown.back().find("読み込んだ SIMA ファイルそのものです"),
            std::string::npos);
}

TEST_F(ViewerWindowTest, OnASmallScreenTheWindowFitsWithEveryPanelAndTheStatusLine) {
  window->hide();
  window->show_document(open_file(testing::write_sima(dir, "survey.SIM", kTwoLots)));
  window->fit_to_screen();
  window->show();
  const QRect free = window->screen()->availableGeometry();
  EXPECT_TRUE(free.contains(window->frameGeometry()))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " in "
      << free.width() << "x" << free.height();
  // Nothing in the window needs more room than the screen has.
  EXPECT_LE(window->minimumSizeHint().width(), free.width());
  EXPECT_LE(window->minimumSizeHint().height(), free.height());
  EXPECT_TRUE(window->statusBar()->isVisible());
  EXPECT_TRUE(window->map()->isVisible());
  EXPECT_TRUE(window->parcel_list()->isVisible());
}

TEST_F(ViewerWindowTest, ClickingShowsTheParcelOrThePoint) {
  open_survey();
  const ParcelShape& p = window->document()->model.parcels[parcel("12-1")];
  // Inside the lot, away from its corners.
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(geometry::Point{53, 56}));
  const QString info = window->info_text();
  EXPECT_TRUE(info.contains(QStringLiteral("12-1"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QString::fromStdString(p.area_text))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("100.0000000 m²"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("40.000 m"))) << info.toStdString();  // perimeter
  EXPECT_TRUE(info.contains(QStringLiteral("頂点数"))) << info.toStdString();
  EXPECT_EQ(window->map()->options().selected_parcel, parcel("12-1"));

  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(geometry::Point{30, 30}) + QPoint(2, 1));
  const QString point = window->info_text();
  for (const char* expected : {"9", "K9", "30", "その他の点"}) {
    EXPECT_TRUE(point.contains(QString::fromUtf8(expected))) << expected << point.toStdString();
  }
  // Outside every lot: nothing is selected.
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(geometry::Point{40, 5}));
  EXPECT_FALSE(window->map()->options().selected_parcel.has_value());
}

TEST_F(ViewerWindowTest, TheListSelectsAndZoomsToAParcel) {
  open_survey();
  window->select_parcel(parcel("12-2"));
  EXPECT_EQ(window->map()->options().selected_parcel, parcel("12-2"));
  const Bounds shown = window->map()->transform().visible();
  EXPECT_TRUE(shown.contains(geometry::Point{0, 0}) && shown.contains(geometry::Point{10, 10}));
  EXPECT_FALSE(shown.contains(geometry::Point{55, 55}));  // zoomed in: the other lot is out of view
}

TEST_F(ViewerWindowTest, MeasuresDistanceAndDirectionBetweenTwoClickedPoints) {
  open_survey();
  window->map()->set_measuring(true);
  // Clicks near points 5 (0, 0) and 2 (50, 60) snap to them.
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(geometry::Point{0, 0}) + QPoint(3, -2));
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(geometry::Point{50, 60}) + QPoint(-2, 3));
  const QString info = window->info_text();
  // sqrt(50² + 60²) = 78.102 m; direction atan(60 / 50) = 50°11′40″ from north.
  EXPECT_TRUE(info.contains(QStringLiteral("78.102 m"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("50°11′40″"))) << info.toStdString();
}

TEST_F(ViewerWindowTest, TheWheelZoomsAboutTheCursor) {
  open_survey();
  MapWidget* map = window->map();
  const QPointF cursor(map->width() * 0.3, map->height() * 0.7);
  const geometry::Point before = map->transform().to_map(cursor);
  const double scale = map->transform().scale();
  QWheelEvent wheel(cursor, map->mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(map, &wheel);
  EXPECT_GT(map->transform().scale(), scale * 1.2);
  const geometry::Point after = map->transform().to_map(cursor);
  EXPECT_NEAR(after.north, before.north, 1e-9);
  EXPECT_NEAR(after.east, before.east, 1e-9);
  // Home shows everything again.
  map->fit_all();
  EXPECT_DOUBLE_EQ(map->transform().scale(), scale);
}

// The geometry checks and the GIS export, in a build that has them.
#if KELVARA_WITH_GIS
// The scale bar's pale ground lets the drawing under it show through.
TEST(MapScaleBar, TheDrawingShowsThroughItsGround) {
  QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(MapStyle::parcel_line());
  const MapStyle style = MapStyle::for_device(image);
  {
    QPainter painter(&image);
    MapPainter::paint_scale_and_north(painter,
                                      MapTransform(QRectF(0, 0, 400, 300), geometry::Point{}, 1.0));
  }
  // Inside the ground, left of the bar and its figures.
  const QColor under =
      image.pixelColor(static_cast<int>(style.mm(3.5)), static_cast<int>(300 - style.mm(10.5)));
  EXPECT_NE(under, MapStyle::parcel_line());  // the ground is there
  EXPECT_LT(under.lightness(), 200);          // and the line still shows
}

// The survey opens whole on the map and stays whole when the findings take their room below
// it; once the user has zoomed, a change of the map's size keeps the user's view.
TEST_F(ViewerWindowTest, TheSurveyStaysWholeWhenTheFindingsPanelOpens) {
  window->show_document(open_file(testing::write_sima(dir, "findings.SIM", kFindings)));
  QApplication::processEvents();
  // The checks run in the background: on a slow build they may still be running here, on a
  // quick one they may have opened the panel already.
  const bool panel_at_first = window->findings_panel()->isVisibleTo(window.get());
  const QSize before = window->map()->size();
  window->wait_for_checks();
  ASSERT_TRUE(window->findings_panel()->isVisibleTo(window.get()));
  // The layout gives the panel its room over the next turns of the event loop.
  for (int turn = 0; turn < 200 && window->map()->height() >= before.height(); ++turn)
    QTest::qWait(10);
  if (!panel_at_first) {
    ASSERT_LT(window->map()->height(), before.height());  // the panel took room from the map
  }
  const Bounds& b = window->document()->model.bounds;
  const QRect shown = window->map()->rect();
  for (const geometry::Point corner :
       {geometry::Point{b.min_north, b.min_east}, geometry::Point{b.max_north, b.max_east},
        geometry::Point{b.min_north, b.max_east}, geometry::Point{b.max_north, b.min_east}}) {
    EXPECT_TRUE(shown.contains(at(corner)))
        << corner.north << "," << corner.east << " at " << at(corner).x() << "," << at(corner).y()
        << " outside " << shown.width() << "x" << shown.height();
  }
  window->map()->zoom_by(4);
  const double scale = window->map()->transform().scale();
  window->resize(window->width() - 100, window->height());
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(window->map()->transform().scale(), scale);
}

TEST_F(ViewerWindowTest, TheFindingsAreListedDrawnAndShownWhereTheyAre) {
  window->show_document(open_file(testing::write_sima(dir, "findings.SIM", kFindings)));
  window->wait_for_checks();
  ASSERT_NE(window->checks(), nullptr);
  const auto& findings = window->checks()->findings;
  ASSERT_EQ(findings.size(), 2u);
  ASSERT_EQ(window->findings_panel()->rows(), 2);
  EXPECT_TRUE(window->findings_panel()->isVisibleTo(window.get()));
  const ViewerFinding& overlap = findings[0];
  const ViewerFinding& gap = findings[1];
  EXPECT_EQ(overlap.kind_text, "重なり");
  EXPECT_EQ(overlap.severity, Severity::kError);
  EXPECT_EQ(overlap.lots, "1・2");
  EXPECT_EQ(gap.kind_text, "すき間");
  EXPECT_EQ(gap.severity, Severity::kWarning);
  EXPECT_EQ(gap.lots, "3・4");
  ASSERT_TRUE(overlap.at.has_value() && gap.at.has_value());
  EXPECT_TRUE(overlap.at->north > 5 && overlap.at->north < 10 && overlap.at->east > 5 &&
              overlap.at->east < 10);
  EXPECT_TRUE(gap.at->north > 40 && gap.at->north < 50 && gap.at->east >= 10 &&
              gap.at->east <= 10.05);
  EXPECT_TRUE(window->status_text().contains(QStringLiteral("エラー 1・警告 1・注意 0")))
      << window->status_text().toStdString();

  // Each place is ringed in its severity's colour on the map: red, orange; nothing elsewhere.
  const auto pixels_near = [this](const geometry::Point& place, const QColor& colour) {
    const QImage image = window->map()->grab().toImage();
    const QPoint centre = at(place);
    int count = 0;
    for (int dy = -20; dy <= 20; ++dy) {
      for (int dx = -20; dx <= 20; ++dx) {
        const QColor c = image.pixelColor(centre + QPoint(dx, dy));
        count += std::abs(c.red() - colour.red()) < 25 &&
                         std::abs(c.green() - colour.green()) < 25 &&
                         std::abs(c.blue() - colour.blue()) < 25
                     ? 1
                     : 0;
      }
    }
    return count;
  };
  const QColor red = MapStyle::severity(Severity::kError);
  const QColor orange = MapStyle::severity(Severity::kWarning);
  EXPECT_GT(pixels_near(*overlap.at, red), 20);
  EXPECT_GT(pixels_near(*gap.at, orange), 20);
  EXPECT_EQ(pixels_near(*gap.at, red), 0);
  EXPECT_EQ(
      pixels_near(geometry::Point{25, 18}, red) + pixels_near(geometry::Point{25, 18}, orange), 0);

  // Clicking a row zooms to its place and highlights both lots.
  auto* table = window->findings_panel()->findChild<QTableView*>();
  ASSERT_NE(table, nullptr);
  const auto click_row = [table](int row) {
    const QRect cell = table->visualRect(table->model()->index(row, 3));
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  };
  const auto highlighted = [this] {
    const MapOptions& options = window->map()->options();
    std::vector<std::size_t> lots = options.also_selected;
    if (options.selected_parcel) lots.push_back(*options.selected_parcel);
    std::sort(lots.begin(), lots.end());
    return lots;
  };
  for (const auto& [row, f, lots] :
       {std::tuple{1, &gap, std::vector{parcel("3"), parcel("4")}},
        std::tuple{0, &overlap, std::vector{parcel("1"), parcel("2")}}}) {
    click_row(row);
    const Bounds shown = window->map()->transform().visible();
    EXPECT_LT(shown.height() + shown.width(), 80) << row;  // zoomed in from the whole survey
    EXPECT_NEAR(shown.centre().north, f->at->north, 1e-6) << row;
    EXPECT_NEAR(shown.centre().east, f->at->east, 1e-6) << row;
    EXPECT_EQ(highlighted(), lots) << row;
  }
  EXPECT_GT(pixels_near(*overlap.at, red), 20);  // the ring stays seen over the highlight
  EXPECT_TRUE(window->info_text().contains(QStringLiteral("25.0000 ㎡")))
      << window->info_text().toStdString();
  // Clicked again after the map has moved away, the row shows its finding again.
  window->map()->fit_all();
  click_row(0);
  EXPECT_NEAR(window->map()->transform().visible().centre().north, overlap.at->north, 1e-6);

  // A parcel's information gives the sense its boundary is walked in and its findings.
  window->select_parcel(parcel("3"));
  EXPECT_TRUE(window->info_text().contains(QStringLiteral("右回り")))
      << window->info_text().toStdString();
  EXPECT_TRUE(window->info_text().contains(QStringLiteral("すき間")));
  window->select_parcel(parcel("1"));
  EXPECT_TRUE(window->info_text().contains(QStringLiteral("左回り")))
      << window->info_text().toStdString();
}

TEST_F(ViewerWindowTest, ExportWritesWhatTheViewerShowsOrSaysWhyNot) {
  window->show_document(open_file(testing::write_sima(dir, "findings.SIM", kFindings)));
  // File > エクスポート has an entry a format; the dialog opens on the entry's format.
  const QList<QAction*> entries = window->export_menu()->actions();
  ASSERT_EQ(entries.size(), 4);
  const char* const formats[] = {"GeoPackage", "シェープファイル", "GeoJSON", "DXF"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(entries[i]->text().startsWith(QString::fromUtf8(formats[i])));
    EXPECT_TRUE(entries[i]->isEnabled());
  }
  const auto format_of = [](ExportDialog* dialog) {
    return static_cast<GisFormat>(
        dialog->findChild<QComboBox*>(QStringLiteral("format"))->currentData().toInt());
  };
  const auto files_in_dir = [this] {
    return std::distance(std::filesystem::directory_iterator(dir.path()), {});
  };

  const std::string gpkg = dir.file("district.gpkg");
  platform.files.answers.push_back(gpkg);
  GisFormat offered = GisFormat::kDxf;
  answer_export_dialog([&](ExportDialog* dialog) {
    offered = format_of(dialog);
    choose(dialog, "zone", 9);
    dialog->accept();
  });
  entries[0]->trigger();
  EXPECT_EQ(offered, GisFormat::kGeoPackage);
  ASSERT_EQ(platform.files.requests.size(), 1u);
  EXPECT_TRUE(platform.files.requests[0].save);
  EXPECT_EQ(platform.files.requests[0].default_suffix, "gpkg");
  EXPECT_TRUE(platform.files.requests[0].ask_overwrite);
  EXPECT_EQ(platform.files.requests[0].preset_name, dir.file("findings.gpkg"));  // beside the file
  ASSERT_FALSE(platform.messages.shown.empty());
  EXPECT_NE(platform.messages.shown.back().find("画地 4 件と座標 17 点"), std::string::npos)
      << platform.messages.shown.back();
  // Written: information, not a warning.
  ASSERT_EQ(platform.messages.informed.size(), 1u);
  EXPECT_EQ(platform.messages.informed[0], platform.messages.shown.back());
  const testing::ReadDataset read = testing::read_dataset(gpkg);
  ASSERT_TRUE(read.opened);
  EXPECT_EQ(read.in(kParcelLayer).size(), 4u);
  EXPECT_EQ(read.in(kPointLayer).size(), 17u);  // the station too
  EXPECT_NE(read.find("number", "13"), nullptr);
  EXPECT_EQ(testing::epsg_of(read.srs.at(kParcelLayer)), 6677);
  EXPECT_EQ(files_in_dir(), 2);

  // GeoJSON without a zone is refused at OK with the export's message; no file is asked for.
  // The zone chosen last is offered again.
  std::size_t shown = platform.messages.shown.size();
  int offered_zone = 0;
  bool stays_open = false;
  answer_export_dialog([&](ExportDialog* dialog) {
    offered = format_of(dialog);
    offered_zone = dialog->findChild<QComboBox*>(QStringLiteral("zone"))->currentData().toInt();
    choose(dialog, "zone", 0);
    dialog->accept();
    stays_open = dialog->isVisible();
  });
  entries[2]->trigger();
  EXPECT_EQ(offered, GisFormat::kGeoJson);
  EXPECT_EQ(offered_zone, 9);
  EXPECT_TRUE(stays_open);
  ASSERT_EQ(platform.messages.shown.size(), shown + 1);
  EXPECT_EQ(platform.messages.shown.back(), kGeoJsonNeedsZone);
  EXPECT_EQ(platform.files.requests.size(), 1u);

  // A write that fails (a full disk) says so with the path, as every written file does, and
  // leaves nothing behind.
  const std::string dxf = dir.file("district.dxf");
  platform.files.answers.push_back(dxf);
  shown = platform.messages.shown.size();
  answer_export_dialog([](ExportDialog* dialog) { dialog->accept(); });
  {
    const testing::WriteFault full_disk(ENOSPC);
    entries[3]->trigger();
  }
  ASSERT_EQ(platform.messages.shown.size(), shown + 1);
  EXPECT_EQ(platform.messages.shown.back(), write_failure_message(dxf, ENOSPC));
  EXPECT_EQ(files_in_dir(), 2);
  EXPECT_EQ(platform.messages.informed.size(), 1u);  // the failure is a warning

  // Cancelled in the progress: nothing written, said as information.
  platform.files.answers.push_back(dxf);
  platform.progress.stop_at = 0;
  answer_export_dialog([](ExportDialog* dialog) { dialog->accept(); });
  entries[3]->trigger();
  ASSERT_EQ(platform.messages.informed.size(), 2u);
  EXPECT_NE(platform.messages.informed[1].find("取り消しました"), std::string::npos);
  EXPECT_EQ(files_in_dir(), 2);
}

#endif

#if KELVARA_WITH_MAP
// The registry map fixture and the survey laid over it (lots 1-1, 1-2, 2 and 9; 1-2 beyond
// the tolerance, 9 not on the map). The district starts at X -36120, Y -8240.
const std::string kRegistryMap = std::string(KELVARA_TEST_DATA) + "/registry-map.xml";
const std::string kRegistrySurvey = std::string(KELVARA_TEST_DATA) + "/registry-survey.SIM";
geometry::Point district(double north, double east) {
  return geometry::Point{-36120 + north, -8240 + east};
}

TEST_F(ViewerWindowTest, TheMapAloneIsDrawnListedAndClickable) {
  // As the command line opens a file: the map is told from a survey by its suffix.
  window->open_any(QString::fromStdString(kRegistryMap));
  window->wait_for_map();
  ASSERT_NE(window->map_layer(), nullptr);
  ASSERT_TRUE(window->map_layer()->loaded());
  EXPECT_TRUE(window->layer_panel()->isVisible());
  // Nothing to compare yet: the tab says what it needs instead of showing an empty table.
  EXPECT_EQ(window->comparison_panel()->rows(), 0);
  EXPECT_TRUE(window->comparison_panel()->message().contains(QStringLiteral("測量")))
      << window->comparison_panel()->message().toStdString();
  // The header's facts, and the whole map in view.
  for (const char* fact : {"試験（数値）", "試験市", "公共座標9系", "測量", "registry-map.xml"}) {
    EXPECT_TRUE(window->info_text().contains(QString::fromUtf8(fact)))
        << fact << window->info_text().toStdString();
  }
  const Bounds shown = window->map()->transform().visible();
  EXPECT_TRUE(shown.contains(district(0, 0)) && shown.contains(district(35, 60)));
  // A click on lot 2 shows its facts; in 1-1's courtyard shows no parcel.
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(district(25, 10)));
  ASSERT_TRUE(window->map()->options().selected_map_parcel.has_value());
  for (const char* fact : {"地図の筆 2", "試験町", "甲三", "測量成果", "m²"}) {
    EXPECT_TRUE(window->info_text().contains(QString::fromUtf8(fact)))
        << fact << window->info_text().toStdString();
  }
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(district(10, 10)));
  EXPECT_FALSE(window->map()->options().selected_map_parcel.has_value());
  // The layer list hides the map's parcels: a click there then finds none.
  window->layer_panel()->box(QStringLiteral("地図の筆"))->setChecked(false);
  EXPECT_FALSE(window->map()->options().map_parcels);
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(district(25, 10)));
  EXPECT_FALSE(window->map()->options().selected_map_parcel.has_value());
}

// The sheet prints what the map shows, the registry map under the survey too, and never the
// on-screen selection.
TEST_F(ViewerWindowTest, TheSheetPrintsTheMapUnderTheSurveyWithoutTheSelection) {
  window->show_document(open_file(kRegistrySurvey));
  window->open_map_path(QString::fromStdString(kRegistryMap));
  window->wait_for_map();
  ASSERT_NE(window->map_layer(), nullptr);
  QTest::mouseClick(window->map(), Qt::LeftButton, {}, at(district(5, 5)));
  ASSERT_TRUE(window->map()->options().selected_parcel.has_value());
  const SheetOptions options = window->sheet_options(SheetOptions{});
  constexpr int kDotsPerMetre = 3937;  // 100 dots an inch: an A4 sheet of 1169 by 827
  QImage sheet(1169, 827, QImage::Format_ARGB32_Premultiplied);
  sheet.setDotsPerMeterX(kDotsPerMetre);
  sheet.setDotsPerMeterY(kDotsPerMetre);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    const Document& doc = *window->document();
    paint_sheet(painter, doc.model, SpatialIndex(doc.model), options);
  }
  const auto dots_of = [&sheet](const QColor& colour) {
    int n = 0;
    for (int y = 0; y < sheet.height(); ++y) {
      for (int x = 0; x < sheet.width(); ++x) {
        const QColor c = sheet.pixelColor(x, y);
        n += std::abs(c.red() - colour.red()) < 16 && std::abs(c.green() - colour.green()) < 16 &&
             std::abs(c.blue() - colour.blue()) < 16;
      }
    }
    return n;
  };
  EXPECT_GT(dots_of(MapStyle::map_line()), 5);  // the map's outlines, mostly under the survey's
  EXPECT_EQ(dots_of(MapStyle::selected_line()), 0);
}

#if KELVARA_WITH_GIS
// The export offers the open map's zone, in which the survey lies.
TEST_F(ViewerWindowTest, TheExportOffersTheOpenMapsZone) {
  window->show_document(open_file(kRegistrySurvey));
  window->open_map_path(QString::fromStdString(kRegistryMap));
  window->wait_for_map();
  ASSERT_NE(window->map_layer(), nullptr);
  int zone = -1;
  answer_export_dialog([&zone](ExportDialog* dialog) {
    zone = dialog->findChild<QComboBox*>(QStringLiteral("zone"))->currentData().toInt();
    dialog->reject();
  });
  window->export_menu()->actions().front()->trigger();
  EXPECT_EQ(zone, 9);
}
#endif

TEST_F(ViewerWindowTest, TheLayerListChoosesWhatIsDrawn) {
  window->show_document(open_file(kRegistrySurvey));
  window->open_map_path(QString::fromStdString(kRegistryMap));
  window->wait_for_map();
  ASSERT_NE(window->map_layer(), nullptr);
  // The list is the legend: the map's parcels and its boundary points have swatches of their own.
  const auto swatch = [this](const char* box) {
    return window->layer_panel()->box(QString::fromUtf8(box))->icon().pixmap(14, 14).toImage();
  };
  EXPECT_NE(swatch("地図の筆"), swatch("筆界点"));
  const Document& doc = *window->document();
  const SpatialIndex index(doc.model);
  const auto draw = [&](const MapOptions& options) {
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const MapTransform view =
        MapTransform::fit(window->map_layer()->bounds, QRectF(0, 0, 800, 600), 20);
    return MapPainter(doc.model, index, window->map_layer()).paint(painter, view, options);
  };
  const MapStats all = draw(MapOptions{});
  EXPECT_EQ(all.map_parcels, 4);
  EXPECT_EQ(all.map_lots, 3);  // 地区外-1 is no lot
  EXPECT_EQ(all.map_points, 11);
  EXPECT_EQ(all.map_sheets, 2);
  EXPECT_EQ(all.parcels, 4);
  // Each box of the list turns its layer off and nothing else.
  const struct {
    const char* box;
    int MapStats::*gone;
  } cases[] = {{"測量", &MapStats::parcels},
               {"地図の筆", &MapStats::map_parcels},
               {"地番", &MapStats::map_lots},
               {"筆界点", &MapStats::map_points},
               {"図郭", &MapStats::map_sheets}};
  for (const auto& c : cases) {
    QCheckBox* box = window->layer_panel()->box(QString::fromUtf8(c.box));
    ASSERT_NE(box, nullptr) << c.box;
    box->setChecked(false);
    const MapStats without = draw(window->map()->options());
    EXPECT_EQ(without.*c.gone, 0) << c.box;
    EXPECT_EQ(without.map_sheets, std::string(c.box) == "図郭" ? 0 : 2) << c.box;
    box->setChecked(true);
  }
}

TEST_F(ViewerWindowTest, AComparisonRowShowsBothOutlinesAndTheOffsetsEnlarged) {
  window->show_document(open_file(kRegistrySurvey));
  ASSERT_TRUE(window->document()->loaded());
  window->open_map_path(QString::fromStdString(kRegistryMap));
  window->wait_for_map();
  ASSERT_NE(window->comparison(), nullptr);
  ComparisonPanel* panel = window->comparison_panel();
  ASSERT_EQ(panel->rows(), 4);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->windowTitle().contains(QStringLiteral("超過 2")));
  EXPECT_TRUE(window->status_text().contains(QStringLiteral("超過 2")))
      << window->status_text().toStdString();
  std::size_t beyond = 0;
  for (std::size_t i = 0; i < window->comparison()->rows.size(); ++i) {
    if (window->comparison()->rows[i].beyond) beyond = i;
  }
  panel->choose(static_cast<int>(beyond));
  const MapComparisonRow& row = window->comparison()->rows[beyond];
  EXPECT_EQ(row.fields[0], "1-2");
  const MapOptions& shown = window->map()->options();
  EXPECT_EQ(shown.selected_parcel, row.survey_parcel);
  EXPECT_EQ(shown.selected_map_parcel, row.map_parcel);
  EXPECT_EQ(shown.offsets.size(), row.offsets.size());
  EXPECT_GT(shown.exaggeration, 1);
  // Zoomed to the two outlines, the factor named in the information and the status line.
  const Bounds view = window->map()->transform().visible();
  EXPECT_TRUE(view.contains(district(0, 20)) && view.contains(district(20, 40)));
  EXPECT_FALSE(view.contains(district(35, 0)));
  const QString factor = QString::number(shown.exaggeration, 'g', 6) + QStringLiteral(" 倍");
  for (const QString& fact :
       {QStringLiteral("超過"), QStringLiteral("最大較差"), QStringLiteral("甲二"), factor}) {
    EXPECT_TRUE(window->info_text().contains(fact))
        << fact.toStdString() << window->info_text().toStdString();
  }
  EXPECT_TRUE(window->statusBar()->currentMessage().contains(factor));
  // A row of a parcel the map lacks has no offsets: the status line says what that row is,
  // not what the row before said.
  for (std::size_t i = 0; i < window->comparison()->rows.size(); ++i) {
    if (window->comparison()->rows[i].map_parcel) continue;
    panel->choose(static_cast<int>(i));
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("地図になし")))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(window->statusBar()->currentMessage().contains(factor));
  }
  panel->choose(static_cast<int>(beyond));
  // Home shows the survey and the map together.
  window->map()->fit_all();
  const Bounds all = window->map()->transform().visible();
  Bounds both = window->document()->model.bounds;
  both.add(window->map_layer()->bounds);
  EXPECT_TRUE(all.contains(geometry::Point{both.min_north, both.min_east}) &&
              all.contains(geometry::Point{both.max_north, both.max_east}));
}

// The tab lists what kelvara-cli map-compare prints, 備考 too: lot 2 renamed 7 is a lot the map
// lacks, and its row says which lot of the map lies there.
TEST_F(ViewerWindowTest, TheComparisonTabShowsTheRowsNote) {
  std::string survey = testing::read_bytes(kRegistrySurvey);
  const std::size_t lot = survey.find("D00,3,2,");
  ASSERT_NE(lot, std::string::npos);
  survey.replace(lot, 8, "D00,3,7,");
  window->show_document(open_file(testing::write_bytes(dir, "renamed.SIM", survey)));
  ASSERT_TRUE(window->document()->loaded());
  window->open_map_path(QString::fromStdString(kRegistryMap));
  window->wait_for_map();
  ASSERT_NE(window->comparison(), nullptr);
  const QAbstractItemModel* table = window->comparison_panel()->findChild<QTableView*>()->model();
  ASSERT_EQ(table->columnCount(), 10);
  EXPECT_EQ(table->headerData(8, Qt::Horizontal).toString(), QStringLiteral("隣接地"));
  EXPECT_EQ(table->headerData(9, Qt::Horizontal).toString(), QStringLiteral("備考"));
  ASSERT_EQ(table->rowCount(), 4);
  for (int r = 0; r < table->rowCount(); ++r) {
    const QString label = table->index(r, 0).data().toString();
    const QString note = table->index(r, 9).data().toString();
    SCOPED_TRACE(label.toStdString());
    EXPECT_EQ(note.toStdString(), window->comparison()->rows[static_cast<std::size_t>(r)].note);
    if (label == QStringLiteral("7")) {
      EXPECT_TRUE(note.startsWith(QStringLiteral("この位置の地図の筆は ")) &&
                  note.endsWith(QStringLiteral("地番 2 です")))
          << note.toStdString();
      // The information panel names it too when the row is chosen.
      window->comparison_panel()->choose(r);
      EXPECT_TRUE(window->info_text().contains(QStringLiteral("備考")))
          << window->info_text().toStdString();
      EXPECT_TRUE(window->info_text().contains(note));
    } else if (label == QStringLiteral("9")) {
      EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    } else {
      // 1-1 and 1-2 differ from the map by more than the area tolerance.
      EXPECT_TRUE(note.startsWith(QStringLiteral("面積差 "))) << note.toStdString();
    }
  }
}

TEST_F(ViewerWindowTest, AMapElsewhereGetsTheComparisonsMessageNotAnEmptyTable) {
  open_survey();  // X and Y 0-60, far from the map's district
  window->open_map_path(QString::fromStdString(kRegistryMap));
  window->wait_for_map();
  ASSERT_NE(window->comparison(), nullptr);
  EXPECT_EQ(window->comparison_panel()->rows(), 0);
  EXPECT_TRUE(window->comparison_panel()->message().contains(QStringLiteral("重なりません")))
      << window->comparison_panel()->message().toStdString();
}

TEST_F(ViewerWindowTest, ABrokenMapIsToldAndTheSurveyStays) {
  open_survey();
  const std::string broken =
      testing::write_bytes(dir, "壊れた地図.xml", "<地図><座標系>公共座標9系</座標系><空間属性>");
  window->open_map_path(QString::fromStdString(broken));
  window->wait_for_map();
  EXPECT_EQ(window->map_layer(), nullptr);
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown.front().find("壊れた地図.xml"), std::string::npos)
      << platform.messages.shown.front();
  EXPECT_TRUE(window->document()->loaded());
  EXPECT_EQ(window->map()->options().selected_map_parcel, std::nullopt);
  // A good map, then a broken one: the good one stays too.
  window->open_map_path(QString::fromStdString(kRegistryMap));
  window->open_map_path(QString::fromStdString(broken));
  window->wait_for_map();
  ASSERT_NE(window->map_layer(), nullptr);
  EXPECT_EQ(window->map_layer()->source, kRegistryMap);
  EXPECT_EQ(platform.messages.shown.size(), 2u);
}

TEST_F(ViewerWindowTest, ADroppedMapGoesUnderTheSurveyAndADroppedSurveyOverTheMap) {
  const auto drop = [this](const std::string& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
    window->wait_for_load();
    window->wait_for_map();
  };
  drop(kRegistryMap);
  ASSERT_NE(window->map_layer(), nullptr);
  EXPECT_FALSE(window->document()->loaded());
  drop(kRegistrySurvey);
  ASSERT_TRUE(window->document()->loaded());
  ASSERT_NE(window->map_layer(), nullptr);
  ASSERT_NE(window->comparison(), nullptr);
  EXPECT_EQ(window->comparison()->rows.size(), 4u);
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("registry-survey.SIM")));
}
#endif

}  // namespace
}  // namespace kelvara::viewer
