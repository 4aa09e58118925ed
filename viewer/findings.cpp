/*
 * Turns the check module's report into the viewer's findings list. viewer_checks first maps each
 * parcel's store index to its place in the drawing model. It uses that map to copy each parcel's
 * orientation label and to turn a finding's parcel indices into model indices and lot labels. It
 * also counts the findings by severity. check_survey runs check_parcels with the caller's cancel
 * flag and passes its report through viewer_checks, and checks_summary turns those counts into the
 * status line.
 */
#include "viewer/findings.h"

#include "checks/checks.h"
#include "core/numeric.h"

namespace kelvara::viewer {
namespace {

// Any check severity other than error or warning falls through to a note.
Severity viewer_severity(checks::Severity s) {
  switch (s) {
    case checks::Severity::kError:
      return Severity::kError;
    case checks::Severity::kWarning:
      return Severity::kWarning;
    case checks::Severity::kNote:
      break;
  }
  return Severity::kNote;
}

}  // namespace

ViewerChecks viewer_checks(const checks::CheckReport& report, const DrawingModel& model) {
  ViewerChecks checked;
  // The checks name parcels by their place in the file; the model lists them in the parcel
  // list's order.
  std::vector<std::int32_t> model_index;
  // A parcel whose store index lies beyond the report's orientation list keeps an empty label.
  checked.orientation.resize(model.parcels.size());
  for (std::size_t i = 0; i < model.parcels.size(); ++i) {
    const auto k = static_cast<std::size_t>(model.parcels[i].store_index);
    // The table grows to the largest store index seen, and every gap stays -1, so a store index
    // with no model parcel is recognisable below.
    if (model_index.size() <= k) model_index.resize(k + 1, -1);
    model_index[k] = static_cast<std::int32_t>(i);
    if (k < report.orientation.size()) {
      checked.orientation[i] = checks::orientation_label(report.orientation[k]);
    }
  }
  checked.findings.reserve(report.findings.size());
  for (const checks::Finding& f : report.findings) {
    ViewerFinding v;
    v.severity = viewer_severity(f.severity);
    v.severity_text = checks::severity_label(f.severity);
    v.kind_text = checks::kind_label(f.kind);
    v.text = f.text;
    v.points = f.points;
    for (const std::int32_t k : f.parcels) {
      const auto slot = static_cast<std::size_t>(k);
      // Parcel indices that are negative, past the table or without a model parcel are dropped, so
      // v.parcels and v.lots hold only parcels the viewer can show.
      if (k < 0 || slot >= model_index.size() || model_index[slot] < 0) continue;
      const std::int32_t i = model_index[slot];
      v.parcels.push_back(i);
      // Lot labels are joined with ・ in the order the finding names them.
      if (!v.lots.empty()) v.lots += "・";
      v.lots += model.parcels[static_cast<std::size_t>(i)].label;
    }
    if (f.has_location) {
      v.at = geometry::Point{f.x, f.y};
      v.place_text = "X " + fmt_fixed(f.x, 0, 3) + "　Y " + fmt_fixed(f.y, 0, 3);
    }
    // The counts follow the viewer's severity, after the mapping above, not the check module's.
    switch (v.severity) {
      case Severity::kError:
        ++checked.errors;
        break;
      case Severity::kWarning:
        ++checked.warnings;
        break;
      case Severity::kNote:
        ++checked.notes;
        break;
    }
    checked.findings.push_back(std::move(v));
  }
  return checked;
}

ViewerChecks check_survey(const SurveyStore& store, const DrawingModel& model,
                          const std::atomic<bool>* cancel) {
  checks::CheckOptions options;
  options.cancel = cancel;
  return viewer_checks(checks::check_parcels(store, options), model);
}

bool checks_and_export_built() { return true; }

std::string checks_summary(const ViewerChecks& checked) {
  // A failure message wins over any findings. With no failure and no findings the line reads 検査:
  // 問題なし.
  if (!checked.failure.empty()) return "検査: " + checked.failure;
  if (checked.findings.empty()) return "検査: 問題なし";
  return "検査: エラー " + std::to_string(checked.errors) + "・警告 " +
         std::to_string(checked.warnings) + "・注意 " + std::to_string(checked.notes);
}

}  // namespace kelvara::viewer
