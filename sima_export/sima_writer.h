#pragma once
// The SIMA file of the selected parcels: the coordinate records (A01) of their boundary points
// and of the points found near them, then one parcel block (D00, B01 ..., D99) per selected
// parcel, optionally renumbered from the export options' start numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/services.h"
#include "sima_export/sima_options.h"

namespace kelvara {

inline constexpr const char* kSimaFileFilter = "*.SIM|*.SIM";
inline constexpr const char* kOverwriteQuestion = " は既存ファイルです。上書きしますか？";
inline constexpr const char* kSimaRegistered = "登録しました";

// What the desktop says after an export: the file, and the numbers the next export starts
// from, which the program keeps for its next start too.
std::string sima_registered_message(const std::string& path, const SimaExportOptions& next);
inline constexpr const char* kSimaPointNumbersTooLarge =
    "付ける座標ナンバーが 499999 を超えるため登録できません（読み込めないファイルになります）。"
    "SIMA オプションの座標登録開始番号を直してください";
inline constexpr const char* kSimaNumbersExhausted =
    "登録開始番号が大きすぎて番号を付けられません。SIMA オプションの開始番号を直してください";

struct SimaFileText {
  std::string text;                  // UTF-8, CR LF after every line
  std::optional<std::string> error;  // set when the file cannot be numbered; text is then empty
  bool stopped = false;              // the user stopped it; text is then empty
  // With the text: the options for the next file, their start numbers past the numbers this
  // one used (the point start only moves when renumbering). Otherwise the options given.
  SimaExportOptions next;
};

// The records as every SIMA file of the program writes them (UTF-8, without the line end), each
// appended to line: a point (A01: number, name without blanks, X and Y to the millimetre, height
// 0.000), a coordinate field of it alone, a parcel's head (D00: number, label without its
// padding) and one of its boundary points (B01: number, name of at most 15 characters).
void append_point_record(std::string& line, std::int64_t number, std::string_view name, double x,
                         double y);
void append_coordinate_field(std::string& line, double value);
void append_parcel_record(std::string& line, std::int64_t number, std::string_view label);
void append_boundary_record(std::string& line, std::int64_t number, std::string_view name);

// Builds the file's text for the selection: the points of the selection and those the
// extraction range adds (export_marks), numbered (renumbered from the options' point start, or
// their own numbers), and the parcels (from the options' parcel start, 1 for 0). The survey is
// only read. progress counts the points and parcels.
SimaFileText sima_file_text(const SurveyStore& store, const ListSelection& list,
                            const MainSettings& settings, const SimaExportOptions& options = {},
                            Progress& progress = Progress::none());

// The whole data set as a SIMA file: every point with coordinates, whether a parcel uses it or
// not, under its own number, and every parcel in the list's order (numbered from 1). The
// file a division writes.
SimaFileText sima_survey_text(const SurveyStore& store);

// The export command after the window's gate: asks for the file (CommonDialog5), asks before
// replacing an existing one, builds the text and writes it whole, then says "登録しました" and
// advances the options' start numbers past those the file used. A file that cannot be written
// is reported with its path instead; it is never left half written, and the start numbers stay
// as they were. Stopped by the user, it writes nothing and says nothing.
void sima_make(const SurveyStore& store, const ListSelection& list, const MainSettings& settings,
               SimaExportOptions& options, const Services& services);

}  // namespace kelvara
