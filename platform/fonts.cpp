#include "platform/fonts.h"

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

}  // namespace kelvara
