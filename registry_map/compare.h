#pragma once
// The survey laid over the registry map: each surveyed parcel matched to the map's parcel of the
// same lot, the areas side by side, and every corner of the survey measured against the nearest
// boundary point of that map parcel (a point on a straight side against its boundary line). The
// largest offset is judged against the tolerance of the map's precision class for a boundary point,
// the difference of the areas against the class's tolerance for the area; a map drawn on paper and
// digitised (図上測量), a parcel without a class and a map in an arbitrary local system are shown
// for reference and not judged.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/survey_store.h"
#include "registry_map/registry_map.h"

namespace kelvara::registry_map {

// A parcel of the survey as the comparison needs it.
struct SurveyParcel {
  std::string label;               // the lot as the parcel list shows it, blanks trimmed
  double area = 0;                 // the parcel list's area
  std::vector<Position> boundary;  // the boundary points in order
};

enum class Verdict {
  kWithin,     // 適合
  kBeyond,     // 超過
  kReference,  // 参考
  kNotInMap,   // 地図になし
};

const char* verdict_label(Verdict v);

// Where a parcel of the map set is: maps[map].parcels[parcel].
struct MapParcelRef {
  std::size_t map = 0;
  std::size_t parcel = 0;
};

// A survey boundary point and the map boundary point nearest to it.
struct Offset {
  Position survey;
  Position map;
  double distance = 0;
};

// The map's parcels by lot: the one index through which the comparison and the map fit find
// the map parcel that is a survey lot. Lot numbers repeat across the 大字 of a municipality, so
// a lot is looked for with the 大字 and 丁目 before it (as a survey may write it), else by its
// 地番 alone; both by the one rule of lot identity.
class MapLotIndex {
 public:
  explicit MapLotIndex(const MapSet& maps);
  // Every parcel of the lot the label names, in file order; null for none.
  const std::vector<MapParcelRef>* parcels_of(std::string_view label) const;
  // Whether a map parcel lies under a survey lot (the lot's label point inside the parcel).
  using Under = std::function<bool(const MapParcelRef&)>;
  // The map parcel that is the survey lot: among the parcels of its lot the first under it;
  // when the survey lot has no shape or none of those parcels has, the first of them; else the
  // first on a map in a local system (known by its number alone). Nothing when the map has no
  // parcel of that lot or they all lie elsewhere. under may be given to use indexes of the
  // caller's; by default the rings are walked.
  std::optional<MapParcelRef> parcel_of(const SurveyParcel& s, const Under& under = {}) const;
  const Parcel& parcel(const MapParcelRef& ref) const;

 private:
  const MapSet& maps_;
  std::unordered_map<std::string, std::vector<MapParcelRef>> by_lot_, by_full_lot_;
};

struct ComparisonRow {
  std::string label;
  double survey_area = 0;
  std::optional<MapParcelRef> match;
  std::optional<double> map_area;    // nothing without a match or a shape
  std::optional<double> max_offset;  // metres
  std::string precision_text;        // 精度区分 as the map writes it
  std::optional<double> tolerance;   // the class's limit for a boundary point
  // The class's limit for the area of a lot of the survey's area: a judged row is 超過 when
  // the difference of the two areas as shown passes it, whatever the points' offsets.
  std::optional<double> area_tolerance;
  Verdict verdict = Verdict::kNotInMap;
  // One per survey boundary point, for drawing: a corner measured to the map parcel's nearest
  // corner, a point on a straight side of the survey lot to the map parcel's boundary line.
  std::vector<Offset> offsets;
  std::size_t points_on_sides = 0;      // survey points measured to the boundary line
  std::vector<std::string> neighbours;  // 地番 of the map parcels that touch the parcel
  // Why the row is as it is, where its figures do not say: a lot whose parcels lie elsewhere
  // on the map (and which 大字 hold them), the map parcel beneath a lot the map does not hold,
  // why a row is shown for reference and not judged. Empty when nothing needs saying.
  std::string note;
};

struct Comparison {
  std::vector<ComparisonRow> rows;
  // Set when the survey and the map share no ground at all (rows is then empty): most often
  // a map in another zone than the survey.
  std::optional<std::string> no_overlap;
};

Comparison compare_with_map(const std::vector<SurveyParcel>& survey, const MapSet& maps);

// A parcel of a loaded survey (its index in the data set) as the comparison takes it: the lot
// label without its padding, the list's area and its boundary points in boundary order.
SurveyParcel survey_parcel(const SurveyStore& store, std::int32_t parcel);

// The texts of a row as every front end shows them: 地番, 測量面積, 地図面積, 面積差, 最大較差,
// 精度区分, 公差, 判定. The difference is of the two areas as shown (2 decimals each), so that the
// three columns add up on paper.
inline constexpr std::array<const char*, 8> kComparisonHeads = {
    "地番", "測量面積", "地図面積", "面積差", "最大較差", "精度区分", "公差", "判定"};
std::array<std::string, 8> comparison_fields(const ComparisonRow& row);
// The count of the rows by verdict: "比較した画地 4 筆：適合 2、超過 1、参考 0、地図になし 1".
std::string comparison_summary(const Comparison& comparison);

// Area rounded as shown (2 decimals), for the difference of two shown areas.
double shown_area(double area);

}  // namespace kelvara::registry_map
