#include "platform/qt/qt_printer.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/qt/qt_services.h"
#include "platform/scripted.h"
#include "reports/print_common.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

int pdf_pages(const std::string& path) {
  // The page tree's count, "/Count N".
  const std::string bytes = testing::read_bytes(path);
  const auto at = bytes.find("/Count ");
  return at == std::string::npos ? -1 : std::stoi(bytes.substr(at + 7, 12));
}

TEST(QtPrinter, PrintersAndThePdfPage) {
  ScriptedMessages messages;
  ScriptedFiles files;
  QtPrinterSurface desktop(messages, files);
  const auto names = desktop.list_printers();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "PDF ファイルに保存");
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    EXPECT_EQ(desktop.current_printer_name(), "PDF ファイルに保存");
  }
  const std::string current = desktop.current_printer_name();
  desktop.select_printer("no such printer");
  EXPECT_EQ(desktop.current_printer_name(), current);
  // A name typed in the print dialog that is no printer has no properties to show.
  desktop.show_printer_properties("no such printer");
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"プリンター「no such printer」は見つかりません"});
  messages.shown.clear();

  QtPrinterSurface pdf(messages, "unused.pdf");
  EXPECT_EQ(pdf.current_printer_name(), "PDF ファイルに保存");
  const PageMetrics m = pdf.page_metrics();
  EXPECT_NEAR(m.paper_height_mm, 297.0, 0.01);
  EXPECT_NEAR(m.top_offset_mm, 4.0, 0.01);
  EXPECT_NEAR(m.printable_height_mm, 289.0, 0.01);
  EXPECT_EQ(prtsize(pdf), 289);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(QtPrinter, TheReportFaceIsAFixedPitchMincho) {
  install_font_substitutions();
  QFont font(QStringLiteral("ＭＳ 明朝"));
  font.setPointSize(12);
  EXPECT_EQ(QFontInfo(font).family(), "IPAMincho");
  const QFontMetricsF metrics(font);
  EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("番")),
                   2 * metrics.horizontalAdvance(QStringLiteral("1")));
  EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("　")),
                   2 * metrics.horizontalAdvance(QStringLiteral(" ")));
}

TEST(QtPrinter, JobsPagesAndFailures) {
  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string path = dir.file("out.pdf");
  {
    QtPrinterSurface pdf(messages, path);
    pdf.end_doc();  // no job: nothing is written
    EXPECT_FALSE(std::filesystem::exists(path));
    pdf.set_font_name("ＭＳ 明朝");
    pdf.set_font_size(12);
    pdf.set_current_x(2000);
    pdf.print_line("地  番         1");
    pdf.new_page();
    pdf.print_line("");
    pdf.new_page();  // just before the end: no blank third page
    pdf.end_doc();
    EXPECT_FALSE(pdf.failed());
  }
  EXPECT_EQ(pdf_pages(path), 2);
  EXPECT_NE(testing::read_bytes(path).find("IPAMincho"), std::string::npos);

  // On the desktop the PDF entry asks for the file through the file chooser when the job
  // opens: a cancelled choice prints nothing and is no failure; a name without an extension
  // gets .pdf.
  ScriptedFiles files;
  files.answers = {std::nullopt, dir.file("sheet")};
  QtPrinterSurface desktop(messages, files);
  desktop.select_printer(kPdfPrinterName);
  for (int job = 0; job < 2; ++job) {
    desktop.print_line("x");
    desktop.new_page();
    desktop.print_line("y");
    desktop.end_doc();
  }
  EXPECT_FALSE(desktop.failed());
  ASSERT_EQ(files.requests.size(), 2u);
  EXPECT_EQ(files.requests[0].title, "PDF ファイルに保存");
  EXPECT_EQ(files.requests[0].filter, "PDF|*.pdf");
  EXPECT_EQ(files.requests[0].preset_name, "");
  EXPECT_TRUE(files.requests[0].save);
  EXPECT_EQ(pdf_pages(dir.file("sheet.pdf")), 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("sheet")));
  EXPECT_TRUE(messages.shown.empty());

  const std::string unwritable = dir.file("missing/out.pdf");
  QtPrinterSurface bad(messages, unwritable);
  bad.print_line("x");
  bad.print_line("y");
  bad.end_doc();
  EXPECT_TRUE(bad.failed());
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"ファイル「" + unwritable +
                                     "」に書き込めませんでした（フォルダーが見つかりません）。"
                                     "ファイルは作成も変更もしていません。"});
}

