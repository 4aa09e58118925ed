#pragma once
// The main window's settings that the outputs read at the moment they run.
#include <string>

namespace kelvara {

struct MainSettings {
  bool name_order = true;  // 名称順並替 checked (otherwise registration-number order)
  bool exclude_parcel_points = true;  // 画地に使われている座標は抽出しない
  std::string range_text = "50";      // extraction range in metres, as typed
  std::string title_text;             // the name box, also the title of the area list print
  std::string label_caption;          // path of the file chosen or dropped last
};

}  // namespace kelvara
