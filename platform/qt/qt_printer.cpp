#include "platform/qt/qt_printer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/qt/qt_services.h"
#include "platform/qt/qt_text.h"

namespace kelvara {
namespace {

// Every line of text sits in the printable area; the PDF page keeps the same small margin on
// every side as a desktop printer's unprintable edge.
constexpr double kPdfMarginMm = 4.0;

}  // namespace

struct QtPrinterSurface::ResolvedFont {
  QFont font;
  QRawFont raw;       // the same face at the printer's resolution, for placing glyphs directly
  double ascent = 0;  // in the printer's dots
};

QtPrinterSurface::QtPrinterSurface(MessageBox& messages, FileChooser& files)
    : QtPrinterSurface(messages, &files, std::nullopt) {}

QtPrinterSurface::QtPrinterSurface(MessageBox& messages, std::string pdf_path)
    : QtPrinterSurface(messages, nullptr, std::move(pdf_path)) {}

QtPrinterSurface::QtPrinterSurface(MessageBox& messages, FileChooser* files,
                                   std::optional<std::string> pdf_path)
    : messages_(messages), files_(files), pdf_path_(std::move(pdf_path)) {
  install_font_substitutions();
  const QString system_default = QPrinterInfo::defaultPrinterName();
  current_ = pdf_path_ || system_default.isEmpty() ? std::string(kPdfPrinterName)
                                                   : to_utf8(system_default);
}

QtPrinterSurface::~QtPrinterSurface() {
  // A job left open is finished rather than lost.
  if (job_ == Job::kOpen) end_doc();
}

std::vector<std::string> QtPrinterSurface::list_printers() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) {
    names.push_back(to_utf8(name));
  }
  names.push_back(kPdfPrinterName);
  return names;
}

bool QtPrinterSurface::is_printer(const std::string& name) {
  const std::vector<std::string> names = list_printers();
  return std::find(names.begin(), names.end(), name) != names.end();
}

void QtPrinterSurface::select_printer(const std::string& name) {
  if (is_printer(name)) current_ = name;
}

QPrinter& QtPrinterSurface::printer_for(const std::string& name) {
  auto& slot = printers_[name];
  if (!slot) {
    slot = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (name == kPdfPrinterName) {
      slot->setOutputFormat(QPrinter::PdfFormat);
      slot->setPageLayout(
          QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                      QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                      QPageLayout::Millimeter));
    } else {
      slot->setPrinterName(to_qstring(name));
    }
  }
  return *slot;
}

void QtPrinterSurface::show_printer_properties(const std::string& name) {
  if (!is_printer(name)) {
    messages_.show("プリンター「" + name + "」は見つかりません");
    return;
  }
  // The page setup of that printer (paper, orientation, margins); what is chosen there holds
  // for its later jobs in this process.
  QPageSetupDialog dialog(&printer_for(name), QApplication::activeWindow());
  dialog.exec();
}

PageMetrics QtPrinterSurface::page_metrics() {
  QPrinter& printer = printer_for(current_);
  const QRectF paper = printer.paperRect(QPrinter::Millimeter);
  const QRectF page = printer.pageRect(QPrinter::Millimeter);
  return PageMetrics{page.top() - paper.top(), paper.height(), page.height(), paper.width(),
                     to_utf8(printer.pageLayout().pageSize().key())};
}

void QtPrinterSurface::fail(const std::string& message) {
  failed_ = true;
  job_ = Job::kRefused;
  messages_.show(message);
}

void QtPrinterSurface::open_job() {
  QPrinter& printer = printer_for(current_);
  if (current_ == kPdfPrinterName) {
    QString path;
    if (pdf_path_) {
      path = to_qstring(*pdf_path_);
    } else {
      // A save dialog titled with the entry's name, offering PDF files ("PDF (*.pdf)"); it asks
      // before an existing file is replaced.
      const std::optional<std::string> chosen =
          files_ == nullptr ? std::nullopt
                            : files_->choose(FileChoice{.title = kPdfPrinterName,
                                                        .filter = "PDF|*.pdf",
                                                        .save = true,
                                                        .default_suffix = "pdf",
                                                        .ask_overwrite = true});
      if (!chosen || chosen->empty()) {  // the user cancelled: this document is not printed
        job_ = Job::kRefused;
        return;
      }
      path = to_qstring(*chosen);
      if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    }
    // The pages go into a temporary file beside the target, which replaces it only once the
    // document is complete: a stopped or failed job leaves no half-made PDF file behind, and
    // an earlier file of that name stays as it was.
    pdf_target_ = to_utf8(path);
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.kelvara-XXXXXX.pdf"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
      fail("PDF ファイル「" + pdf_target_ + "」に書き込めません");
      return;
    }
    pdf_temp_ = to_utf8(temp.fileName());
    temp.close();
    printer.setOutputFileName(to_qstring(pdf_temp_));
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer)) {
    painter_.reset();
    drop_pdf_temp();
    fail(current_ == kPdfPrinterName ? "PDF ファイル「" + pdf_target_ + "」に書き込めません"
                                     : "プリンター「" + current_ + "」で印刷を始められません");
    return;
  }
  job_printer_ = &printer;
  job_ = Job::kOpen;
}

