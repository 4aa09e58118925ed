#pragma once
// The layout of a drawing of one or more lots (地積測量図): from the lots' corners, their
// neighbours, the control points and the drawing information, one or more sheets of a display
// list. The figure goes in the right half of a landscape sheet (the lower half of a portrait
// one) at 1/250 unless it does not fit there; the area computation and the tables go in the
// other half, continued on further sheets when they do not fit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/survey_store.h"
#include "drawing/info.h"
#include "drawing/sheet.h"
#include "geometry/point.h"

namespace kelvara::drawing {

struct Corner {
  std::string name;    // the point's name: its 符号 on the sheet
  geometry::Point at;  // survey X (north), Y (east), metres
};

// A lot: its 地番 and its boundary in order, not closed (the last corner joins the first).
struct Lot {
  std::string number;
  std::vector<Corner> corners;
};

// A lot of the land around: its 地番 and outline; only its 地番 and the sides near the drawn lots
// show on the sheet.
struct Neighbour {
  std::string number;
  std::vector<geometry::Point> ring;
};

struct DrawingInput {
  std::vector<Lot> lots;             // the lots drawn, in the order given
  std::vector<Neighbour> survey;     // the survey's other lots
  std::vector<Neighbour> map;        // parcels of a registry map, when one is given
  std::vector<Corner> named_points;  // every point of the survey, for the control points
  // What makes the lots unfit for a filed sheet although the information is complete, each a
  // Japanese line naming the lot: a boundary the geometry checks find broken (a corner not in
  // the file, a boundary crossing itself or on one line, an area of next to nothing), a 地番
  // that names two lots of the survey. The pre-flight lists them with the missing items.
  std::vector<std::string> faults;
};

// The lots named (each name as the list shows it or as typed: full- or half-width), with the
// survey's other lots and its points. Names that match no lot go to unknown, in the order given.
// The lots' boundaries go through the geometry checks (checks/lot_faults.h), whose findings,
// and any name that two lots share, become the input's faults; a build without the checks
// says there that the boundaries were not checked.
struct SurveyLots {
  DrawingInput input;
  std::vector<std::string> unknown;
};
SurveyLots survey_input(const SurveyStore& store, const std::vector<std::string>& lot_names);

// What the geometry checks find wrong with the lots' own boundaries (parcel indices in file
// order), each a Japanese line naming the lot and the finding with its place; a build without
// the checks gives a line for each lot saying its boundary was not checked. The drawing's
// pre-flight and the division refuse a lot with any.
std::vector<std::string> boundary_faults(const SurveyStore& store,
                                         const std::vector<std::int32_t>& parcels);

// The information file's template for the input: its lots, their corners (each once, in
// order) and the survey's points that are corners of no lot (control points, perhaps).
std::string info_template(const DrawingInput& input);

// The scales a sheet takes, largest first: 250 unless the land does not fit, then the next
// that fits; a figure too large for 1/1000 goes on to 1/2500, 1/5000 and 1/10000.
const std::vector<int>& scale_steps();

struct LayoutOptions {
  int scale = 0;  // the denominator; 0 chooses (1/250 or the first step that fits)
  bool portrait = false;
  bool draft = false;  // mark the sheets 下書き and list what is missing in the margin
  // Today, against which the dates are judged (a date far ahead is refused); not judged when
  // not given.
  std::optional<Date> today;
};

struct Layout {
  std::vector<Sheet> sheets;
  int scale = 0;           // the denominator used
  bool scale_fits = true;  // false when even the scale used (forced or the last) overflows
  // The items the rules ask for that are missing or wrong, each a Japanese phrase (作成者,
  // 申請人, 地番区域, 座標系, 測量年月日, the 地目 of lot N, ...): first those of missing_items
  // (the input's faults among them), then what the figure could not show (a scale at which it
  // does not fit, a lot's or a neighbour's 地番 with no place, no neighbour at all, a
  // [neighbours] entry naming no side of the lots). A sheet with any is a draft at best.
  std::vector<std::string> missing;
  // Notes for the user: corner names that found no place (the sheet lists them too), a scale
  // forced too small, ...
  std::vector<std::string> notes;
};

// What is missing from the information for the lots, or wrong in it or in the input (the
// pre-flight check): empty when the drawing may be made. A value of only blanks is missing;
// 測量年月日 may not be later than 作成年月日, nor either more than kDaysAhead days after
// today when today is given; a control point must be a point of the survey.
std::vector<std::string> missing_items(const DrawingInput& input, const DrawingInfo& info,
                                       const std::optional<Date>& today);
inline constexpr int kDaysAhead = 30;

// Lays out the sheets. Always gives at least one sheet when input holds a lot with three
// corners or more; the missing list is filled in any case (a draft writes it in the margin).
Layout lay_out(const DrawingInput& input, const DrawingInfo& info, const LayoutOptions& options);

// The page in mm: B4, landscape unless portrait.
inline constexpr double kB4Short = 257;
inline constexpr double kB4Long = 364;

}  // namespace kelvara::drawing
