// kelvara-cli divide: the division of a lot (分筆) into a new SIMA file, and the table of the
// areas before and after on standard output.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

#include "app/cli/cli_commands.h"
#include "core/land_area.h"
#include "core/numeric.h"
#include "core/precision_class.h"
#include "core/sima_reader.h"
#include "division/division.h"
#include "drawing/info.h"
#include "drawing/layout.h"
#include "platform/scripted.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "sima_export/survey_edit.h"

namespace kelvara::cli {
namespace {

std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> items;
  std::string_view rest(text);
  while (true) {
    const auto comma = rest.find(',');
    items.emplace_back(trim_blanks(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return items;
}

// A number written whole (blanks around it allowed), or nothing.
std::optional<double> number_of(const std::string& text) {
  const std::string t = to_narrow(trim_blanks(text));
  double value = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || res.ec != std::errc{} || res.ptr != t.data() + t.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The double area of a lot's corners (point numbers) by the coordinate method, in mm².
std::int64_t double_area_of(const SurveyStore& store, const std::vector<std::int32_t>& corners) {
  std::vector<CornerXY> xy;
  for (const std::int32_t p : corners) {
    xy.push_back(CornerXY{store.pt_x[SurveyStore::idx(p)], store.pt_y[SurveyStore::idx(p)]});
  }
  const auto table = coordinate_method(xy);
  return table ? table->double_area : 0;
}

std::string padded(const std::string& text, std::size_t width) {
  return utf8::take_padded(text, width);
}

std::string signed_area(std::int64_t mm2) {
  return (mm2 > 0 ? "+" : mm2 < 0 ? "-" : "") + square_millimetre_text(mm2 < 0 ? -mm2 : mm2);
}

}  // namespace

int cmd_divide(Context& ctx) {
  const Options& o = ctx.options;
  division::Request request;
  request.lot = *o.divide_lot;
  const auto usage = [&](const std::string& text) {
    ctx.message(text);
    return kUsageError;
  };
  if (o.divide_area) {
    const auto area = number_of(*o.divide_area);
    if (!area) return usage("面積（--area）は数で指定してください: " + *o.divide_area);
    request.area = *area;
  } else {
    const auto parts = number_of(*o.divide_parts);
    if (!parts || *parts != std::floor(*parts) || *parts < 2 || *parts > 100) {
      return usage("等分の数（--parts）は 2 以上 100 以下の整数で指定してください: " +
                   *o.divide_parts);
    }
    request.parts = static_cast<int>(*parts);
  }
  std::string cut_text;
  if (o.through) {
    request.mode = division::Mode::kThrough;
    request.first = *o.through;
    request.second = *o.toward;
    cut_text = "角 " + request.first + " から " + request.second + " の側";
  } else {
    const bool parallel = o.parallel.has_value();
    request.mode = parallel ? division::Mode::kParallel : division::Mode::kPerpendicular;
    const std::vector<std::string> pair = comma_list(parallel ? *o.parallel : *o.perpendicular);
    if (pair.size() != 2 || pair[0].empty() || pair[1].empty()) {
      return usage(std::string(parallel ? "--parallel" : "--perpendicular") +
                   " には二つの点を P1,P2 の形で指定してください");
    }
    request.first = pair[0];
    request.second = pair[1];
    cut_text = (parallel ? "平行 " : "垂直 ") + request.first + "-" + request.second;
  }
  if (o.piece_names) request.names = comma_list(*o.piece_names);
  if (o.point_names) request.point_prefix = utf8::single_line(*o.point_names);
  request.allow_slivers = o.allow_sliver;
  std::string category = o.land_category.value_or("");
  if (!category.empty() && !is_land_category(category)) {
    return usage("地目 " + category + " は登記の地目ではありません");
  }
  // The registered area as the register and the drawing write it: square metres with at most
  // two decimals, never rounded here.
  std::optional<double> registered;
  if (o.registered) {
    const auto figure = drawing::registered_area_figure(trim_blanks(*o.registered));
    registered = figure ? number_of(*figure) : std::nullopt;
    if (!registered || *registered <= 0) {
      return usage("登記地積（--registered）は m² を小数 2 桁までの正の数で指定してください: " +
                   *o.registered);
    }
  }
  const PrecisionClass precision =
      o.precision_class ? precision_class_named(*o.precision_class) : PrecisionClass::kKou2;
  const std::string class_name = o.precision_class ? to_narrow(*o.precision_class) : "甲二";

  const std::string& path = *o.output;
  if (path == "-") {
    ctx.message("divide は標準出力には書き出せません。-o にファイルを指定してください");
    return kFailed;
  }
  if (file_exists(path) && !o.force) {
    ctx.message(path + " は既存ファイルです。上書きするには --force を指定してください");
    return kFailed;
  }
  drawing::DivisionInfoStart start = drawing::division_info_start(path, ctx.options.file);
  for (const std::string& message : start.messages) ctx.message(message);
  if (!start.info) return kFailed;
  std::optional<drawing::DrawingInfo>& info = start.info;
  const std::string& info_path = start.path;
  // Without --land-category the lot's entry in the information file gives the 地目: the piece
  // then has the 地積 asked under its cut too.
  if (category.empty()) category = drawing::land_category_of(*info, request.lot);
  request.land_category = category;
  // The points the division computes with: the lot's corners, its neighbours' and those named.
  if (const std::int32_t k = division::parcel_named(ctx.store, request.lot); k != 0) {
    std::vector<std::int32_t> used = division::lot_corners(ctx.store, k);
    for (std::int32_t n = 1; n <= ctx.store.parcel_count; ++n) {
      const auto corners = ctx.store.boundary(n);
      if (std::find_first_of(corners.begin(), corners.end(), used.begin(), used.end()) !=
          corners.end()) {
        used.insert(used.end(), corners.begin(), corners.end());
      }
    }
    for (const std::string& name : {request.first, request.second}) {
      used.push_back(division::point_named(ctx.store, name));
    }
    if (!coordinates_are_numbers(ctx, ctx.store, ctx.without_number, used, o.file)) return kFailed;
    // A lot whose boundary is broken (a corner without coordinates, a crossing, a spike) has no
    // area to divide: the same check as the drawing's.
    if (const auto faults = drawing::boundary_faults(ctx.store, {k}); !faults.empty()) {
      ctx.message("画地 " + request.lot + " の筆界に誤りがあるため分筆できません:");
      for (const std::string& fault : faults) ctx.message("  " + fault);
      return kFailed;
    }
  }
  const division::Division result = division::divide(ctx.store, request);
  if (result.error) {
    ctx.message(*result.error);
    return kFailed;
  }
  SurveyStore divided = division::divided_store(ctx.store, result);
  // The surveyor's file with the pieces: every record the division does not change as it was.
  const EditedSurvey file = edited_survey_file(o.file, ctx.store, divided);
  if (file.error) {
    ctx.message(*file.error);
    return kFailed;
  }
  // The file as the reader takes it back: the areas below are those of the file written. What
  // the source's own load said is not said again.
  SurveyStore back;
  std::ostream nowhere(nullptr);
  ScriptedMessages quiet;
  quiet.echo = &nowhere;
  const LoadOutcome reread = load_sima_bytes(back, file.bytes, path, true, quiet);
  if (reread.status != LoadStatus::kLoaded) {
    ctx.message("分筆したファイルを読み戻せませんでした。何も書き出していません");
    return kFailed;
  }
  std::ostringstream table;
  const std::string lot = lot_name_key(request.lot);
  table << "分筆 画地 " << lot << "（" << cut_text << "、地目 "
        << (category.empty() ? "指定なし" : category) << "）\n";
  table << padded("地番", 12) << "  " << std::string(15, ' ') << "倍面積  " << std::string(14, ' ')
        << "面積  地積\n";
  const auto row = [&](const std::string& name, std::int64_t twice) {
    std::string t = padded(name, 12) + "  ";
    const std::string d = square_millimetre_text(twice < 0 ? -twice : twice);
    const std::string h = half_area_text(twice);
    const std::string r = registered_area_text(twice, category);
    t += std::string(d.size() < 18 ? 18 - d.size() : 0, ' ') + d + "  ";
    t += std::string(h.size() < 16 ? 16 - h.size() : 0, ' ') + h + "  ";
    t += r + "\n";
    return t;
  };
  const std::int64_t before =
      double_area_of(ctx.store, division::lot_corners(ctx.store, result.parcel));
  table << row(lot + "（分筆前）", before);
  std::int64_t sum = 0;
  std::int64_t cut_sum = 0;  // the pieces' registered areas, in hundredths of a m²
  double first_area = 0;
  for (const division::PieceResult& piece : result.pieces) {
    const std::int32_t k = division::parcel_named(back, piece.name);
    const std::int64_t twice = k == 0 ? 0 : double_area_of(back, division::lot_corners(back, k));
    const std::int64_t mag = twice < 0 ? -twice : twice;
    sum += mag;
    const auto registered_piece = number_of(registered_area_text(twice, category));
    cut_sum += static_cast<std::int64_t>(std::llround(registered_piece.value_or(0) * 100));
    if (&piece == &result.pieces.front()) first_area = static_cast<double>(mag) / 2e6;
    table << row(piece.name, twice);
  }
  const std::int64_t before_mag = before < 0 ? -before : before;
  table << "分筆前と各筆の計の差（倍面積）: " << signed_area(before_mag - sum)
        << "  面積: " << signed_area((before_mag - sum) / 2) << " m²\n";
  if (request.area) {
    table << "指定面積 " << fmt_fixed(*request.area, 0, 6) << " m²  得た面積 "
          << fmt_fixed(first_area, 0, 6) << " m²  差 " << (first_area >= *request.area ? "+" : "")
          << fmt_fixed(first_area - *request.area, 0, 6) << " m²\n";
  } else {
    table << request.parts << " 等分: 各筆の目標 "
          << fmt_fixed(result.lot_area / request.parts, 0, 6) << " m²\n";
  }
  for (const division::NewPoint& np : result.new_points) {
    table << "新しい点 " << np.number << " " << np.name << "  X " << fmt_fixed(np.at.north, 0, 3)
          << "  Y " << fmt_fixed(np.at.east, 0, 3) << "\n";
  }
  for (const division::Insertion& ins : result.insertions) {
    table << "隣接地 " << trim_blanks(ctx.store.parcel_label[SurveyStore::idx(ins.parcel)])
          << " の辺 " << trim_blanks(ctx.store.pt_name[SurveyStore::idx(ins.after)]) << "-"
          << trim_blanks(ctx.store.pt_name[SurveyStore::idx(ins.before)]) << " に点 " << ins.point
          << " を加えました\n";
  }
  if (registered) {
    const double after = static_cast<double>(cut_sum) / 100;
    const double gap = *registered - after;
    const double limit = area_tolerance(precision, *registered).value_or(0);
    table << "登記地積 " << fmt_fixed(*registered, 0, 2) << " m²  分筆後の地積の計 "
          << fmt_fixed(after, 0, 2) << " m²  差 " << fmt_fixed(gap, 0, 2) << " m²  公差（"
          << class_name << "）±" << fmt_fixed(limit, 0, 2) << " m²: "
          << (std::fabs(gap) <= limit + 1e-9 ? "公差内（地積更正は不要）"
                                             : "公差を超える（地積更正が必要）")
          << "\n";
  }

  // The drawing of the pieces names the lot before the division and its registered area.
  drawing::DivisionRecord record{
      lot, registered, std::string(trim_blanks(o.registered.value_or(""))), category, {}, {},
      {},  {}};
  for (const division::PieceResult& piece : result.pieces) record.pieces.push_back(piece.name);
  for (const division::NewPoint& np : result.new_points) record.new_corners.push_back(np.name);
  // The survey this one replaces, when it is a division written before: marks of the points
  // that move or change their name are dropped.
  if (o.force) record.points_before = division::point_places_in(path);
  record.points_after = division::point_places(back);
  const std::vector<std::string> dropped = drawing::record_division(*info, record);

  // The divided survey and its drawing's information are one result: both or neither.
  const auto existing = o.force ? file_io::Existing::kReplace : file_io::Existing::kKeep;
  const std::string info_bytes = drawing::info_text(*info);
  if (const int status = write_together(
          ctx, {whole_file_part(path, file.bytes, existing),
                whole_file_part(info_path, info_bytes, file_io::Existing::kReplace)});
      status != kDone) {
    return status;
  }
  ctx.out << table.str();
  for (const std::string& message : dropped) ctx.message(message);
  ctx.message("分筆前の地番と地積を図面の情報ファイル " + info_path + " に記録しました");
  return kDone;
}

}  // namespace kelvara::cli
