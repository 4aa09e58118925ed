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
  io_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  writer_ = std::make_unique<QPdfWriter>(io_.get());
  writer_->setPageLayout(layout);
  writer_->setResolution(resolution);
  return std::nullopt;
}

QPagedPaintDevice* PdfFile::device() { return writer_.get(); }

std::optional<std::string> PdfFile::finish(bool complete) {
  writer_.reset();
  if (!io_) return std::nullopt;
  std::optional<std::string> message;
  if (!complete) {
    io_->file.discard();
    message = file_io::write_failure(path_, "PDF を最後まで作れませんでした");
  } else if (const auto error = io_->file.commit()) {
    message = file_io::write_failure(path_, *error);
  }
  io_.reset();
  return message;
}

}  // namespace kelvara
