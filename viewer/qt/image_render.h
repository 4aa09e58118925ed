#pragma once
// The survey drawn into an image without a window: the whole survey fitted, with scale bar
// and north arrow, exactly as the window first shows it.
#include <QImage>
#include <QSize>
#include <optional>
#include <string>

#include "viewer/qt/map_painter.h"

namespace kelvara::viewer {

QImage render_image(const DrawingModel& model, const SpatialIndex& index, const QSize& size,
                    const MapOptions& options, MapStats* stats = nullptr);

// Writes the image as a PNG file through the file layer (platform/file_io.h): an existing
// file is replaced only by the complete new one, and the layer's refusals hold (the loaded
// input, read-only and special files, hard links, dangling links). Returns the message naming
// the path when it is not written.
std::optional<std::string> write_png(const std::string& path, const QImage& image);

// The margin around the fitted survey, in device units.
inline constexpr double kFitMargin = 24;

}  // namespace kelvara::viewer
