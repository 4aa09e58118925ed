#pragma once
// The facts a drawing of a lot needs that the survey file does not hold: where the land is,
// the coordinate system, the dates, who applies and who drew it, each lot's land category,
// the kind of boundary mark at each corner and the names of the control points. The surveyor
// types them once into a small TOML file beside the survey (NAME.drawing.toml for NAME.SIM):
//
//   district = "長崎県南島原市加津佐町字野田"   # 地番区域
//   zone = 2                                    # plane rectangular system, 1 to 19
//   surveyed = 2026-11-20                       # or "2026-11-20"
//   drawn = 2026-11-25
//   applicant = "山田太郎"
//   author = "土地家屋調査士 鈴木一郎"
//   [land_category]   "123-4" = "宅地"
//   [markers]         "K1" = "コンクリート杭"   ("なし" or left out: no mark)
//   [control_points]  "T1" = "4級基準点T1"
//   [division]        lot = "101"  area = "600.50"   (a 分筆: the lot before it, its 地積)
//   [neighbours]      "125-9" = "K5,K6"   (a neighbour the survey does not hold: its 地番 and
//                                          the side's two corners, or the corner, it lies beyond)
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "platform/file_io.h"
#include "platform/services.h"

namespace kelvara::drawing {

struct DrawingInfo {
  std::string district;  // 地番区域
  int zone = 0;          // 1 to 19; 0 when not given
  std::optional<Date> surveyed;
  std::optional<Date> drawn;
  std::string applicant;
  std::string author;
  std::map<std::string, std::string> land_category;   // 地番 -> 地目
  std::map<std::string, std::string> markers;         // point name -> kind of boundary mark
  std::map<std::string, std::string> control_points;  // point name -> 名称
  // Neighbours the survey does not hold (a road, land outside the survey): 地番 -> the names
  // of the drawn lot's corners it lies beyond, "K5,K6" for the side from K5 to K6 or "K5" for
  // the land beyond that corner.
  std::map<std::string, std::string> neighbours;
  // For the drawing of a division (分筆): the lot before it, its 地番 and its 地積 as the
  // register records it (square metres, as written there: "600.50", "1234"). The sheet names
  // the land the pieces came from; empty when the drawing is of no division.
  std::string divided_lot;
  std::string divided_area;
};

bool operator==(const DrawingInfo& a, const DrawingInfo& b);

// A read either gives the information or says, in Japanese, what is wrong: the file, the line
// and the key.
struct InfoRead {
  std::optional<DrawingInfo> info;
  std::string error;
};

// Reads the file through the file layer (a missing file is an error like any other).
InfoRead read_info(const std::string& path);
// The same for text already read; name stands for the file in messages.
InfoRead parse_info(std::string_view text, const std::string& name);

// The file's text for the information, every key present, with a Japanese comment for each
// (what it is and how to write it). Keys of the tables are quoted, so any 地番 or point name
// is a valid key.
std::string info_text(const DrawingInfo& info);

// A template to fill in: every key, as info_text writes it for an empty information, with the
// lots under [land_category] and the corners under [markers] in the order given, each with an
// empty value, and the points that may be control points as lines commented out.
std::string info_template(const std::vector<std::string>& lots,
                          const std::vector<std::string>& corners,
                          const std::vector<std::string>& candidates);

// Writes info_text through the file layer; the message of a failed write, or nothing.
std::optional<std::string> write_info(const std::string& path, const DrawingInfo& info,
                                      file_io::Existing existing);

// NAME.drawing.toml beside NAME.SIM (the survey's extension, whatever its case, replaced).
std::string default_info_path(const std::string& survey_path);

// The coordinate system's name as the sheet writes it: 第Ⅸ系 for 9; empty outside 1 to 19.
std::string zone_text(int zone);
// Whether a date exists in the calendar (years 1900 to 9999).
bool valid_date(const Date& date);

// A registered area as the information file takes it: square metres in half-width (or
// full-width) digits with at most two decimals. Its text as the sheet writes it ("600.50"),
// or nothing when it is no such figure.
std::optional<std::string> registered_area_figure(std::string_view text);

// A division (分筆) as the drawing of its pieces records it.
struct DivisionRecord {
  std::string lot;                   // the lot divided, its 地番 as stored
  std::optional<double> registered;  // its registered area (m²), when given
  std::string registered_text;       // the same as typed ("600.5")
  std::string category;              // the 地目 given for the division, or empty
  std::vector<std::string> pieces;   // the pieces' 地番
  std::vector<std::string> new_corners;
  // The points by name (north, east in metres) of the divided survey the division replaces (a
  // division written before to the same file; empty when there is none) and of the one it
  // writes: a mark recorded for a point that the division moves or renames is no longer true.
  std::map<std::string, std::pair<double, double>> points_before, points_after;
};

// The land category the information gives for a lot (the sheet's lots, the lot to be divided):
// its 地番 as written there, or as the list shows it (full- or half-width), matches; an entry of
// only blanks gives none (the reader refuses two different 地目 for one lot).
std::string land_category_of(const DrawingInfo& info, const std::string& lot);

// Records the division in the information for the drawing of its pieces: the lot before it and
// its registered area in the register's form (an area recorded for another lot is dropped; for
// the same lot it stays when none is given), the lot's land category (the one given, else the
// lot's entry) for each piece that has none, and each new corner among the marks, with none yet.
// A mark recorded for a point that the division moves (a new corner of a division done before,
// now elsewhere) or renames (a point of the survey replaced that the new one does not hold) is
// dropped, and so is one recorded under a new corner's name for some other place: a stake is
// known only once it is set where the point now is. Every other entry stays as it was. The
// messages name each mark dropped.
std::vector<std::string> record_division(DrawingInfo& info, const DivisionRecord& record);

// The drawing information a division starts from, for the divided survey written to
// `divided_survey` (its NAME.drawing.toml): the file already there, else the divided survey's
// source's (the district, the dates, the people and the marks hold for the pieces too), else an
// empty one. No information when the file beside the output is there but cannot be read: it is
// the user's and must not be replaced by a fresh one, so the division writes nothing. The
// messages say what was read or refused, in the order they arose.
struct DivisionInfoStart {
  std::optional<DrawingInfo> info;
  std::string path;  // where the divided survey's information is written
  std::vector<std::string> messages;
};
DivisionInfoStart division_info_start(const std::string& divided_survey,
                                      const std::string& source_survey);

// A mark kind that means the corner has no boundary mark: なし, or nothing but blanks.
bool no_marker(std::string_view kind);

// Whether a value holds nothing but blanks (half- or full-width spaces, tabs): such a value is
// no value, as an empty one is.
bool blank_value(std::string_view text);

}  // namespace kelvara::drawing
