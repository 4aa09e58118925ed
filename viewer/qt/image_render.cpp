#include "viewer/qt/image_render.h"

#include <QPainter>
#include <QSaveFile>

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
  QSaveFile out(QString::fromStdString(path));
  if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
    return "PNG ファイル「" + path + "」に書き込めません";
  }
  return std::nullopt;
}

}  // namespace kelvara::viewer
