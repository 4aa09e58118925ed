// check: the geometry checks of the parcels, as a table for reading or as tab-separated lines
// for scripts.
#include <algorithm>
#include <array>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_text.h"
#include "checks/checks.h"
#include "core/numeric.h"

namespace kelvara::cli {
namespace {

// The separator goes only between parts, so an empty vector gives an empty string and {"3", "7"}
// with "," gives "3,7".
std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? separator : "") + parts[i];
  return text;
}

// The two vectors run in step: the i-th label and the i-th row belong to the same parcel of the
// finding.
struct Row {
  std::vector<std::string> labels;
  std::vector<std::string> rows;  // the parcels' places in the list, as --rows counts them
};

// position is indexed by parcel number through SurveyStore::idx and gives the place in the
// displayed list that is printed.
Row parcels_of(const Context& ctx, const std::vector<std::int32_t>& position,
               const checks::Finding& f) {
  Row r;
  for (const std::int32_t k : f.parcels) {
    r.labels.emplace_back(trim_blanks(ctx.store.parcel_label[SurveyStore::idx(k)]));
    r.rows.push_back(std::to_string(position[SurveyStore::idx(k)]));
  }
  return r;
}

void write_tsv(Context& ctx, const checks::CheckReport& report,
               const std::vector<std::int32_t>& position) {
  // The x and y columns are empty for a finding without a location, and area is filled only for
  // overlaps and gaps; only labels and text pass through field.
  ctx.out << "severity\tkind\trows\tlabels\tpoints\tx\ty\tarea\ttext\n";
  for (const checks::Finding& f : report.findings) {
    const Row r = parcels_of(ctx, position, f);
    std::vector<std::string> points;
    for (const std::int32_t p : f.points) points.push_back(std::to_string(p));
    ctx.out << checks::severity_name(f.severity) << '\t' << checks::kind_name(f.kind) << '\t'
            << joined(r.rows, ",") << '\t' << field(joined(r.labels, ",")) << '\t'
            << joined(points, ",") << '\t' << (f.has_location ? fmt_fixed(f.x, 0, 3) : "") << '\t'
            << (f.has_location ? fmt_fixed(f.y, 0, 3) : "") << '\t'
            << (f.kind == checks::FindingKind::kOverlap || f.kind == checks::FindingKind::kGap
                    ? fmt_fixed(f.area, 0, 6)
                    : "")
            << '\t' << field(f.text) << '\n';
  }
}

void write_table(Context& ctx, const checks::CheckReport& report,
                 const std::vector<std::int32_t>& position) {
  // The heading row is measured with the findings, so each column is at least as wide as its
  // heading.
  std::vector<std::array<std::string, 4>> lines = {{"地番", "種別", "内容", "位置"}};
  std::array<std::size_t, 4> width{};
  std::array<int, 3> count{};
  for (const checks::Finding& f : report.findings) {
    // The summary reads count[0], [1] and [2] as errors, warnings and notes, in the order of the
    // severity values.
    ++count[static_cast<std::size_t>(f.severity)];
    lines.push_back(
        {joined(parcels_of(ctx, position, f).labels, "・"),
         std::string(checks::severity_label(f.severity)) + " " + checks::kind_label(f.kind), f.text,
         f.has_location ? "X=" + fmt_fixed(f.x, 0, 3) + " Y=" + fmt_fixed(f.y, 0, 3) : "-"});
  }
  for (const auto& line : lines) {
    // The fourth width is computed but never used, since the last column is written unpadded.
    for (std::size_t c = 0; c < width.size(); ++c) width[c] = std::max(width[c], columns(line[c]));
  }
  // With no findings even the heading is left out, and only the summary line is written.
  if (!report.findings.empty()) {
    for (const auto& line : lines) {
      ctx.out << padded(line[0], width[0]) << "  " << padded(line[1], width[1]) << "  "
              << padded(line[2], width[2]) << "  " << line[3] << '\n';
    }
  }
  std::array<int, 3> senses{};
  // Entry 0 is not tallied; only clockwise and counter-clockwise counts are printed.
  for (std::size_t k = 1; k < report.orientation.size(); ++k) {
    ++senses[static_cast<std::size_t>(report.orientation[k])];
  }
  ctx.out << "検査した画地 " << report.parcels_checked << " 筆：エラー " << count[0] << " 件、警告 "
          << count[1] << " 件、注意 " << count[2] << " 件（境界の向き：右回り "
          << senses[static_cast<std::size_t>(checks::Orientation::kClockwise)] << " 筆、左回り "
          << senses[static_cast<std::size_t>(checks::Orientation::kCounterClockwise)] << " 筆）\n";
}

}  // namespace

int cmd_check(Context& ctx) {
  const Options& o = ctx.options;
  checks::CheckOptions options;
  // With a selection option, the selected parcels (and none selected is refused as the window
  // refuses it); without, every parcel of the file.
  if (!o.rows.empty() || !o.names.empty() || o.all) {
    if (!ctx.passes(Gate::kPrintSelected)) return kFailed;
    // An empty list that is set, rather than left unset, limits the check to the parcels pushed
    // below.
    options.parcels = std::vector<std::int32_t>{};
    for (const std::int32_t r : ctx.list.selected_parcel_rows()) {
      options.parcels->push_back(parcel_of_row(ctx.store, r));
    }
  }
  const checks::CheckReport report = checks::check_parcels(ctx.store, options);
  const std::vector<std::int32_t> position = display_positions(ctx.store);
  // Any format other than "tsv" gets the table.
  if (o.format == "tsv") {
    write_tsv(ctx, report, position);
  } else {
    write_table(ctx, report, position);
  }
  // A failed write to standard output fails the command before --fail-on is weighed.
  if (!ctx.out) return kFailed;
  // A finding fails when its severity is at or above worst: with --fail-on warning an error or a
  // warning returns kFindings, while notes alone return kDone; any other non-empty value is
  // treated as note, so every finding fails.
  const auto worst = o.fail_on == "error"     ? checks::Severity::kError
                     : o.fail_on == "warning" ? checks::Severity::kWarning
                                              : checks::Severity::kNote;
  // An empty --fail-on never fails on findings.
  const bool fails = !o.fail_on.empty() &&
                     std::any_of(report.findings.begin(), report.findings.end(),
                                 [&](const checks::Finding& f) { return f.severity <= worst; });
  return fails ? kFindings : kDone;
}

}  // namespace kelvara::cli
