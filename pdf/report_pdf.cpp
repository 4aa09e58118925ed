#include "pdf/report_pdf.h"

#include <cstdio>
#include <map>

#include "pdf/document.h"
#include "platform/file_io.h"
#include "platform/utf8.h"

namespace kelvara::pdf {
namespace {

// How a message names a character: itself where it shows, and its code point.
std::string describe(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return code;
  std::string shown;
  utf8::append(shown, c);
  return "「" + shown + "」(" + code + ")";
}

class ReportPdf : public PageDocument {
 public:
  ReportPdf(std::shared_ptr<FontFinder> finder, std::string path, const PageGeometry& page)
      : finder_(std::move(finder)), path_(std::move(path)), page_(page) {}

  std::optional<std::string> open(const std::string& face) {
    if (const auto error = file_.open(path_, file_io::Existing::kReplace)) {
      return file_io::write_failure(path_, *error);
    }
    if (primary(face) < 0) {
      file_.discard();
      return no_font(face);
    }
    begin_page();
    return std::nullopt;
  }

  void begin_page() override { document_.begin_page(page_.paper_width, page_.paper_height); }

  std::optional<std::string> line(const std::string& face, int points, int x, int y,
                                  const std::string& text) override {
    const int first = primary(face);
    if (first < 0) return no_font(face);
    const Font& font = document_.font(first);
    const double size = points;
    // The position is the text's top-left corner; the document places the baseline, one
    // ascent of the face's own font below it.
    const double baseline =
        page_.top + y / 20.0 + font.ascent() * size / static_cast<double>(font.units_per_em());
    double pen = page_.left + x / 20.0;
    // Runs of characters in one font; a run followed by another moves the pen on by its
    // advances. Most lines are one run in the face's own font.
    int run_font = first;
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t at = i;
      const char32_t c = utf8::next(text, i);
      int number = first;
      if (!font.has(c)) {
        number = fallback(face, c);
        if (number < 0) return refuse(c);
      }
      if (number != run_font) {
        const std::string_view run = std::string_view(text).substr(run_start, at - run_start);
        document_.text(run_font, size, pen, baseline, run);
        pen += width(run_font, size, run);
        run_font = number;
        run_start = at;
      }
    }
    document_.text(run_font, size, pen, baseline, std::string_view(text).substr(run_start));
    return std::nullopt;
  }

  std::optional<std::string> finish() override {
    // A document whose write failed goes to the file layer to be placed all the same: its
    // commit fails with the write's reason, which is what the message should name.
    if (!document_.finish() && !refused_) {
      file_.discard();
      return file_io::write_failure(path_, "PDF を最後まで作れませんでした");
    }
    if (const auto error = file_.commit()) return file_io::write_failure(path_, *error);
    return std::nullopt;
  }

 private:
  // The fonts of a face in the system's order, loaded as far as they were needed.
  struct FaceFonts {
    std::vector<FontFile> files;
    std::size_t next = 0;      // the first file not yet loaded
    std::vector<int> numbers;  // the document's fonts among those loaded, in order
  };

  FaceFonts& fonts_of(const std::string& face) {
    auto [slot, fresh] = faces_.try_emplace(face);
    if (fresh) slot->second.files = finder_->fonts_for(face);
    return slot->second;
  }

  // Loads the next font of the face that a document can carry; false when there is none.
  bool load_next(FaceFonts& fonts) {
    while (fonts.next < fonts.files.size()) {
      const FontFile& file = fonts.files[fonts.next++];
      auto [slot, fresh] = loaded_.try_emplace(file.path + '\n' + std::to_string(file.index), -1);
      if (fresh) {
        file_io::FileBytes bytes = file_io::read_whole_file(file.path);
        if (!bytes.error) {
          if (auto font = Font::from_bytes(std::move(bytes.bytes), file.index, nullptr)) {
            slot->second = document_.add_font(std::move(*font));
          }
        }
      }
      if (slot->second >= 0) {
        fonts.numbers.push_back(slot->second);
        return true;
      }
    }
    return false;
  }

  // The face's own font (the first one a document can carry), -1 when there is none.
  int primary(const std::string& face) {
    FaceFonts& fonts = fonts_of(face);
    if (fonts.numbers.empty() && !load_next(fonts)) return -1;
    return fonts.numbers.front();
  }

  // The first font of the face that has the character, -1 when none has.
  int fallback(const std::string& face, char32_t c) {
    FaceFonts& fonts = fonts_of(face);
    for (std::size_t k = 0;; ++k) {
      if (k == fonts.numbers.size() && !load_next(fonts)) return -1;
      if (document_.font(fonts.numbers[k]).has(c)) return fonts.numbers[k];
    }
  }

  // The advance of a run of text in the document's font, in points.
  double width(int number, double size, std::string_view run) const {
    const Font& font = document_.font(number);
    double units = 0;
    for (std::size_t i = 0; i < run.size();) units += font.advance(font.glyph(utf8::next(run, i)));
    return units * size / static_cast<double>(font.units_per_em());
  }

  std::string no_font(const std::string& face) const {
    return file_io::write_failure(
        path_, "PDF に埋め込めるフォントがありません（「" + face + "」とその代わりになるもの）");
  }

  std::string refuse(char32_t c) const {
    return file_io::write_failure(path_, "文字 " + describe(c) + " を持つフォントがありません");
  }

  std::shared_ptr<FontFinder> finder_;
  std::string path_;
  PageGeometry page_;
  file_io::OutputFile file_;
  bool refused_ = false;  // a write failed: the file layer knows why
  Document document_{[this](std::string_view bytes) {
    if (file_.write(bytes)) return true;
    refused_ = true;
    return false;
  }};
  std::map<std::string, FaceFonts> faces_;
  std::map<std::string, int> loaded_;  // by file and index: the document's font, -1 unusable
};

}  // namespace

PageDocumentOpener report_pdf_opener(std::shared_ptr<FontFinder> fonts) {
  return
      [fonts](const std::string& path, const PageGeometry& page,
              const std::string& face) -> std::variant<std::unique_ptr<PageDocument>, std::string> {
        auto document = std::make_unique<ReportPdf>(fonts, path, page);
        if (auto error = document->open(face)) return *error;
        return std::unique_ptr<PageDocument>(std::move(document));
      };
}

}  // namespace kelvara::pdf
