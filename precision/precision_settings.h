#pragma once
// What the precision management table takes from the report settings dialog, as texts typed
// or chosen there and the two merge choices.
#include <string>

namespace kelvara {

struct PrecisionSettings {
  std::string year;           // 年度 (Combo2)
  std::string city;           // 市町名 (Combo1)
  std::string district;       // 地区 (Text1)
  std::string outer;          // 外周面積, as typed (Text2)
  std::string date;           // 作成日 (Combo3)
  std::string writer;         // 記入者 (Combo4)
  std::string checker;        // 点検者 (Combo5)
  bool merge_roads = false;   // 国・県・市町村道を道に含める
  bool merge_rivers = false;  // 河川も水に含め集計する
};

}  // namespace kelvara
