// fit: two surveys of the same ground in different frames, fitted through the points of the
// same name, with each point's residual; --apply writes the first survey in the second's frame.
#include <algorithm>
#include <cmath>
#include <map>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_text.h"
#include "core/coordinate_policy.h"
#include "core/land_area.h"
#include "core/numeric.h"
#include "core/sima_reader.h"
#include "fitting/fit.h"
#include "platform/text_file.h"
#include "sima_export/survey_edit.h"

namespace kelvara::cli {
namespace {

using fitting::Point;

using Line = std::vector<std::string>;

// The defined points of a survey by name (blanks trimmed), each with its number. A name given to
// two places is no common point: which of them is meant cannot be told.
struct NamedPoints {
  std::map<std::string, std::int32_t> by_name;
  std::vector<std::string> ambiguous;
};

NamedPoints named_points(const SurveyStore& store) {
  NamedPoints named;
  std::map<std::string, bool> twice;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    const std::string name(trim_blanks(store.pt_name[i]));
    if (name.empty() || name == kUndefinedPointName || store.pt_state[i] == kNoCoordinate) continue;
    const auto [at, fresh] = named.by_name.try_emplace(name, p);
    if (fresh) continue;
    if (store.point(at->second) != store.point(p)) twice[name] = true;
  }
  for (const auto& [name, flag] : twice) {
    named.by_name.erase(name);
    named.ambiguous.push_back(name);
  }
  return named;
}

Point point_of(const SurveyStore& store, std::int32_t p) { return store.point(p); }

std::vector<std::string> split_names(const std::vector<std::string>& lists) {
  std::vector<std::string> names;
  for (const std::string& list : lists) {
    std::string_view rest(list);
    while (true) {
      const auto comma = rest.find(',');
      const std::string name(trim_blanks(rest.substr(0, comma)));
      if (!name.empty()) names.push_back(name);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return names;
}

void write_table(std::ostream& out, const std::vector<Line>& lines, bool tsv) {
  if (tsv) {
    for (const Line& line : lines) {
      for (std::size_t c = 0; c < line.size(); ++c) out << (c > 0 ? "\t" : "") << field(line[c]);
      out << '\n';
    }
    return;
  }
  std::vector<std::size_t> width;
  for (const Line& line : lines) {
    width.resize(std::max(width.size(), line.size()));
    for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], columns(line[c]));
  }
  for (const Line& line : lines) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const std::string pad(width[c] - columns(line[c]), ' ');
      if (c > 0) text += "  ";
      // The name and the judgement read from the left, the figures line up on the right.
      text += (c == 0 || c + 1 == line.size()) ? line[c] + pad : pad + line[c];
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  }
}

// The figures of the fit as key and value: the model, the points used, scale, rotation, shift,
// the standard deviation and, for the affine model, its six coefficients.
std::vector<Line> fit_figures(const fitting::Fit& fit, bool tsv) {
  const fitting::Transform& t = fit.transform;
  const Point shift = t.shift();
  std::vector<Line> lines = {
      {"モデル", tsv ? fitting::model_key(t.model) : fitting::transform_label(t)},
      {"点数", std::to_string(fit.used)},
      {"縮尺", fitting::scale_text(t.scale())},
      {"回転角", fitting::rotation_text(t.rotation_degrees())},
      {"移動X", fitting::fixed(shift.north, 4)},
      {"移動Y", fitting::fixed(shift.east, 4)},
      {"標準偏差", fit.sigma0 ? fitting::fixed(*fit.sigma0, 4) : (tsv ? "" : "—")},
  };
  if (t.model == fitting::Model::kAffine) {
    lines.push_back({"鏡像", t.mirrored() ? "はい" : "いいえ"});
    // X = a·x + b·y + c, Y = d·x + e·y + f.
    const char* const keys[] = {"係数a", "係数b", "係数c", "係数d", "係数e", "係数f"};
    const double values[] = {t.m[0], t.m[1], shift.north, t.m[2], t.m[3], shift.east};
    for (int k = 0; k < 6; ++k)
      lines.push_back({keys[k], fitting::fixed(values[k], k == 2 || k == 5 ? 4 : 12)});
  }
  return lines;
}

// Why -o cannot take the file, before anything is worked out: standard output holds the table,
// an input is never written over, an existing file only with --force.
std::optional<std::string> output_refusal(const Options& o) {
  const std::string& path = o.output.value_or("");
  if (path == "-")
    return "fit --apply は標準出力には書き出せません。-o にファイルを指定してください";
  const auto out_id = file_io::identity(path);
  for (const std::string& input : {o.file, o.target_file}) {
    if (out_id && out_id == file_io::identity(input))
      return path + " は入力ファイルです。別の名前を指定してください";
  }
  if (file_exists(path) && !o.force)
    return path + " は既存ファイルです。上書きするには --force を指定してください";
  return std::nullopt;
}

// The whole first survey in the second's frame: the source file with each point's X and Y
// moved, every other record as it was (survey_edit.h).
int apply_fit(Context& ctx, const fitting::Transform& t) {
  const Options& o = ctx.options;
  const std::string& path = *o.output;
  // The surveyor's file with every point moved: each record that is not a point's as it was.
  SurveyStore store = ctx.store;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    if (store.pt_state[i] == kNoCoordinate) continue;
    const Point moved = t.apply(point_of(store, p));
    store.set_point(p, Point{kept_coordinate(moved.north), kept_coordinate(moved.east)});
  }
  const EditedSurvey file = edited_survey_file(o.file, ctx.store, store);
  if (file.error) {
    ctx.message(*file.error);
    return kFailed;
  }
  // The output is no input: neither survey is ever replaced.
  file_io::protect_input(o.file);
  file_io::protect_another_input(o.target_file, "SIMA ファイル");
  const auto existing = o.force ? file_io::Existing::kReplace : file_io::Existing::kKeep;
  if (const auto error = file_io::write_whole_file(path, file.bytes, existing)) {
    ctx.message(file_io::write_failure(path, *error));
    return kFailed;
  }
  std::int32_t points = 0;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p)
    points += store.pt_state[SurveyStore::idx(p)] != kNoCoordinate ? 1 : 0;
  ctx.message(path + " に " + std::to_string(points) + " 点と " +
              std::to_string(store.parcel_count) + " 筆を変換して書き出しました");
  return kDone;
}

}  // namespace

