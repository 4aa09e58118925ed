#pragma once
// The program's text files: Shift_JIS (code page 932) with CR LF line ends, read whole and
// taken apart field by field or line by line, and written whole through a temporary file
// that replaces the target only once it is complete.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace kelvara {

// Reads a decoded text front to back. Fields are separated by commas and line ends; a line
// end is CR LF, a lone LF or a lone CR.
class TextReader {
 public:
  explicit TextReader(std::string utf8_text) : text_(std::move(utf8_text)) {}

  bool at_end() const { return pos_ >= text_.size(); }

  // The next field: blanks and tabs before it are skipped; a field that begins with a double
  // quotation mark runs to the next one on the same line and is taken without the marks (when
  // none follows on the line, the mark is an ordinary character of an unquoted field); an
  // unquoted field loses its trailing blanks and tabs.
  // The comma or line end that ends the field is consumed.
  std::string_view read_field();

  // The characters up to the next line end, without it.
  std::string_view read_line();

  // 1-based number of the line that holds the next character.
  std::size_t line_number() const { return line_; }

  void rewind() {
    pos_ = 0;
    line_ = 1;
  }

 private:
  void consume_line_end();

  std::string text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

struct ReadResult {
  std::optional<TextReader> reader;  // empty when the file could not be read
  std::string error;                 // message naming the path when it could not
  std::size_t bad_bytes = 0;         // bytes that were not valid CP932 (replaced by U+FFFD)
  std::size_t first_bad_line = 0;
};

// Reads a whole SIMA or text file through the file layer (ordinary files only, with its size
// limit).
ReadResult read_text_file(const std::string& path);

// Builds a file's text line by line: each line is followed by CR LF.
class TextFileBuilder {
 public:
  void write_line(std::string_view line) {
    text_.append(line);
    text_.append("\r\n");
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Encodes utf8_text as CP932 and writes it to path through the file layer: an existing file
// is only ever replaced by a whole new one, and the layer's policy for links and special
// files holds. With Existing::kKeep a file that appears under the name while the text is
// written is not replaced. Returns a message naming the path on failure.
std::optional<std::string> write_text_file(
    const std::string& path, std::string_view utf8_text,
    file_io::Existing existing = file_io::Existing::kReplace);

// The message of a write that failed with errno err, or for a reason given in words: it names
// the path and says that nothing there was created or changed (file_io::write_failure).
std::string write_failure_message(const std::string& path, int err);
std::string write_failure_message(const std::string& path, const std::string& reason);

// The reason in words for errno err, as the messages about files give it.
std::string describe_errno(int err);

bool file_exists(const std::string& path);

// The folder that holds path ("." for a bare name).
std::string folder_of(const std::string& path);

// The last component of a path ("C:/a/b.SIM" and "/a/b.SIM" give "b.SIM").
std::string file_name_of(const std::string& path);

// The name a save dialog offers for an output of the survey at survey_path: beside the survey,
// named from it and from the output ("/jobs/a/sample.SIM", "面積計算書", "pdf" give
// "/jobs/a/sample_面積計算書.pdf"; an empty output gives "/jobs/a/sample.pdf"). Each survey's
// outputs are thus offered in its own job folder, never under another job's name. No survey
// loaded: the output's name alone.
std::string output_file_preset(const std::string& survey_path, std::string_view output,
                               std::string_view suffix);

}  // namespace kelvara
