#include "drawing/layout.h"

#include "core/land_area.h"
#include "core/parcel_list.h"

namespace kelvara::drawing {

SurveyLots survey_input(const SurveyStore& store, const std::vector<std::string>& lot_names) {
  SurveyLots result;
  std::vector<bool> drawn(SurveyStore::idx(store.parcel_count) + 1, false);
  const auto corners_of = [&](std::int32_t k) {
    std::vector<Corner> corners;
    for (std::int32_t v = store.parcel_first[SurveyStore::idx(k)];
         v <= store.parcel_last[SurveyStore::idx(k)]; ++v) {
      const auto p = SurveyStore::idx(store.vertex_pt[SurveyStore::idx(v)]);
      Corner c{store.pt_name[p], geometry::Point{store.pt_x[p], store.pt_y[p]}};
      if (!corners.empty() && corners.back().at == c.at) continue;
      corners.push_back(std::move(c));
    }
    while (corners.size() > 1 && corners.back().at == corners.front().at) corners.pop_back();
    return corners;
  };
  for (const std::string& name : lot_names) {
    const std::string wanted = lot_name_key(name);
    std::int32_t found = 0;
    for (std::int32_t k = 1; k <= store.parcel_count && found == 0; ++k) {
      if (!wanted.empty() && trim_blanks(store.parcel_label[SurveyStore::idx(k)]) == wanted) {
        found = k;
      }
    }
    if (found == 0) {
      result.unknown.push_back(name);
      continue;
    }
    if (drawn[SurveyStore::idx(found)]) continue;
    drawn[SurveyStore::idx(found)] = true;
    result.input.lots.push_back(Lot{wanted, corners_of(found)});
  }
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    if (drawn[SurveyStore::idx(k)]) continue;
    Neighbour n{std::string(trim_blanks(store.parcel_label[SurveyStore::idx(k)])), {}};
    for (const Corner& c : corners_of(k)) n.ring.push_back(c.at);
    result.input.survey.push_back(std::move(n));
  }
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    if (store.pt_state[i] == kNoCoordinate) continue;
    result.input.named_points.push_back(
        Corner{store.pt_name[i], geometry::Point{store.pt_x[i], store.pt_y[i]}});
  }
  return result;
}

const std::vector<int>& scale_steps() {
  static const std::vector<int> steps = {250, 300, 500, 600, 1000, 2500, 5000, 10000};
  return steps;
}

std::vector<std::string> missing_items(const DrawingInput& input, const DrawingInfo& info) {
  std::vector<std::string> missing;
  if (info.author.empty()) missing.emplace_back("作成者");
  if (info.applicant.empty()) missing.emplace_back("申請人");
  if (info.district.empty()) missing.emplace_back("地番区域");
  if (info.zone < 1 || info.zone > 19) missing.emplace_back("座標系");
  if (!info.surveyed) missing.emplace_back("測量年月日");
  if (!info.drawn) missing.emplace_back("作成年月日");
  for (const Lot& lot : input.lots) {
    const auto found = info.land_category.find(lot.number);
    if (found == info.land_category.end() || found->second.empty()) {
      missing.push_back("地番「" + lot.number + "」の地目");
    } else if (!is_land_category(found->second)) {
      missing.push_back("地番「" + lot.number + "」の地目（「" + found->second +
                        "」は登記の地目ではありません）");
    }
    if (lot.corners.size() < 3) missing.push_back("地番「" + lot.number + "」の筆界点（3 点以上）");
  }
  return missing;
}

Layout lay_out(const DrawingInput& input, const DrawingInfo& info, const LayoutOptions& options) {
  Layout layout;
  layout.missing = missing_items(input, info);
  layout.scale = options.scale > 0 ? options.scale : 250;
  Sheet sheet;
  if (options.portrait) {
    sheet.width = kB4Short;
    sheet.height = kB4Long;
    sheet.portrait = true;
  }
  layout.sheets.push_back(sheet);
  return layout;
}

}  // namespace kelvara::drawing
