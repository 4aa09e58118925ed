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
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/file_io.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_text.h"
#include "platform/utf8.h"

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

  // Glyph and advance of each character met so far; a glyph with no outline (a blank) is
  // kept out of the run, its advance still moves the pen.
  struct Glyph {
    bool known = false;
    bool blank = false;
    quint32 index = 0;
    QPointF advance;
  };
  std::array<Glyph, 128> ascii;  // the characters of most lines
  std::unordered_map<char32_t, Glyph> others;

  const Glyph& glyph(char32_t c) {
    Glyph* const slot = c < ascii.size() ? &ascii[c] : &others[c];
    Glyph& g = *slot;
    if (!g.known) {
      g.known = true;
      const char32_t code[] = {c};
      const QList<quint32> index = raw.glyphIndexesForString(QString::fromUcs4(code, 1));
      if (!index.isEmpty()) {
        g.index = index.front();
        g.advance = raw.advancesForGlyphIndexes(index).front();
        g.blank = raw.pathForGlyph(g.index).isEmpty();
      }
    }
    return g;
  }
};

struct QtPrinterSurface::PendingGlyphs {
  const ResolvedFont* font = nullptr;
  QList<quint32> glyphs;
  QList<QPointF> positions;
};

QtPrinterSurface::QtPrinterSurface(MessageBox& messages, FileChooser& files, PageDocumentOpener pdf)
    : QtPrinterSurface(messages, &files, std::nullopt, std::move(pdf)) {}

QtPrinterSurface::QtPrinterSurface(MessageBox& messages, std::string pdf_path,
                                   PageDocumentOpener pdf)
    : QtPrinterSurface(messages, nullptr, std::move(pdf_path), std::move(pdf)) {}

QtPrinterSurface::QtPrinterSurface(MessageBox& messages, FileChooser* files,
                                   std::optional<std::string> pdf_path, PageDocumentOpener pdf)
    : messages_(messages),
      files_(files),
      pdf_path_(std::move(pdf_path)),
      open_pdf_(std::move(pdf)) {
  install_font_substitutions();
  const QString system_default = QPrinterInfo::defaultPrinterName();
  current_ = pdf_path_ || system_default.isEmpty() ? std::string(kPdfPrinterName)
                                                   : to_utf8(system_default);
}

