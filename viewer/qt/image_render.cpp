#include "viewer/qt/image_render.h"

#include <QBuffer>
#include <QPainter>

#include "platform/file_io.h"

namespace kelvara::viewer {

QImage render_image(const DrawingModel& model, const SpatialIndex& index, const QSize& size,
                    const MapOptions& options, MapStats* stats) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(3780);  // 96 dots per inch, as a desktop screen
  image.setDotsPerMeterY(3780);
  image.fill(MapStyle::background());
  QPainter painter(&image);
  const MapTransform view =
      MapTransform::fit(model.bounds, QRectF(QPointF(0, 0), size), kFitMargin);
  const MapPainter map(model, index);
  const MapStats drawn = map.paint(painter, view, options);
  map.paint_selection(painter, view, options);
  MapPainter::paint_scale_and_north(painter, view);
  if (stats != nullptr) *stats = drawn;
  return image;
}

std::optional<std::string> write_png(const std::string& path, const QImage& image) {
  // Encoded in memory first (a survey image is a few megabytes), then written as every file of
  // the program is: whole or not at all, under the file layer's rules for the target.
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    return file_io::write_failure(path, "PNG の画像を作れませんでした");
  }
  const auto error = file_io::write_whole_file(
      path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  if (error) return file_io::write_failure(path, *error);
  return std::nullopt;
}

}  // namespace kelvara::viewer
