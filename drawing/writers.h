#pragma once
// The drawing's two files, both made from the same display list: a PDF of vector pages (the
// program's own PDF writer, the report face embedded as a subset) and a TIFF image for filing
// online (1 bit, CCITT Group 4, 400 dpi, each sheet a page of the whole B4 paper). Both go
// through the file layer and its rules for an existing target.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drawing/sheet.h"
#include "platform/file_io.h"
#include "platform/fonts.h"

namespace kelvara::drawing {

// The face the sheet's texts are set in.
inline constexpr const char* kDrawingFace = "ＭＳ 明朝";

// Each returns the message of a failure (naming the file), or nothing when the file was written.
std::optional<std::string> write_pdf(const std::vector<Sheet>& sheets, const std::string& path,
                                     FontFinder& fonts, file_io::Existing existing);
std::optional<std::string> write_tiff(const std::vector<Sheet>& sheets, const std::string& path,
                                      FontFinder& fonts, file_io::Existing existing, int dpi = 400);

// The same into a file already opened for path, which the caller commits, alone or with the
// other files of the result (file_io::commit_together); on failure the file is discarded.
std::optional<std::string> write_pdf_into(const std::vector<Sheet>& sheets,
                                          file_io::OutputFile& file, const std::string& path,
                                          FontFinder& fonts);
std::optional<std::string> write_tiff_into(const std::vector<Sheet>& sheets,
                                           file_io::OutputFile& file, const std::string& path,
                                           FontFinder& fonts, int dpi = 400);

// A sheet drawn in black and white, one bit a pixel, rows from the top, each row
// stride bytes, the leftmost pixel in the high bit, 1 for black.
struct Bitmap {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> bits;
  bool black(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const unsigned byte = bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                               static_cast<std::size_t>(x / 8)];
    return ((byte >> static_cast<unsigned>(7 - x % 8)) & 1U) != 0;
  }
};

// The sheet at dpi (no grey, no smoothing: a line of 0.2 mm at 400 dpi is 3 pixels), or the
// message when no font for its texts was found.
struct Raster {
  std::optional<Bitmap> bitmap;
  std::string error;
};
Raster rasterise(const Sheet& sheet, FontFinder& fonts, int dpi = 400);

}  // namespace kelvara::drawing
