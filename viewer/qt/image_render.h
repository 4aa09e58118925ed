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

// Writes the image as a PNG file, replacing the file only when it is complete. Returns a
// message naming the path when it cannot be written.
std::optional<std::string> write_png(const std::string& path, const QImage& image);

// The margin around the fitted survey, in device units.
inline constexpr double kFitMargin = 24;

}  // namespace kelvara::viewer
