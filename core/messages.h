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

}  // namespace kelvara::msg