// The text poppler reads from a PDF line by line, every kind of white space removed; empty when
// pdftotext cannot be run.
std::string pdf_text_without_blanks(const std::string& path) {
  const std::string command = "pdftotext -layout -enc UTF-8 '" + path + "' - 2>/dev/null";
  const std::string text = testing::command_output(command);
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\u3000") == 0) {
      i += 2;
    } else if (text[i] != ' ' && text[i] != '\n' && text[i] != '\f') {
      kept += text[i];
    }
  }
  return kept;
}

TEST(QtPrinter, EveryCharacterThatShowsReachesThePdf) {
  // Every character reaches the PDF as text that reads back, in the report face and others.
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing";
  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string path = dir.file("chars.pdf");
  {
    QtPrinterSurface pdf(messages, path);
    pdf.set_font_name(kReportFace);
    pdf.set_font_size(kReportFontSize);
    pdf.set_current_x(kReportLeft);
    pdf.print_line("  地  番   12-3　ｶﾞｸ  K 7  -48577.002");
    pdf.set_font_size(2);
    pdf.print_line("");
    pdf.set_font_size(9);
    pdf.set_font_name("ＭＳ ゴシック");
    pdf.print_line("面　積   ア イ");
    pdf.set_font_name(kReportFace);
    pdf.new_page();
    pdf.set_font_size(12);
    pdf.print_line("合 計  1234.5678901");
    pdf.end_doc();
  }
  EXPECT_EQ(pdf_text_without_blanks(path), "地番12-3ｶﾞｸK7-48577.002面積アイ合計1234.5678901");
}

// Landscape chosen under the properties: the page tells it, and a line that would stand below
// the printable area goes to a new page rather than off the paper.
TEST(QtPrinter, ALandscapePageIsShownAndNoLineFallsOffIt) {
  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string path = dir.file("landscape.pdf");
  {
    QtPrinterSurface pdf(messages, path);
    EXPECT_EQ(page_description(pdf.page_metrics()), "A4 縦");
    pdf.printer_for(kPdfPrinterName).setPageOrientation(QPageLayout::Landscape);
    const PageMetrics m = pdf.page_metrics();
    EXPECT_TRUE(m.landscape());
    EXPECT_EQ(page_description(m), "A4 横");
    EXPECT_NEAR(m.printable_height_mm, 202.0, 0.01);
    // 40 lines of 13 points need 520 points; the page holds about 572 points less the start.
    pdf.set_font_size(13);
    pdf.set_current_y(3600);
    for (int i = 0; i < 40; ++i) pdf.print_line("行 " + std::to_string(i));
    pdf.end_doc();
  }
  EXPECT_EQ(pdf_pages(path), 2);
  EXPECT_NE(testing::read_bytes(path).find("/MediaBox [0 0 842 595]"), std::string::npos);
  EXPECT_TRUE(messages.shown.empty());
}

