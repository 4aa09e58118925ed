#pragma once
// The fonts of the system, found by face name, for a document that embeds them. The faces the
// program asks for are those of Japanese Windows; elsewhere other faces of the same design
// stand in for them (the same table serves the window's drawing).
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

// The system's fonts: fontconfig where the build has it, none otherwise.
std::unique_ptr<FontFinder> system_font_finder();

}  // namespace kelvara
