#pragma once
// What the precision management table takes from the report settings dialog, as texts typed
// or chosen there and the two merge choices.
#include <string>

namespace kelvara {

struct PrecisionSettings {
  std::string year;           // 年度
  std::string city;           // 市町名
  std::string district;       // 地区
  std::string outer;          // 外周面積, as typed
  std::string date;           // 作成日
  std::string writer;         // 記入者
  std::string checker;        // 点検者
  bool merge_roads = false;   // 国・県・市町村道を道に含める
  bool merge_rivers = false;  // 河川も水に含め集計する
};

}  // namespace kelvara