QtPrinterSurface::~QtPrinterSurface() {
  // A job left open is finished rather than lost.
  if (job_ == Job::kOpen) QtPrinterSurface::end_doc();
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

std::optional<std::string> QtPrinterSurface::choose_pdf_path(const std::string& file_preset) {
  // A save dialog titled with the entry's name, offering PDF files ("PDF (*.pdf)"); it asks
  // before an existing file is replaced.
  if (files_ == nullptr) return std::nullopt;
  std::optional<std::string> chosen = files_->choose(FileChoice{.title = kPdfPrinterName,
                                                                .filter = "PDF|*.pdf",
                                                                .preset_name = file_preset,
                                                                .save = true,
                                                                .default_suffix = "pdf",
                                                                .ask_overwrite = true});
  if (!chosen || chosen->empty()) return std::nullopt;
  if (QFileInfo(to_qstring(*chosen)).suffix().isEmpty()) *chosen += ".pdf";
  return chosen;
}

bool QtPrinterSurface::prepare_job(const std::string& file_preset) {
  chosen_pdf_path_.reset();
  file_preset_ = file_preset;
  if (current_ != kPdfPrinterName || pdf_path_ || files_ == nullptr) return true;
  chosen_pdf_path_ = choose_pdf_path(file_preset);
  return chosen_pdf_path_.has_value();
}

void QtPrinterSurface::fail(const std::string& message) {
  failed_ = true;
  job_ = Job::kRefused;
  messages_.show(message);
}

void QtPrinterSurface::open_job() {
  QPrinter& printer = printer_for(current_);
  QPagedPaintDevice* device = &printer;
  if (current_ == kPdfPrinterName) {
    std::string path;
    if (pdf_path_) {
      path = *pdf_path_;  // bytes as given, whatever their encoding
    } else {
      std::optional<std::string> chosen = std::exchange(chosen_pdf_path_, std::nullopt);
      if (!chosen) chosen = choose_pdf_path(file_preset_);
      if (!chosen) {  // the user cancelled: this document is not printed
        job_ = Job::kRefused;
        return;
      }
      path = *chosen;
    }
    // The document is made in a temporary file that replaces the target only when it is
    // complete, as every file of the program is written.
    open_pdf_job(path, printer);
    job_pdf_path_ = path;
    return;
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(device)) {
    painter_.reset();
    fail("プリンター「" + current_ + "」で印刷を始められません");
    return;
  }
  job_device_ = device;
  job_resolution_ = printer.resolution();
  page_dots_ = device->pageLayout().paintRectPixels(job_resolution_).height();
  job_ = Job::kOpen;
}

void QtPrinterSurface::open_pdf_job(const std::string& path, const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const QRectF paper = layout.fullRect(QPageLayout::Point);
  const QRectF printable = layout.paintRect(QPageLayout::Point);
  auto opened = open_pdf_(
      path, PageGeometry{paper.width(), paper.height(), printable.left(), printable.top()}, face_);
  if (const auto* message = std::get_if<std::string>(&opened)) {
    fail(*message);
    return;
  }
  pdf_job_ = std::move(std::get<std::unique_ptr<PageDocument>>(opened));
  job_resolution_ = printer.resolution();
  page_dots_ = layout.paintRectPixels(job_resolution_).height();
  job_ = Job::kOpen;
}

void QtPrinterSurface::start_page() {
  if (pdf_job_) {
    pdf_job_->begin_page();
  } else {
    flush_glyphs();
    job_device_->newPage();
  }
}

void QtPrinterSurface::print_line(const std::string& text) {
  if (job_ == Job::kNone) {
    pending_pages_ = 0;  // a page break before anything was printed starts no page
    open_job();
  }
  if (job_ == Job::kOpen) {
    for (; pending_pages_ > 0; --pending_pages_) start_page();
    // A line that would reach below the printable area goes to the top of a new page instead:
    // drawn there it would be cut off and lost.
    if (!text.empty() && y_ > 0 && (y_ + size_ * 20) * job_resolution_ / 1440.0 > page_dots_) {
      start_page();
      y_ = 0;
    }
    if (pdf_job_) {
      if (!text.empty()) {
        // A character no font has: the document is dropped, nothing of it is left.
        if (const auto message = pdf_job_->line(face_, size_, x_, y_, text)) {
          pdf_job_.reset();
          fail(*message);
        }
      }
    } else if (!text.empty()) {
      ResolvedFont& font = resolved_font();
      if (pending_ && pending_->font != &font) flush_glyphs();
      if (!pending_) pending_ = std::make_unique<PendingGlyphs>();
      pending_->font = &font;
      const double dots_per_twip = job_resolution_ / 1440.0;
      // The position is the text's top-left corner; glyphs stand on the baseline. The face is
      // fixed-pitch and kerning plays no part, so glyphs are placed one after the other by
      // their advances, without the text shaping that drawing a string costs.
      QPointF pen(x_ * dots_per_twip, y_ * dots_per_twip + font.ascent);
      for (std::size_t i = 0; i < text.size();) {
        const ResolvedFont::Glyph& g = font.glyph(utf8::next(text, i));
        if (!g.blank) {
          pending_->glyphs.push_back(g.index);
          pending_->positions.push_back(pen);
        }
        pen += g.advance;
      }
    }
  }
  // A line advances by its font size: 20 twips a point.
  x_ = 0;
  y_ += size_ * 20;
}

void QtPrinterSurface::flush_glyphs() {
  if (!pending_) return;
  if (painter_ && !pending_->glyphs.isEmpty()) {
    QGlyphRun run;
    run.setRawFont(pending_->font->raw);
    run.setGlyphIndexes(pending_->glyphs);
    run.setPositions(pending_->positions);
    painter_->drawGlyphRun(QPointF(0, 0), run);
  }
  pending_.reset();
}

QtPrinterSurface::ResolvedFont& QtPrinterSurface::resolved_font() {
  auto& slot = fonts_[{face_, size_}];
  if (!slot) {
    slot = std::make_unique<ResolvedFont>();
    slot->font = QFont(to_qstring(face_));
    slot->font.setPointSizeF(size_);
    slot->font.setHintingPreference(QFont::PreferNoHinting);
    slot->font.setKerning(false);
    slot->ascent = QFontMetricsF(slot->font, job_device_).ascent();
    slot->raw = QRawFont::fromFont(slot->font);
    slot->raw.setPixelSize(size_ * job_resolution_ / 72.0);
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
  flush_glyphs();
  if (job_ == Job::kOpen && pdf_job_) {
    const auto error = pdf_job_->finish();
    pdf_job_.reset();
    if (error) {
      fail(*error);
    } else if (files_ != nullptr) {
      // On the desktop a file chosen in a dialog is said to be there, and where.
      messages_.inform("PDF を保存しました：\n" + job_pdf_path_);
    }
  }
  if (job_ == Job::kOpen && painter_) {
    const bool ended = painter_->end();
    painter_.reset();
    if (!ended) fail("プリンター「" + current_ + "」に送れませんでした");
  }
  close_job();
}

void QtPrinterSurface::abort_doc() {
  pdf_job_.reset();  // a PDF file is simply not made; an earlier file of that name stays
  flush_glyphs();    // the page a printer receives is the page as far as it was printed
  if (job_ == Job::kOpen && painter_) {
    painter_->end();
    painter_.reset();
    // A system printer's job cannot be withdrawn once its pages are drawn (the print system
    // receives it when the painter ends).
    messages_.show("印刷を中止しました。中止までのページはプリンター「" + current_ +
                   "」に送られました");
  }
  close_job();
}

void QtPrinterSurface::close_job() {
  pdf_job_.reset();
  painter_.reset();
  job_device_ = nullptr;
  job_ = Job::kNone;
  pending_pages_ = 0;
  fonts_.clear();  // resolved against this job's printer
  x_ = 0;
  y_ = 0;
}

}  // namespace kelvara