void QtPrinterSurface::drop_pdf_temp() {
  if (pdf_temp_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(pdf_temp_, ignored);
  pdf_temp_.clear();
}

void QtPrinterSurface::print_line(const std::string& text) {
  if (job_ == Job::kNone) {
    pending_pages_ = 0;  // a page break before anything was printed starts no page
    open_job();
  }
  if (job_ == Job::kOpen) {
    for (; pending_pages_ > 0; --pending_pages_) job_printer_->newPage();
    const double dots_per_twip = job_printer_->resolution() / 1440.0;
    // A line that would reach below the printable area goes to the top of a new page instead:
    // drawn there it would be cut off and lost.
    const double page_dots = job_printer_->pageRect(QPrinter::DevicePixel).height();
    if (!text.empty() && y_ > 0 && (y_ + size_ * 20) * dots_per_twip > page_dots) {
      job_printer_->newPage();
      y_ = 0;
    }
    if (!text.empty()) {
      const ResolvedFont& font = resolved_font();
      // The position is the text's top-left corner; glyphs stand on the baseline. The face is
      // fixed-pitch and kerning plays no part, so glyphs are placed one after the other by
      // their advances, without the text shaping that drawing a string costs.
      const QString line = to_qstring(text);
      const QList<quint32> glyphs = font.raw.glyphIndexesForString(line);
      const QList<QPointF> advances = font.raw.advancesForGlyphIndexes(glyphs);
      QList<QPointF> positions;
      positions.reserve(glyphs.size());
      QPointF pen(x_ * dots_per_twip, y_ * dots_per_twip + font.ascent);
      for (const QPointF& advance : advances) {
        positions.push_back(pen);
        pen += advance;
      }
      QGlyphRun run;
      run.setRawFont(font.raw);
      run.setGlyphIndexes(glyphs);
      run.setPositions(positions);
      painter_->drawGlyphRun(QPointF(0, 0), run);
    }
  }
  // A line advances by its font size: 20 twips a point.
  x_ = 0;
  y_ += size_ * 20;
}

const QtPrinterSurface::ResolvedFont& QtPrinterSurface::resolved_font() {
  auto& slot = fonts_[{face_, size_}];
  if (!slot) {
    slot = std::make_unique<ResolvedFont>();
    slot->font = QFont(to_qstring(face_));
    slot->font.setPointSizeF(size_);
    slot->font.setHintingPreference(QFont::PreferNoHinting);
    slot->font.setKerning(false);
    slot->ascent = QFontMetricsF(slot->font, job_printer_).ascent();
    slot->raw = QRawFont::fromFont(slot->font);
    slot->raw.setPixelSize(size_ * job_printer_->resolution() / 72.0);
  }
  return *slot;
}

void QtPrinterSurface::new_page() {
  // The break is made when the next line comes, so a break just before the end of the
  // document adds no blank page.
  if (job_ != Job::kNone) ++pending_pages_;
  x_ = 0;
  y_ = 0;
}

void QtPrinterSurface::end_doc() {
  if (job_ == Job::kOpen && painter_) {
    const bool ended = painter_->end();
    painter_.reset();
    if (!ended) {
      drop_pdf_temp();
      fail(pdf_target_.empty() ? "プリンター「" + current_ + "」に送れませんでした"
                               : "PDF ファイル「" + pdf_target_ + "」に書き込めません");
    } else if (!pdf_temp_.empty()) {
      std::error_code error;
      std::filesystem::rename(pdf_temp_, pdf_target_, error);
      if (error) {
        drop_pdf_temp();
        fail("PDF ファイル「" + pdf_target_ + "」に書き込めません");
      }
      pdf_temp_.clear();
    }
  }
  close_job();
}

void QtPrinterSurface::abort_doc() {
  if (job_ == Job::kOpen && painter_) {
    // A system printer's job cannot be withdrawn once its pages are drawn (the print system
    // receives it when the painter ends); a PDF file is simply not made.
    const bool to_printer = pdf_temp_.empty();
    painter_->end();
    painter_.reset();
    drop_pdf_temp();
    if (to_printer) {
      messages_.show("印刷を中止しました。中止までのページはプリンター「" + current_ +
                     "」に送られました");
    }
  }
  close_job();
}

void QtPrinterSurface::close_job() {
  painter_.reset();
  job_printer_ = nullptr;
  job_ = Job::kNone;
  pending_pages_ = 0;
  fonts_.clear();  // resolved against this job's printer
  pdf_target_.clear();
  x_ = 0;
  y_ = 0;
}

}  // namespace kelvara
