// map-list and map-compare: the registry map's parcels, and the survey laid over the map.
#include <algorithm>
#include <array>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_map_fit.h"
#include "app/cli/cli_text.h"
#include "core/numeric.h"
#include "platform/clean_text.h"
#include "registry_map/compare.h"
#include "registry_map/registry_map.h"

namespace kelvara::cli {
namespace {

namespace rm = registry_map;

using Line = std::vector<std::string>;

// A text of the map as one field of one line: a line end or a control character in a 地番
// would start a row of its own.
std::string one_line(std::string_view text) {
  // The notes of what clean_text changed are not wanted here and are discarded.
  TextNotes ignored;
  return clean_text(utf8::single_line(text), false, ignored);
}

// The lines as tab-separated fields, or as a table whose columns line up; right_aligned names
// the columns of figures.
void write_lines(std::ostream& out, const std::vector<Line>& lines, bool tsv,
                 const std::vector<bool>& right_aligned) {
  if (tsv) {
    for (const Line& line : lines) {
      for (std::size_t c = 0; c < line.size(); ++c)
        out << (c > 0 ? "\t" : "") << field(one_line(line[c]));
      out << '\n';
    }
    return;
  }
  // Widths are measured on the cleaned cells, the text actually printed, in display columns so
  // that wide characters line up.
  std::vector<Line> cleaned = lines;
  for (Line& line : cleaned) {
    for (std::string& cell : line) cell = one_line(cell);
  }
  std::vector<std::size_t> width;
  for (const Line& line : cleaned) {
    width.resize(std::max(width.size(), line.size()));
    for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], columns(line[c]));
  }
  for (const Line& line : cleaned) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const std::string pad(width[c] - columns(line[c]), ' ');
      // A column past the end of right_aligned reads from the left.
      const bool right = c < right_aligned.size() && right_aligned[c];
      if (c > 0) text += "  ";
      text += right ? pad + line[c] : line[c] + pad;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  }
}

// Reads the map, tells each record left out; nothing after telling why it cannot be read.
std::optional<rm::MapSet> read_map(Context& ctx) {
  rm::MapSet maps = rm::read_registry_maps(ctx.options.map_file);
  // Warnings are told even when the map then fails to read, before the error itself.
  for (const std::string& warning : maps.warnings) ctx.message(warning);
  if (maps.error) {
    ctx.message(*maps.error);
    return std::nullopt;
  }
  return maps;
}

std::string area_text(double area) { return fmt_fixed(area, 0, 2); }

}  // namespace

int cmd_map_list(Context& ctx) {
  const auto maps = read_map(ctx);
  if (!maps) return kFailed;
  const bool tsv = ctx.options.format == "tsv";
  std::vector<Line> lines = {{"大字名", "地番", "面積", "精度区分", "座標値種別", "点数"}};
  std::size_t shown = 0, left_out = 0;
  double total = 0;
  for (const rm::RegistryMap& map : maps->maps) {
    if (!tsv) {
      ctx.out << one_line(map.source + ": " + map.header.map_name + "（" + map.header.city_name +
                          "）" + map.header.system_text +
                          (map.header.datum_kind.empty() ? "" : "・" + map.header.datum_kind))
              << '\n';
    }
    for (const rm::Parcel& p : map.parcels) {
      // Parcels flagged pseudo are hidden without --all; they are counted so the summary can say
      // how many were left out.
      if (p.pseudo && !ctx.options.all) {
        ++left_out;
        continue;
      }
      ++shown;
      // A parcel without exterior points has no shape: its area cell stays empty and it adds
      // nothing to the total, though it still counts as shown.
      const bool shaped = !p.exterior.empty();
      if (shaped) total += rm::shown_area(p.area);
      lines.push_back({p.oaza_name + p.chome_name, p.lot, shaped ? area_text(p.area) : "",
                       p.precision_text, p.coordinate_kind, std::to_string(p.exterior.size())});
    }
  }
  // Right-aligned are the area and the point count.
  write_lines(ctx.out, lines, tsv, {false, false, true, false, false, true});
  if (!tsv) {
    ctx.out << shown << " 筆、面積計 " << area_text(total) << " m²";
    if (left_out > 0) ctx.out << "（地区外・別図の " << left_out << " 件は --all で表示）";
    ctx.out << '\n';
  }
  return ctx.out ? kDone : kFailed;
}

int cmd_map_compare(Context& ctx) {
  const Options& o = ctx.options;
  std::vector<std::int32_t> parcels;
  // Rows, names or --all mean a selection, which must pass the print gate; otherwise every parcel
  // of the survey is compared, in the order 1 to parcel_count.
  if (!o.rows.empty() || !o.names.empty() || o.all) {
    if (!ctx.passes(Gate::kPrintSelected)) return kFailed;
    for (const std::int32_t r : ctx.list.selected_parcel_rows()) {
      parcels.push_back(parcel_of_row(ctx.store, r));
    }
  } else {
    for (std::int32_t n = 1; n <= ctx.store.parcel_count; ++n)
      parcels.push_back(parcel_at(ctx.store, n));
  }
  std::vector<rm::SurveyParcel> survey;
  for (const std::int32_t k : parcels) survey.push_back(rm::survey_parcel(ctx.store, k));
  auto maps = read_map(ctx);
  if (!maps) return kFailed;
  std::optional<rm::MapFit> fit;
  // Must come before compare_with_map: with --fit it moves the maps in place, and the comparison
  // is then made against the moved maps.
  if (!fit_map_option(ctx, survey, *maps, fit)) return kFailed;
  const rm::Comparison comparison = rm::compare_with_map(survey, *maps);
  // With no overlap between survey and map there is nothing to compare, and the command fails
  // after saying so.
  if (comparison.no_overlap) {
    ctx.message(*comparison.no_overlap);
    return kFailed;
  }
  const bool tsv = o.format == "tsv";
  std::vector<Line> lines = {Line(rm::kComparisonHeads.begin(), rm::kComparisonHeads.end())};
  // The neighbours column exists only in the table; tab-separated lines carry the comparison heads
  // followed by 備考.
  if (!tsv) lines.front().push_back("隣接地");
  lines.front().push_back("備考");
  bool beyond = false;
  for (const rm::ComparisonRow& row : comparison.rows) {
    beyond = beyond || row.verdict == rm::Verdict::kBeyond;
    const auto fields = rm::comparison_fields(row);
    Line line(fields.begin(), fields.end());
    if (!tsv) {
      std::string neighbours;
      for (const std::string& n : row.neighbours)
        neighbours += (neighbours.empty() ? "" : "・") + n;
      line.push_back(neighbours);
    }
    line.push_back(row.note);
    lines.push_back(std::move(line));
  }
  write_lines(ctx.out, lines, tsv,
              {false, true, true, true, true, false, true, false, false, false});
  if (!tsv) {
    ctx.out << rm::comparison_summary(comparison) << '\n';
  }
  // The fit's figures follow the summary, in the same format as the rows.
  if (fit) write_map_fit(ctx.out, *fit, tsv);
  if (!ctx.out) return kFailed;
  // Rows beyond the limit change the exit status only with --fail-on exceed; otherwise the command
  // succeeds whatever it found.
  return o.fail_on == "exceed" && beyond ? kFindings : kDone;
}

}  // namespace kelvara::cli
