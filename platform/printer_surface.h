#pragma once
// The print service: one current printer, a current font and position, and lines of text put
// on pages. Positions are in twips (1/1440 inch) from the top-left corner of the printable
// area, font sizes in points.
#include <string>
#include <vector>

namespace kelvara {

// The fixed-pitch face of every report; its full-width characters are exactly two half-width
// ones wide, which is what keeps the columns of the reports aligned.
inline constexpr const char* kReportFace = "ＭＳ 明朝";

struct PageMetrics {
  double top_offset_mm = 0;  // printable area's top edge below the paper's top edge
  double paper_height_mm = 0;
  double printable_height_mm = 0;
  double paper_width_mm = 0;  // 0: not known; wider than high is a landscape page
  std::string paper_name{};   // "A4" ..., empty when not known

  bool landscape() const { return paper_width_mm > paper_height_mm; }
};

// How a page is shown to the user: "A4 縦", "A4 横" ("縦"/"横" alone without a paper name).
std::string page_description(const PageMetrics& metrics);

class PrinterSurface {
 public:
  virtual ~PrinterSurface() = default;

  virtual std::vector<std::string> list_printers() = 0;
  virtual std::string current_printer_name() = 0;
  virtual void select_printer(const std::string& name) = 0;  // an unknown name changes nothing
  virtual void show_printer_properties(const std::string& name) = 0;
  virtual PageMetrics page_metrics() = 0;

  // Asks what the next job needs from the user before the report starts working, such as the
  // name of the PDF file to print into (file_preset: the name offered first, made with
  // output_file_preset from the survey and the report): the dialog must come before the report's
  // progress, which would otherwise cover it. False when the user declined; the report then
  // prints nothing.
  virtual bool prepare_job(const std::string& file_preset) {
    static_cast<void>(file_preset);
    return true;
  }

  virtual void set_font_name(const std::string& face) = 0;
  virtual void set_font_size(int points) = 0;
  virtual void set_current_x(int twips) = 0;
  virtual void set_current_y(int twips) = 0;
  // Draws the text with its top-left corner at the position, then x becomes 0 and y moves
  // down by the font's line height; an empty text only moves down. Opens a job if needed.
  virtual void print_line(const std::string& text) = 0;
  virtual void new_page() = 0;
  // Closes the job and sends it; a new_page just before adds no blank page; no job, no output.
  virtual void end_doc() = 0;
  // Drops the open job (the user stopped the report): nothing of it is written to a file;
  // no job, nothing happens.
  virtual void abort_doc() = 0;
};

// Keeps every operation as one text line ("font-name NAME", "font-size N", "x N", "y N",
// "line TEXT" or "line", "page", "end", "abort"), for tests and for the batch front end's --ops.
class RecordingPrinter : public PrinterSurface {
 public:
  std::vector<std::string> printers{"Recording Printer"};
  std::string current = "Recording Printer";
  PageMetrics metrics{4.0, 297.0, 289.0, 210.0, "A4"};  // the PDF printer's A4 page: H = 289
  std::vector<std::string> ops;
  std::vector<std::string> properties_shown;
  std::vector<std::string> file_presets;  // what each prepare_job offered

  bool prepare_job(const std::string& file_preset) override {
    file_presets.push_back(file_preset);
    return true;
  }

  std::vector<std::string> list_printers() override { return printers; }
  std::string current_printer_name() override { return current; }
  void select_printer(const std::string& name) override;
  void show_printer_properties(const std::string& name) override {
    properties_shown.push_back(name);
  }
  PageMetrics page_metrics() override { return metrics; }

  void set_font_name(const std::string& face) override { ops.push_back("font-name " + face); }
  void set_font_size(int points) override { ops.push_back("font-size " + std::to_string(points)); }
  void set_current_x(int twips) override { ops.push_back("x " + std::to_string(twips)); }
  void set_current_y(int twips) override { ops.push_back("y " + std::to_string(twips)); }
  void print_line(const std::string& text) override {
    ops.push_back(text.empty() ? std::string("line") : "line " + text);
  }
  void new_page() override { ops.push_back("page"); }
  void end_doc() override { ops.push_back("end"); }
  void abort_doc() override { ops.push_back("abort"); }
};

}  // namespace kelvara
