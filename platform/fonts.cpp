#include "platform/fonts.h"

#include <algorithm>
#include <span>

namespace kelvara {

const std::vector<FaceStandIns>& face_stand_ins() {
  // The IPA faces have the same fixed pitch: a full-width character is exactly two half-width
  // ones wide, so the columns of the reports and of the list line up as they do on Windows.
  static const std::vector<FaceStandIns> table{
      {"ＭＳ 明朝", {"IPAMincho", "IPA明朝"}},
      {"ＭＳ ゴシック", {"IPAGothic", "IPAゴシック"}},
      {"ＭＳ Ｐゴシック", {"IPAPGothic", "IPAPゴシック"}},
  };
  return table;
}

namespace {

// A font of Windows: its face, its file in the fonts folder and its place in the file (a
// collection holds several faces).
struct WindowsFont {
  const char* face;
  const char* file;
  unsigned index;
};

// The Japanese faces of fixed pitch, a full-width character exactly two half-width ones wide
// (so the report's columns line up), as Windows and the Japanese font packages install them;
// in the order they are taken when the face asked for is missing.
constexpr WindowsFont kFixedPitchJapanese[] = {
    {"ＭＳ ゴシック", "msgothic.ttc", 0},
    {"ＭＳ 明朝", "msmincho.ttc", 0},
    {"BIZ UDゴシック", "BIZ-UDGothicR.ttc", 0},
    {"BIZ UD明朝", "BIZ-UDMinchoM.ttc", 0},
    {"IPAGothic", "ipag.ttf", 0},
    {"IPAMincho", "ipam.ttf", 0},
};

// Faces asked for by name, or standing in for one, that are not of fixed pitch.
constexpr WindowsFont kOtherFaces[] = {{"ＭＳ Ｐゴシック", "msgothic.ttc", 1},
                                       {"IPAPGothic", "ipagp.ttf", 0}};

// Faces that hold what the Japanese ones lack, after them.
constexpr const char* kFallbackFiles[] = {"YuGothR.ttc", "meiryo.ttc",  "times.ttf",
                                          "arial.ttf",   "segoeui.ttf", "seguisym.ttf"};

}  // namespace

std::vector<FontFile> windows_fonts_for(const std::string& face,
                                        const std::vector<std::string>& folders,
                                        const std::function<bool(const std::string&)>& present) {
  std::vector<FontFile> found;
  // Lists the font from the first folder that has its file; true when it is listed.
  const auto add = [&](const WindowsFont& f) {
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      const bool separated = folder.back() == '\\' || folder.back() == '/';
      FontFile font{folder + (separated ? "" : "\\") + f.file, f.index};
      if (std::find(found.begin(), found.end(), font) != found.end()) return true;
      if (present(font.path)) {
        found.push_back(std::move(font));
        return true;
      }
    }
    return false;
  };
  // The face's own font, then what stands in for it elsewhere too (an IPA face for an MS one).
  std::vector<std::string> wanted{face};
  for (const FaceStandIns& row : face_stand_ins()) {
    if (face == row.face) wanted.insert(wanted.end(), row.stand_ins.begin(), row.stand_ins.end());
  }
  for (const std::string& name : wanted) {
    for (const auto& table : {std::span<const WindowsFont>(kFixedPitchJapanese),
                              std::span<const WindowsFont>(kOtherFaces)}) {
      for (const WindowsFont& f : table) {
        if (name == f.face) add(f);
      }
    }
  }
  // The face's own font may be one of proportional pitch, asked for by name: a face of fixed
  // pitch must be there all the same.
  bool fixed_pitch = false;
  for (const WindowsFont& f : kFixedPitchJapanese) fixed_pitch = add(f) || fixed_pitch;
  if (!fixed_pitch) return {};
  for (const char* file : kFallbackFiles) add(WindowsFont{"", file, 0});
  return found;
}

}  // namespace kelvara
