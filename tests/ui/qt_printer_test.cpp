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

#include "pdf/report_pdf.h"
#include "platform/qt/qt_services.h"
#include "platform/scripted.h"
#include "reports/print_common.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// The PDF entry's documents as the programs make them: the program's writer, the system's fonts.
PageDocumentOpener report_pdf() { return pdf::report_pdf_opener(system_font_finder()); }

int pdf_pages(const std::string& path) {
  // The page tree's count, "/Count N".
  const std::string bytes = testing::read_bytes(path);
  const auto at = bytes.find("/Count ");
  return at == std::string::npos ? -1 : std::stoi(bytes.substr(at + 7, 12));
}

TEST(QtPrinter, PrintersAndThePdfPage) {
  ScriptedMessages messages;
  ScriptedFiles files;
  QtPrinterSurface desktop(messages, files, report_pdf());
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

  QtPrinterSurface pdf(messages, "unused.pdf", report_pdf());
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
    QtPrinterSurface pdf(messages, path, report_pdf());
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
  // gets .pdf. A saved file is said, with its path; the prepared job offers its preset.
  ScriptedFiles files;
  files.answers = {std::nullopt, dir.file("sheet")};
  QtPrinterSurface desktop(messages, files, report_pdf());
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
  EXPECT_EQ(messages.informed,
            std::vector<std::string>{"PDF を保存しました：\n" + dir.file("sheet.pdf")});
  files.answers = {std::nullopt};
  EXPECT_FALSE(desktop.prepare_job(dir.file("b_面積計算書.pdf")));
  EXPECT_EQ(files.requests.back().preset_name, dir.file("b_面積計算書.pdf"));
  messages.shown.clear();

  const std::string unwritable = dir.file("missing/out.pdf");
  QtPrinterSurface bad(messages, unwritable, report_pdf());
  bad.print_line("x");
  bad.print_line("y");
  bad.end_doc();
  EXPECT_TRUE(bad.failed());
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"ファイル「" + unwritable +
                                     "」に書き込めませんでした（フォルダーが見つかりません）。"
                                     "ファイルは作成も変更もしていません。"});
}

// A character that no font of the system has: the job is refused with a message naming it, on
// the line that holds it; an earlier file of that name stays as it was, with nothing beside it.
TEST(QtPrinter, ACharacterNoFontHasMakesNoFile) {
  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string path = testing::write_bytes(dir, "sheet.pdf", "earlier");
  {
    QtPrinterSurface pdf(messages, path, report_pdf());
    pdf.print_line("地  番   1");
    pdf.print_line("名  称   \U0010FFFD");
    pdf.print_line("面  積   2");
    pdf.end_doc();
    EXPECT_TRUE(pdf.failed());
  }
  EXPECT_EQ(messages.shown, std::vector<std::string>{
                                "ファイル「" + path +
                                "」に書き込めませんでした（文字 「\U0010FFFD」(U+10FFFD) を持つ"
                                "フォントがありません）。ファイルは作成も変更もしていません。"});
  EXPECT_EQ(testing::read_bytes(path), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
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
    QtPrinterSurface pdf(messages, path, report_pdf());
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
    QtPrinterSurface pdf(messages, path, report_pdf());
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
    QtPrinterSurface pdf(messages, path, report_pdf());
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

// A job the user stops makes no file and leaves an earlier file of that name as it was.
TEST(QtPrinter, AStoppedJobLeavesNoFile) {
  testing::TempDir dir;
  ScriptedMessages messages;
  const std::string fresh = dir.file("fresh.pdf");
  const std::string earlier = dir.file("earlier.pdf");
  testing::write_bytes(dir, "earlier.pdf", "earlier");
  for (const std::string& path : {fresh, earlier}) {
    QtPrinterSurface pdf(messages, path, report_pdf());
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

}  // namespace
}  // namespace kelvara