// A disk that fills while the document is written: the job fails with the reason, and an
// earlier file of that name stays as it was, with nothing beside it.
TEST(QtPrinter, AFullDiskLosesNoEarlierFile) {
  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string path = testing::write_bytes(dir, "sheet.pdf", "earlier");
  {
    QtPrinterSurface pdf(messages, path);
    const testing::WriteFault full(ENOSPC);
    for (int i = 0; i < 100; ++i) pdf.print_line("地  番   " + std::to_string(i));
    pdf.end_doc();
    EXPECT_TRUE(pdf.failed());
  }
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"ファイル「" + path +
                                     "」に書き込めませんでした（ディスクの空き容量が"
                                     "足りません）。ファイルは作成も変更もしていません。"});
  EXPECT_EQ(testing::read_bytes(path), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A face whose font the program's writer cannot embed (here: its licence says so) is drawn by
// Qt's PDF engine instead; the document is complete all the same.
TEST(QtPrinter, AFontTheWriterCannotEmbedStillPrints) {
  const char* mincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
  if (!std::filesystem::exists(mincho)) GTEST_SKIP() << "the IPA fonts are not installed";
  std::string font = testing::read_bytes(mincho);
  // The copy gets a family name of its own (same length, in every record of the name table)
  // and a licence that forbids embedding (the OS/2 table's usage bits).
  for (std::size_t at = 0; (at = font.find("IPAMincho", at)) != std::string::npos;) {
    font[at + 8] = 'X';
  }
  for (std::size_t at = 0;
       (at = font.find(std::string("I\0P\0A\0M\0i\0n\0c\0h\0o", 17), at)) != std::string::npos;) {
    font[at + 16] = 'X';
  }
  const std::size_t os2 = font.find("OS/2");
  ASSERT_NE(os2, std::string::npos);
  const auto table = static_cast<std::size_t>(static_cast<unsigned char>(font[os2 + 8]) << 24 |
                                              static_cast<unsigned char>(font[os2 + 9]) << 16 |
                                              static_cast<unsigned char>(font[os2 + 10]) << 8 |
                                              static_cast<unsigned char>(font[os2 + 11]));
  font[table + 9] = 0x02;
  const int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(font.data(), static_cast<qsizetype>(font.size())));
  ASSERT_NE(id, -1);
  ASSERT_TRUE(QFontDatabase::applicationFontFamilies(id).contains("IPAMinchX"));

  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string path = dir.file("restricted.pdf");
  {
    QtPrinterSurface pdf(messages, path);
    pdf.set_font_name("IPAMinchX");
    pdf.print_line("地  番   1");
    pdf.new_page();
    pdf.print_line("面  積   2");
    pdf.end_doc();
    EXPECT_FALSE(pdf.failed());
  }
  QFontDatabase::removeApplicationFont(id);
  EXPECT_EQ(pdf_pages(path), 2);
  EXPECT_EQ(testing::read_bytes(path).find("/Producer (Kelvara)"), std::string::npos);  // Qt's
  EXPECT_TRUE(messages.shown.empty());
}

// A job the user stops makes no file and leaves an earlier file of that name as it was.
TEST(QtPrinter, AStoppedJobLeavesNoFile) {
  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string fresh = dir.file("fresh.pdf");
  const std::string earlier = dir.file("earlier.pdf");
  testing::write_bytes(dir, "earlier.pdf", "earlier");
  for (const std::string& path : {fresh, earlier}) {
    QtPrinterSurface pdf(messages, path);
    pdf.print_line("1");
    pdf.new_page();
    pdf.print_line("2");
    pdf.abort_doc();
    pdf.end_doc();  // nothing open any more
  }
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(testing::read_bytes(earlier), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_TRUE(messages.shown.empty());
}

// A face that is not installed, nor any face standing in for it, refuses the PDF: the font the
// system would take instead has other widths and perhaps no Japanese characters. An earlier
// file of that name stays as it was.
TEST(QtPrinter, AMissingFaceRefusesThePdf) {
  testing::TempDir dir;
  ScriptedMessages messages;
  testing::write_bytes(dir, "earlier.pdf", "earlier");
  const std::string path = dir.file("earlier.pdf");
  {
    QtPrinterSurface pdf(messages, path);
    pdf.set_font_name("ＭＳ 存在しない明朝");
    pdf.print_line("地  番   1");
    pdf.end_doc();
    EXPECT_TRUE(pdf.failed());
  }
  EXPECT_EQ(testing::read_bytes(path), "earlier");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("ＭＳ 存在しない明朝"), std::string::npos) << messages.shown[0];
  EXPECT_NE(messages.shown[0].find(path), std::string::npos) << messages.shown[0];
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace kelvara
