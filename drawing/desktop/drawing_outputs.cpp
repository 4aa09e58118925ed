/*
 * Carries out the drawing dialog's buttons: starting_info reads the information file beside the
 * survey, save_info_file writes it back, and save_drawing and print_drawing turn a request into
 * sheets and send them out. Both outputs first go through layout_to_output, which refuses unknown
 * lots, missing items outside a draft and an empty set of sheets, each with a message. The
 * information is kept to its file by keep_info only after a file is chosen or the print dialog is
 * accepted, so a cancel leaves the file as it was. PDF and TIFF writing runs under a BusyScope on
 * the progress service and replaces an existing file.
 */
#include "drawing/desktop/drawing_outputs.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include "drawing/qt/sheet_painter.h"
#include "drawing/writers.h"
#include "platform/file_io.h"

namespace kelvara::drawing {
namespace {

// The UTF-8 bytes are taken by the string's length, not up to a null.
QString to_q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string to_s(const QString& text) { return text.toUtf8().toStdString(); }

// The sheets that may go out, or nothing when a message has said why not.
std::optional<Layout> layout_to_output(const DrawingSubject& subject, const DrawingRequest& request,
                                       MessageBox& messages) {
  // Unknown names are refused before any layout, joined with 、 as in "12、15".
  if (!subject.unknown_lots.empty()) {
    std::string names;
    for (const std::string& n : subject.unknown_lots) names += (names.empty() ? "" : "、") + n;
    messages.show("地番 " + names + " の画地は測量ファイルにありません。");
    return std::nullopt;
  }
  Layout layout = lay_out(subject.input, request.info, request.options);
  // Missing items refuse only a final drawing; a draft goes on. This check comes before the empty
  // check, so a non-draft with missing items gets the missing message even when no sheet could be
  // drawn.
  if (!layout.missing.empty() && !request.options.draft) {
    messages.show(missing_message(layout));
    return std::nullopt;
  }
  if (layout.sheets.empty()) {
    messages.show("図面にできる画地がありません（筆界点が 3 点以上ある画地を選んでください）。");
    return std::nullopt;
  }
  return layout;
}

// The information goes to its file before a drawing is made from it, so that the file beside
// the survey always holds what the last drawing shows. A survey without a file keeps none.
void keep_info(StartingInfo& info_file, const DrawingInfo& info, const Services& services) {
  // A survey without a file has no information path, so nothing is kept.
  if (info_file.path.empty()) return;
  // Writing is skipped only when the file was read without error and its text would come out the
  // same; an unreadable file goes on to save_info_file, which asks before replacing it.
  if (info_file.exists && info_file.error.empty() && info_text(info_file.info) == info_text(info))
    return;
  save_info_file(info_file, info, services);
}

// For a draft of 2 sheets at scale 500 this gives "地積測量図の下書きを保存しました（2 枚、縮尺 1/500）：" followed by
// the path on its own line.
std::string written_message(const Layout& layout, const DrawingRequest& request,
                            const std::string& path) {
  std::string text = std::string(request.options.draft ? "地積測量図の下書き" : "地積測量図") +
                     "を保存しました（" + std::to_string(layout.sheets.size()) + " 枚、縮尺 1/" +
                     std::to_string(layout.scale) + "）：\n" + path;
  if (!layout.scale_fits) text += "\n図形はこの縮尺でも図面の半分に収まっていません。";
  return text;
}

}  // namespace

// A file that is absent leaves exists false. A file that fails to read keeps its error with empty
// fields. The date of drawing is filled from the clock in every case that lacks one, a text
// without a survey file included.
StartingInfo starting_info(const std::string& survey_path, const Clock& clock) {
  StartingInfo start;
  if (!survey_path.empty()) {
    start.path = default_info_path(survey_path);
    if (file_io::exists(start.path)) {
      start.exists = true;
      InfoRead read = read_info(start.path);
      if (read.info) {
        start.info = std::move(*read.info);
      } else {
        start.error = read.error;
      }
    }
  }
  if (!start.info.drawn) start.info.drawn = clock.today();
  return start;
}

// On success the StartingInfo mirrors what was written and its error is cleared, so a later
// keep_info with unchanged information writes nothing and asks nothing.
bool save_info_file(StartingInfo& file, const DrawingInfo& info, const Services& services) {
  if (file.path.empty()) return false;
  if (file.exists && !file.error.empty() &&
      !services.messages.ask_ok_cancel("情報ファイル「" + file.path +
                                       "」は読めなかったファイルです（" + file.error +
                                       "）。いま入力している情報で置き換えますか？")) {
    return false;
  }
  if (const auto error = write_info(file.path, info, file_io::Existing::kReplace)) {
    services.messages.show(*error);
    return false;
  }
  file.info = info;
  file.exists = true;
  file.error.clear();
  return true;
}

// For /work/A.SIM and "pdf" this gives /work/A_地積測量図.pdf. completeBaseName drops only the last
// suffix, so A.b.SIM gives A.b_地積測量図.pdf. An empty path gives 地積測量図.pdf.
std::string drawing_file_preset(const std::string& survey_path, std::string_view suffix) {
  const QString tail = QStringLiteral("_地積測量図.") + to_q(std::string(suffix));
  if (survey_path.empty()) return to_s(QStringLiteral("地積測量図.") + to_q(std::string(suffix)));
  const QFileInfo survey(to_q(survey_path));
  const QString name = survey.completeBaseName() + tail;
  // Beside the survey when its folder is on this machine; else the name alone.
  if (survey.dir().exists()) return to_s(survey.dir().absoluteFilePath(name));
  return to_s(name);
}

// Each missing item goes on its own line after a bullet.
std::string missing_message(const Layout& layout) {
  if (layout.missing.empty()) return {};
  std::string text = "地積測量図に必要な次の項目がないか正しくないため、作れません：";
  for (const std::string& item : layout.missing) text += "\n・" + item;
  text +=
      "\n直してから作ってください。「下書き」にすれば、これらの項目を余白に書いた下書きを作れます"
      "。";
  return text;
}

std::optional<std::string> save_drawing(const DrawingSubject& subject, StartingInfo& info_file,
                                        const DrawingRequest& request, DrawingTarget target,
                                        const Services& services, FontFinder& fonts) {
  // The sheets are checked before the save dialog opens, so a refused drawing never asks for a
  // file.
  const std::optional<Layout> layout = layout_to_output(subject, request, services.messages);
  if (!layout) return std::nullopt;
  const bool pdf = target == DrawingTarget::kPdf;
  FileChoice choice;
  choice.title = pdf ? "地積測量図を PDF に保存" : "地積測量図を TIFF に保存";
  choice.filter = pdf ? "PDF ファイル|*.pdf" : "TIFF ファイル|*.tif";
  choice.preset_name = drawing_file_preset(subject.survey_path, pdf ? "pdf" : "tif");
  choice.save = true;
  choice.default_suffix = pdf ? "pdf" : "tif";
  choice.ask_overwrite = true;
  const auto path = services.files.choose(choice);
  if (!path) return std::nullopt;
  // The information is saved once a path is chosen, before the drawing file is written.
  keep_info(info_file, request.info, services);
  std::optional<std::string> error;
  {
    // The busy scope sits in its own block so it has ended before any message is shown.
    const BusyScope busy(services.progress);
    error = pdf ? write_pdf(layout->sheets, *path, fonts, file_io::Existing::kReplace)
                : write_tiff(layout->sheets, *path, fonts, file_io::Existing::kReplace);
  }
  if (error) {
    services.messages.show(*error);
    return std::nullopt;
  }
  services.messages.inform(written_message(*layout, request, *path));
  return path;
}

void print_drawing(const DrawingSubject& subject, StartingInfo& info_file,
                   const DrawingRequest& request, const Services& services, FontFinder& fonts,
                   QWidget* parent) {
  const std::optional<Layout> layout = layout_to_output(subject, request, services.messages);
  if (!layout) return;
  // The page layout comes from the first sheet alone; front() is valid because layout_to_output
  // never returns an empty set.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(sheet_page_layout(layout->sheets.front()));
  printer.setFullPage(true);
  printer.setDocName(QStringLiteral("地積測量図"));
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  keep_info(info_file, request.info, services);
  // Either the PDF format or a set output name sends the sheets through write_pdf to that name
  // instead of the printer.
  if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) {
    // The print dialog's own PDF output: the drawing's PDF written through the file layer, as
    // every file of the program is, not Qt's rendering over whatever the name leads to.
    const std::string path = to_s(printer.outputFileName());
    std::optional<std::string> error;
    {
      const BusyScope busy(services.progress);
      error = write_pdf(layout->sheets, path, fonts, file_io::Existing::kReplace);
    }
    if (error) {
      services.messages.show(*error);
    } else {
      services.messages.inform(written_message(*layout, request, path));
    }
    return;
  }
  // Otherwise every sheet is painted onto the chosen printer.
  paint_sheets(printer, layout->sheets);
}

}  // namespace kelvara::drawing
