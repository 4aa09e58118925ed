#pragma once
// The fonts of the system, found by face name, for a document that embeds them. The faces the
// program asks for are those of Japanese Windows; elsewhere other faces of the same design
// stand in for them (the same table serves the window's drawing).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

// The faces that stand in for a face of Japanese Windows where it is missing, best first;
// empty for any other face.
struct FaceStandIns {
  const char* face;
  std::vector<const char*> stand_ins;
};
const std::vector<FaceStandIns>& face_stand_ins();

// One font of a font file (index 0 unless the file is a collection of fonts).
struct FontFile {
  std::string path;
  unsigned index = 0;

  bool operator==(const FontFile&) const = default;
};

class FontFinder {
 public:
  virtual ~FontFinder() = default;
  // The fonts for a face, best first: the face itself or what stands in for it, then the
  // other fonts of the system in the order the system ranks them for it (a font further on
  // may hold a character the first lacks). Empty when the system has no fonts to offer.
  virtual std::vector<FontFile> fonts_for(const std::string& face) = 0;
};

// The system's fonts: the fonts folders on Windows, fontconfig where the build has it, none
// otherwise.
std::unique_ptr<FontFinder> system_font_finder();

// The fonts for face among the font files of Windows in folders (the system's fonts folder,
// then the user's), best first: the face's own font and the faces that stand in for it
// (face_stand_ins), then the Japanese faces of fixed pitch that are there (ＭＳ ゴシック first),
// then faces for the characters they lack (Latin letters and symbols of every kind). Only files
// that present says exist are listed; empty when no Japanese face of fixed pitch is there, for the
// columns of a report need one.
std::vector<FontFile> windows_fonts_for(const std::string& face,
                                        const std::vector<std::string>& folders,
                                        const std::function<bool(const std::string&)>& present);

}  // namespace kelvara
