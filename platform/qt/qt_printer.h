#pragma once
// The printer surface on Qt: the system's printers (CUPS) and one entry that prints into a PDF
// file. Positions are in twips from the top-left corner of the page's printable area. Lines
// go to a printer with QPainter on a QPrinter; the PDF entry draws them into the document its
// opener makes (the program's own PDF writer, which the program hands in).
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/page_document.h"
#include "platform/printer_surface.h"
#include "platform/services.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace kelvara {

// The name of the entry that is always offered: it prints into a PDF file.
inline constexpr const char* kPdfPrinterName = "PDF ファイルに保存";

class QtPrinterSurface : public PrinterSurface {
 public:
  // messages receives what goes wrong with a job (a file that cannot be written, a printer
  // that refuses). On the desktop the PDF entry asks files for a file name when a job opens
  // and the system's default printer is current; in a batch run every job of the PDF entry
  // goes into pdf_path and the PDF entry is current. The PDF entry's documents come from pdf.
  QtPrinterSurface(MessageBox& messages, FileChooser& files, PageDocumentOpener pdf);
  QtPrinterSurface(MessageBox& messages, std::string pdf_path, PageDocumentOpener pdf);
  ~QtPrinterSurface() override;
  QtPrinterSurface(const QtPrinterSurface&) = delete;
  QtPrinterSurface& operator=(const QtPrinterSurface&) = delete;

  std::vector<std::string> list_printers() override;
  std::string current_printer_name() override { return current_; }
  void select_printer(const std::string& name) override;
  void show_printer_properties(const std::string& name) override;
  PageMetrics page_metrics() override;
  // On the desktop with the PDF entry current: the save dialog for the PDF file, offering
  // file_preset.
  bool prepare_job(const std::string& file_preset) override;

  void set_font_name(const std::string& face) override { face_ = face; }
  void set_font_size(int points) override { size_ = points; }
  void set_current_x(int twips) override { x_ = twips; }
  void set_current_y(int twips) override { y_ = twips; }
  void print_line(const std::string& text) override;
  void new_page() override;
  void end_doc() override;
  void abort_doc() override;

  // Whether a job since the surface was made could not be written or sent.
  bool failed() const { return failed_; }

  // The Qt printer behind a name, made on first use; its page setup (paper, orientation) is
  // what the properties dialog changes and what the later jobs of that printer use.
  QPrinter& printer_for(const std::string& name);

 private:
  enum class Job { kNone, kOpen, kRefused };

  QtPrinterSurface(MessageBox& messages, FileChooser* files, std::optional<std::string> pdf_path,
                   PageDocumentOpener pdf);

  bool is_printer(const std::string& name);
  void open_job();
  void start_page();
  void close_job();
  void fail(const std::string& message);

  MessageBox& messages_;
  FileChooser* files_;  // the desktop's; none in a batch run
  std::optional<std::string> pdf_path_;
  PageDocumentOpener open_pdf_;
  // The PDF file chosen for the next job of the PDF entry (prepare_job), taken when it opens.
  std::optional<std::string> chosen_pdf_path_;
  std::optional<std::string> choose_pdf_path(const std::string& file_preset);
  std::string file_preset_;                                    // the name prepare_job offered
  std::string job_pdf_path_;                                   // the PDF file the open job writes
  std::map<std::string, std::unique_ptr<QPrinter>> printers_;  // made on first use
  std::string current_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<PageDocument> pdf_job_;  // the PDF entry's open document
  void open_pdf_job(const std::string& path, const QPrinter& printer);
  QPagedPaintDevice* job_device_ = nullptr;
  int job_resolution_ = 0;  // dots an inch of the job's device
  double page_dots_ = 0;    // height of the printable area in those dots
  Job job_ = Job::kNone;
  int pending_pages_ = 0;  // page breaks asked for and not yet made
  std::string face_ = kReportFace;
  int size_ = 12;

  // Fonts resolved once per face and size for the open job: a report sets its font before
  // every line, and resolving a font against the printer is far slower than drawing a line.
  struct ResolvedFont;
  ResolvedFont& resolved_font();
  std::map<std::pair<std::string, int>, std::unique_ptr<ResolvedFont>> fonts_;

  // The glyphs of the lines printed since the last flush, all in one font: a page's lines go
  // to the painter as one run, which the PDF writer turns into far less text than a run a line.
  struct PendingGlyphs;
  std::unique_ptr<PendingGlyphs> pending_;
  void flush_glyphs();
  int x_ = 0;
  int y_ = 0;
  bool failed_ = false;
};

}  // namespace kelvara
