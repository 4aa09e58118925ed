#pragma once
// A PDF document on its way to a file when Qt's PDF writer makes it (a face whose font the
// program's own writer cannot embed): Qt's PDF writer draws into the file layer's temporary
// file, every write checked, and the file takes the target's place only when the document is
// complete. A full disk, a refused target or an interrupted job leaves an existing file as it
// was and no partial file beside it.
#include <memory>
#include <optional>
#include <string>

class QPageLayout;
class QPagedPaintDevice;
class QPdfWriter;

namespace kelvara {

namespace file_io {
class OutputFile;
}

// Puts a complete PDF document in the target's place, or drops an incomplete one; the message
// naming the path when the file is not in place.
std::optional<std::string> place_pdf(file_io::OutputFile& file, const std::string& path,
                                     bool complete);

class PdfFile {
 public:
  PdfFile();
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Opens the temporary file for path (bytes, passed to the system as they are). Returns the
  // message naming the path when the target is refused or cannot be written.
  std::optional<std::string> open(const std::string& path, const QPageLayout& layout,
                                  int resolution);
  // The page device a painter draws on while the document is open (its title and creator may
  // be set before the painter begins).
  QPdfWriter* device();
  // After the painter has ended: puts the complete document in place (complete is false when
  // the painter could not finish it, which discards it). Returns the message on failure.
  std::optional<std::string> finish(bool complete);

 private:
  class Device;
  std::unique_ptr<Device> io_;
  std::unique_ptr<QPdfWriter> writer_;
  std::string path_;
};

}  // namespace kelvara
