/*
 * Connects Qt's PDF writer to the file layer: a write-only device passes every byte to an output
 * file, and finish places or discards that file once the writer is gone. open must come before
 * device and finish. The writer is always destroyed before its device.
 */
#include "platform/qt/pdf_file.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPdfWriter>

#include "platform/file_io.h"

namespace kelvara {

// The PDF writer's output device: every byte goes through the file layer.
class PdfFile::Device : public QIODevice {
 public:
  file_io::OutputFile file;

 protected:
  qint64 readData(char* /*data*/, qint64 /*max*/) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    // Returns -1, the device's error result, when the file layer refuses the bytes.
    return file.write(std::string_view(data, static_cast<std::size_t>(length))) ? length : -1;
  }
};

PdfFile::PdfFile() = default;

PdfFile::~PdfFile() {
  writer_.reset();  // before the device it writes to
}

std::optional<std::string> PdfFile::open(const std::string& path, const QPageLayout& layout,
                                         int resolution) {
  path_ = path;
  io_ = std::make_unique<Device>();
  if (const auto error = io_->file.open(path, file_io::Existing::kReplace)) {
    io_.reset();
    return file_io::write_failure(path, *error);
  }
  // Unbuffered, so each write reaches the file layer at once.
  io_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  writer_ = std::make_unique<QPdfWriter>(io_.get());
  writer_->setPageLayout(layout);
  writer_->setResolution(resolution);
  return std::nullopt;
}

QPdfWriter* PdfFile::device() { return writer_.get(); }

std::optional<std::string> PdfFile::finish(bool complete) {
  // The writer goes first because it writes to the device that is about to be placed.
  writer_.reset();
  // Without a successful open there is no file to place.
  if (!io_) return std::nullopt;
  const std::optional<std::string> message = place_pdf(io_->file, path_, complete);
  io_.reset();
  return message;
}

std::optional<std::string> place_pdf(file_io::OutputFile& file, const std::string& path,
                                     bool complete) {
  if (!complete) {
    file.discard();
    return file_io::write_failure(path, "PDF を最後まで作れませんでした");
  }
  if (const auto error = file.commit()) return file_io::write_failure(path, *error);
  return std::nullopt;
}

}  // namespace kelvara
