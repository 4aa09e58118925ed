#include <charconv>
#include <cstdlib>
#include <memory>

#include "app/cli/cli_commands.h"
#include "core/gates.h"
#include "reports/print_report.h"

#ifdef KELVARA_CLI_PDF
#include <QApplication>
#include <cstdio>

#include "pdf/report_pdf.h"
#include "platform/qt/qt_printer.h"
#endif

namespace kelvara::cli {
namespace {

// The printable height that the print dialog measures on the PDF printer's A4 page.
constexpr std::int32_t kDefaultPageHeight = 289;

// Metrics of a page whose printable area is exactly height_mm high, so that prtsize gives it.
PageMetrics metrics_for_height(std::int32_t height_mm) {
  return PageMetrics{0.0, static_cast<double>(height_mm), static_cast<double>(height_mm)};
}

// A printer that draws on another one but reports a page of a given printable height.
class FixedHeightPrinter : public PrinterSurface {
 public:
  FixedHeightPrinter(PrinterSurface& inner, std::int32_t height_mm)
      : inner_(inner), metrics_(metrics_for_height(height_mm)) {}
  std::vector<std::string> list_printers() override { return inner_.list_printers(); }
  std::string current_printer_name() override { return inner_.current_printer_name(); }
  void select_printer(const std::string& name) override { inner_.select_printer(name); }
  void show_printer_properties(const std::string& name) override {
    inner_.show_printer_properties(name);
  }
  PageMetrics page_metrics() override { return metrics_; }
  void set_font_name(const std::string& face) override { inner_.set_font_name(face); }
  void set_font_size(int points) override { inner_.set_font_size(points); }
  void set_current_x(int twips) override { inner_.set_current_x(twips); }
  void set_current_y(int twips) override { inner_.set_current_y(twips); }
  void print_line(const std::string& text) override { inner_.print_line(text); }
  void new_page() override { inner_.new_page(); }
  void end_doc() override { inner_.end_doc(); }
  void abort_doc() override { inner_.abort_doc(); }

 private:
  PrinterSurface& inner_;
  PageMetrics metrics_;
};

#ifdef KELVARA_CLI_PDF
// The real printer surface into the PDF file; Qt needs an application object, which runs on
// the offscreen platform (Windows: the system's) unless one is asked for: the batch front end
// shows no window.
int print_pdf(Context& ctx, const std::optional<std::int32_t>& height_mm) {
  // Standard error carries the program's own messages; Qt's notes about the desktop session
  // (no runtime folder, no window system) are no concern of a batch run.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
          std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
      });
  std::unique_ptr<QApplication> app;
  if (QCoreApplication::instance() == nullptr) {
#ifndef _WIN32
    // A batch run may have no display. Windows always has its desktop: its own platform shows
    // no window unless asked and has the system's fonts, so the installer deploys no other.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    static int argc = 1;
    static char name[] = "kelvara-cli";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
  QtPrinterSurface pdf(ctx.platform.messages, *ctx.options.pdf,
                       pdf::report_pdf_opener(system_font_finder()));
  int status = kDone;
  if (height_mm) {
    FixedHeightPrinter fixed(pdf, *height_mm);
    status = print_kind(ctx, ctx.options.report, fixed, true);
  } else {
    status = print_kind(ctx, ctx.options.report, pdf, true);
  }
  qInstallMessageHandler(previous);
  return pdf.failed() ? kFailed : status;
}
#endif

}  // namespace

int print_kind(Context& ctx, ReportKind kind, PrinterSurface& printer, bool nothing_fails) {
  if (!ctx.passes(report_gate(kind))) return kFailed;
  const bool printed = print_report(
      kind, ctx.store, ctx.list, ctx.settings, [&ctx] { return precision_print_settings(ctx); },
      printer, ctx.platform.messages);
  return printed || !nothing_fails ? kDone : kFailed;
}

int print_precision(Context& ctx, PrinterSurface& printer) {
  return print_kind(ctx, kPrecisionTableReport, printer);
}

int cmd_print(Context& ctx) {
  if (!ctx.passes(report_gate(ctx.options.report))) return kFailed;

  std::optional<std::int32_t> height_mm;
  if (ctx.options.page_height) {
    const std::string& text = *ctx.options.page_height;
    std::int32_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size() || value < 0) {
      ctx.err << "kelvara-cli: bad page height: " << text << "\n" << kUsage;
      return kUsageError;
    }
    height_mm = value;
  }

  if (ctx.options.pdf) {
#ifdef KELVARA_CLI_PDF
    return print_pdf(ctx, height_mm);
#else
    ctx.err << "kelvara-cli: --pdf needs the build with the desktop program (KELVARA_GUI)\n";
    return kFailed;
#endif
  }

  RecordingPrinter recorder;
  recorder.metrics = metrics_for_height(height_mm.value_or(kDefaultPageHeight));
  const int status = print_kind(ctx, ctx.options.report, recorder);
  for (const std::string& op : recorder.ops) ctx.out << op << "\n";
  return status;
}

}  // namespace kelvara::cli
