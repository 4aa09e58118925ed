#include <cstdlib>

#include "platform/fonts.h"

namespace kelvara {
namespace {

// The font files of Windows in its fonts folder: those of the Japanese faces the reports ask
// for, then faces that hold what they lack (Latin letters and symbols of every kind).
class WindowsFonts : public FontFinder {
 public:
  std::vector<FontFile> fonts_for(const std::string& face) override {
    const char* windows = std::getenv("WINDIR");
    if (windows == nullptr) windows = std::getenv("SystemRoot");
    if (windows == nullptr) return {};
    const std::string folder = std::string(windows) + "\\Fonts\\";
    std::vector<FontFile> found;
    // The face's own file first (a collection: ＭＳ Ｐゴシック is the second font of
    // msgothic.ttc).
    if (face == "ＭＳ 明朝") found.push_back({folder + "msmincho.ttc", 0});
    if (face == "ＭＳ ゴシック") found.push_back({folder + "msgothic.ttc", 0});
    if (face == "ＭＳ Ｐゴシック") found.push_back({folder + "msgothic.ttc", 1});
    for (const char* file : {"msmincho.ttc", "msgothic.ttc", "YuGothR.ttc", "meiryo.ttc",
                             "times.ttf", "arial.ttf", "segoeui.ttf", "seguisym.ttf"}) {
      FontFile f{folder + file, 0};
      bool seen = false;
      for (const FontFile& g : found) seen = seen || g == f;
      if (!seen) found.push_back(std::move(f));
    }
    return found;  // a file that is not there is passed over when it cannot be read
  }
};

}  // namespace

std::unique_ptr<FontFinder> system_font_finder() { return std::make_unique<WindowsFonts>(); }

}  // namespace kelvara
