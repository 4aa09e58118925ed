#include <fontconfig/fontconfig.h>

#include "platform/fonts.h"

namespace kelvara {
namespace {

// fontconfig's sorted list for a pattern of the face (and its stand-ins) in Japanese.
class FontconfigFinder : public FontFinder {
 public:
  std::vector<FontFile> fonts_for(const std::string& face) override {
    std::vector<FontFile> found;
    FcConfig* config = FcConfigGetCurrent();
    if (config == nullptr) return found;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return found;
    auto add_family = [pattern](const char* name) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    };
    add_family(face.c_str());
    for (const FaceStandIns& row : face_stand_ins()) {
      if (face == row.face) {
        for (const char* stand_in : row.stand_ins) add_family(stand_in);
      }
    }
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's substitutions and then the defaults are applied before sorting, so that
    // matching compares complete values.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimmed: a font further on is listed only when it holds characters the ones before lack.
    FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    // The pattern is freed before the null check, so both outcomes release it.
    FcPatternDestroy(pattern);
    if (set == nullptr) return found;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      // Only the low 16 bits are kept, because fontconfig puts a named-instance number above them;
      // 0x10002 becomes face 2.
      FontFile font{reinterpret_cast<const char*>(file), static_cast<unsigned>(index & 0xFFFF)};
      bool seen = false;
      // A repeated file and index is skipped, and its first, higher-ranked place is kept.
      for (const FontFile& f : found) seen = seen || f == font;
      if (!seen) found.push_back(std::move(font));
    }
    FcFontSetDestroy(set);
    return found;
  }
};

}  // namespace

std::unique_ptr<FontFinder> system_font_finder() { return std::make_unique<FontconfigFinder>(); }

}  // namespace kelvara
