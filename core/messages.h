#pragma once
// Fixed texts of the program shown in message boxes (the window, the batch front end and the
// outputs all use these, so a wording never differs between them).
#include <string>
#include <string_view>

namespace kelvara::msg {

inline constexpr const char* kLoadSima = "simaファイルを読み込んでください";
inline constexpr const char* kLoadSimaFirstWide = "先にＳＩＭＡファイルを読み込んでください";
inline constexpr const char* kLoadSimaFirst = "先にsimaファイルを読み込んでください";
inline constexpr const char* kSelectParcel = "対象地番をクリックしてください";
inline constexpr const char* kNameOrderFirst =
    "名称順並替えにチェックを入れ、ＳＩＭＡファイルを読み直してください";

// The name box found no row of the name typed.
inline std::string no_lot_named(std::string_view name) {
  return "「" + std::string(name) + "」という地番は一覧にありません";
}

// The extraction range typed is no number; nothing is made.
inline std::string range_not_a_number(std::string_view text) {
  return "座標抽出範囲「" + std::string(text) +
         "」は数ではありません。\n距離を m 単位の数で入力してください。";
}

// The coordinates-in-range report with a range of 0 or less (or an empty box).
inline std::string range_prints_nothing(std::string_view text) {
  return "座標抽出範囲が " + std::string(text.empty() ? "0" : text) +
         " m なので、範囲内座標は印刷しません。\n0 より大きい距離を入力してください"
         "（0 は、ＳＩＭＡテキストとプロットに画地の点だけを出力する指定です）。";
}

}  // namespace kelvara::msg
