/*
 * Carries out the viewer's outputs. Each one picks a path through services.files, runs the write
 * through run_in_background with progress and a stop flag, and turns the result into a message. A
 * std::bad_alloc in the worker is caught there and becomes a file_io::write_failure message
 * carried back in the result. A stop is reported with inform and a failure with show, and only a
 * written file gives back its path. Paper printing paints directly on the chosen printer, while a
 * PDF from the print dialog goes through write_pdf_file like a saved one.
 */
#include "viewer/desktop/viewer_outputs.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <new>
#include <utility>

#include "platform/file_io.h"
#include "platform/qt/qt_text.h"
#include "platform/text_file.h"
#include "viewer/desktop/background_job.h"
#include "viewer/survey_export.h"

namespace kelvara::viewer {
namespace {

// What a write on another thread came back with: the message when the file is not in place,
// and whether it was the user who stopped it.
struct Written {
  // Empty when the file is in place; stopped is read after the write ends, so a stop during it
  // counts.
  std::optional<std::string> error;
  bool stopped = false;
};

constexpr const char* kOutOfMemory = "メモリーが足りません";

}  // namespace

// With a survey file, the name comes back early from output_file_preset; otherwise the title is
// cleaned below and the suffix is added here.
std::string output_preset(const Document& doc, std::string_view suffix) {
  QString base;
  const std::string file = survey_file(doc);
  if (!file.empty()) {
    const PathParts parts = split_path(file);
    // Beside the survey file when its folder is on this machine; else the name alone, and the
    // file dialog starts in the folder the survey was opened from.
    const QFileInfo folder(to_qstring(parts.folder));
    // A folder missing on this machine, or a survey path without one, gives the bare name.
    const bool here = !parts.folder.empty() && folder.isDir();
    return output_file_preset(
        here ? to_utf8(QDir(folder.absoluteFilePath()).filePath(to_qstring(parts.name)))
             : parts.name,
        "", suffix);
  } else {
    base = to_qstring(doc.model.title).trimmed();
    // Compiled once; backslash, slash, colon, the characters * ? " < > | and the control
    // characters 0 to 31 each become an underscore.
    static const QRegularExpression kNotInAName(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])"));
    base.replace(kNotInAName, QStringLiteral("_"));
    // Example: title " a/b " gives "a_b" and then "a_b.pdf"; an empty title gives "survey.pdf",
    // and ".x" gives "survey.x.pdf".
    if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QStringLiteral("survey"));
  }
  if (!suffix.empty())
    base +=
        QLatin1Char('.') + QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size()));
  return to_utf8(base);
}

std::optional<std::string> save_sheet_pdf(const ShownSurvey& shown, const SheetOptions& options,
                                          Services services) {
  FileChoice choice;
  choice.title = "PDF に保存";
  choice.filter = "PDF ファイル|*.pdf";
  choice.preset_name = output_preset(*shown.doc, "pdf");
  choice.save = true;
  choice.default_suffix = "pdf";
  choice.ask_overwrite = true;
  const auto path = services.files.choose(choice);
  // A cancelled dialog returns nothing without a message; a refused or failed write has already
  // shown its message inside write_pdf_file.
  if (!path) return std::nullopt;
  return write_pdf_file(shown, options, *path, services) ? path : std::nullopt;
}

bool write_pdf_file(const ShownSurvey& shown, const SheetOptions& options, const std::string& path,
                    Services services) {
  // shown is copied into the job, so the document and index stay alive while it runs even if the
  // window opens another survey.
  const Written written = run_in_background(
      services.progress, "PDF を作っています",
      [shown, options, path](const std::atomic<bool>& stop) {
        Written w;
        try {
          w.error = write_sheet_pdf(path, shown.doc->model, *shown.index, options, nullptr, &stop);
        } catch (const std::bad_alloc&) {
          w.error = file_io::write_failure(path, kOutOfMemory);
        }
        w.stopped = stop.load();
        return w;
      });
  // The stop is checked before the error, so a cancelled write is reported as cancelled even when
  // the writer also returned an error.
  if (written.stopped) {
    services.messages.inform("PDF の保存を取り消しました。「" + path +
                             "」には何も書いていません。");
    return false;
  }
  if (written.error) {
    services.messages.show(*written.error);
    return false;
  }
  return true;
}

void print_sheet_on(const ShownSurvey& shown, const SheetOptions& options, SheetTarget target,
                    const Services& services, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(sheet_page_layout(options));
  // With a full page, the painter's origin is the paper's corner rather than the printable area's.
  printer.setFullPage(true);
  printer.setDocName(options.title);
  const auto paint = [&](QPrinter* device) {
    QPainter painter(device);
    paint_sheet(painter, shown.doc->model, *shown.index, options);
  };
  if (target == SheetTarget::kPreview) {
    QPrintPreviewDialog preview(&printer, parent);
    // Large enough to read the sheet, within the screen's free area (less its frame).
    QSize size(1000, 760);
    // Example: a free area of 1280x700 less 16x48 is 1264x652, so the preview opens at 1000x652.
    if (const QScreen* screen = preview.screen())
      size = size.boundedTo(screen->availableSize() - QSize(16, 48));
    preview.resize(size);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, paint);
    preview.exec();
    return;
  }
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) {
    // The print dialog's own PDF output: written as every file of the program is, through the
    // file layer, not by Qt over whatever the name leads to.
    write_pdf_file(shown, options, to_utf8(printer.outputFileName()), services);
    return;
  }
  paint(&printer);
}

std::optional<std::string> export_shown_survey(const ShownSurvey& shown, GisRequest request,
                                               Services services) {
  const ExportFormat& format = export_format(request.format);
  // An empty suffix marks a format written as a folder, which changes the dialog's title.
  const bool folder = std::string_view(format.suffix).empty();
  FileChoice choice;
  choice.title = folder ? "シェープファイルを書き出すフォルダー（新しい名前）" : "エクスポート";
  choice.filter = format.filter;
  choice.preset_name = output_preset(*shown.doc, format.suffix);
  choice.save = true;
  choice.default_suffix = format.suffix;
  choice.ask_overwrite = true;
  const auto path = services.files.choose(choice);
  if (!path) return std::nullopt;
  request.path = *path;
  struct Exported {
    GisOutcome outcome;
    bool stopped = false;
  };
  // The checks may still be running: the export reads the survey beside them and never waits.
  const Exported exported =
      run_in_background(services.progress, "エクスポートしています",
                        [doc = shown.doc, request](const std::atomic<bool>& stop) mutable {
                          Exported e;
                          request.stop = &stop;
                          try {
                            e.outcome = export_survey(*doc, request);
                          } catch (const std::bad_alloc&) {
                            e.outcome.message = file_io::write_failure(request.path, kOutOfMemory);
                          }
                          // A stop counts only when nothing was written: one arriving after the
                          // file is in place is still reported as a success.
                          e.stopped = stop.load() && !e.outcome.written;
                          return e;
                        });
  if (exported.outcome.written) {
    services.messages.inform(exported.outcome.message);
    return path;
  }
  // A stop is shown as information, not a warning, using the exporter's own message.
  if (exported.stopped) {
    services.messages.inform(exported.outcome.message);
  } else {
    services.messages.show(exported.outcome.message);
  }
  return std::nullopt;
}

}  // namespace kelvara::viewer