int cmd_fit(Context& ctx) {
  const Options& o = ctx.options;
  const auto model = fitting::model_named(o.model.value_or(""));
  if (o.apply) {
    if (const auto refusal = output_refusal(o)) {
      ctx.message(*refusal);
      return kFailed;
    }
  }
  SurveyStore target;
  const LoadOutcome loaded =
      load_sima_file(target, o.target_file, ctx.settings.name_order, ctx.platform.messages);
  if (loaded.status != LoadStatus::kLoaded) return kFailed;
  file_io::protect_input(o.file);

  const NamedPoints from = named_points(ctx.store);
  const NamedPoints to = named_points(target);
  for (const auto& [named, file] : {std::pair{&from, &o.file}, std::pair{&to, &o.target_file}}) {
    for (const std::string& name : named->ambiguous) {
      ctx.message(*file + " に点名 " + name +
                  " の点が座標の違う 2 点以上あるため、共通点にしません");
    }
  }
  // The common points in the order of the source's numbers.
  struct Common {
    std::string name;
    std::int32_t number;
    Point source, target;
  };
  std::vector<Common> common;
  for (std::int32_t p = 1; p <= ctx.store.max_point_no; ++p) {
    const std::string name(trim_blanks(ctx.store.pt_name[SurveyStore::idx(p)]));
    const auto s = from.by_name.find(name);
    if (s == from.by_name.end() || s->second != p) continue;
    const auto t = to.by_name.find(name);
    if (t == to.by_name.end()) continue;
    common.push_back(Common{name, p, point_of(ctx.store, p), point_of(target, t->second)});
  }
  // The points the fit computes with: the common points, and with --apply every point moved.
  std::vector<std::int32_t> used_source;
  std::vector<std::int32_t> used_target;
  for (const Common& c : common) {
    used_source.push_back(c.number);
    used_target.push_back(to.by_name.at(c.name));
  }
  if (o.apply) {
    for (std::int32_t p = 1; p <= ctx.store.max_point_no; ++p) used_source.push_back(p);
  }
  const bool source_numbers =
      coordinates_are_numbers(ctx, ctx.store, ctx.without_number, used_source, o.file);
  if (!coordinates_are_numbers(ctx, target, loaded.without_number, used_target, o.target_file) ||
      !source_numbers) {
    return kFailed;
  }
  const std::vector<std::string> excluded_names = split_names(o.exclude);
  std::vector<bool> excluded(common.size(), false);
  std::vector<std::string> unknown;
  for (const std::string& name : excluded_names) {
    const auto at =
        std::find_if(common.begin(), common.end(), [&](const Common& c) { return c.name == name; });
    if (at == common.end()) {
      unknown.push_back(name);
    } else {
      excluded[static_cast<std::size_t>(at - common.begin())] = true;
    }
  }
  if (!unknown.empty()) {
    std::string list;
    for (const std::string& name : unknown) list += (list.empty() ? "" : "、") + name;
    ctx.message("--exclude の点名 " + list + " は共通点にありません");
    return kFailed;
  }
  std::vector<Point> source, destination;
  for (const Common& c : common) {
    source.push_back(c.source);
    destination.push_back(c.target);
  }
  const fitting::FitOutcome outcome = fitting::fit_points(*model, source, destination, excluded);
  if (!outcome.fit) {
    ctx.message(outcome.error + "。共通点は両方のファイルで同じ点名の点です（共通点 " +
                std::to_string(common.size()) + " 点）");
    return kFailed;
  }
  for (const std::string& warning : outcome.warnings) ctx.message(warning);
  const fitting::Fit& fit = *outcome.fit;

  const bool tsv = o.format == "tsv";
  std::vector<Line> lines = {{"点名", "変換X", "変換Y", "残差X", "残差Y", "残差", "判定"}};
  std::string checks;
  for (std::size_t i = 0; i < common.size(); ++i) {
    const fitting::PointFit& p = fit.points[i];
    // The fitted point as --apply writes it; the residuals as lengths are printed.
    lines.push_back({common[i].name, coordinate_text(p.fitted.north),
                     coordinate_text(p.fitted.east), length_text(p.v_north), length_text(p.v_east),
                     length_text(p.v), fitting::judgement_label(p.judgement)});
    if (p.judgement == fitting::Judgement::kCheck)
      checks += (checks.empty() ? "" : ",") + common[i].name;
  }
  write_table(ctx.out, lines, tsv);
  ctx.out << '\n';
  write_table(ctx.out, fit_figures(fit, tsv), tsv);
  if (!checks.empty()) {
    ctx.message("ほかの点による変換から 3σ かつ 2 cm を超えて外れる点があります（要確認）: " +
                checks + "。確かめて、誤りなら --exclude " + checks + " で除いてください");
  }
  if (!ctx.out) return kFailed;
  if (!o.apply) return kDone;
  return apply_fit(ctx, fit.transform);
}

}  // namespace kelvara::cli
