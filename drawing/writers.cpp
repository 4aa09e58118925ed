#include "drawing/writers.h"

namespace kelvara::drawing {

std::optional<std::string> write_pdf(const std::vector<Sheet>& sheets, const std::string& path,
                                     FontFinder& fonts, file_io::Existing existing) {
  (void)sheets;
  (void)fonts;
  (void)existing;
  return file_io::write_failure(path, "まだ作れません");
}

std::optional<std::string> write_tiff(const std::vector<Sheet>& sheets, const std::string& path,
                                      FontFinder& fonts, file_io::Existing existing, int dpi) {
  (void)sheets;
  (void)fonts;
  (void)existing;
  (void)dpi;
  return file_io::write_failure(path, "まだ作れません");
}

Raster rasterise(const Sheet& sheet, FontFinder& fonts, int dpi) {
  (void)sheet;
  (void)fonts;
  (void)dpi;
  return Raster{std::nullopt, "まだ作れません"};
}

}  // namespace kelvara::drawing
