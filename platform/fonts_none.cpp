#include "platform/fonts.h"

namespace kelvara {
namespace {

// A build without a font service of the system: no font is offered, and a document that
// needs one says so.
class NoFonts : public FontFinder {
 public:
  std::vector<FontFile> fonts_for(const std::string& /*face*/) override { return {}; }
};

}  // namespace

std::unique_ptr<FontFinder> system_font_finder() { return std::make_unique<NoFonts>(); }

}  // namespace kelvara
