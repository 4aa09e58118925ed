// Fuzz target over the whole load: reset, both passes, both sorts, areas and the parcel list,
// in the order the first input byte chooses; then the data set's invariants are checked, so a
// load that silently corrupts the tables fails as loudly as one that crashes. Every output and
// the geometry checks then run on what was loaded (a damaged file that loads must not break an
// export, a print or a check).
//
// An input may go on, after a line "@@cli@@", with kelvara-cli arguments one a line: the file
// is then also written to disk and the batch front end runs on it with those arguments, through
// its option parser, its outputs and the file layer (with the first byte's bit 6, every write
// fails as on a full disk). Arguments cannot leave the private folder the target works in: a
// slash in them becomes an underscore.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli.h"
#include "checks/checks.h"
#include "core/marks.h"
#include "core/numeric.h"
#include "core/ordering.h"
#include "core/parcel_list.h"
#include "core/range_search.h"
#include "core/sima_reader.h"
#include "gis_export/dxf_writer.h"
#include "gis_export/gis_layers.h"
#include "platform/file_io.h"
#include "platform/printer_surface.h"
#include "platform/services.h"
#include "precision/precision_table.h"
#include "precision/precision_text.h"
#include "precision/tally.h"
#include "reports/area_list_file.h"
#include "reports/area_list_print.h"
#include "reports/area_sheet.h"
#include "reports/clipboard_copy.h"
#include "reports/range_coordinates.h"
#include "sima_export/plot.h"
#include "sima_export/point_search.h"
#include "sima_export/sima_writer.h"
#include "tests/support/file_io_faults.h"

namespace {

class CountingMessages : public kelvara::MessageBox {
 public:
  void show(const std::string& /*text*/) override {}
  void inform(const std::string& /*text*/) override {}
  bool ask_ok_cancel(const std::string& /*text*/) override { return true; }
};

void require(bool condition) {
  if (!condition) std::abort();
}

void check_invariants(const kelvara::SurveyStore& s, const kelvara::LoadOutcome& outcome) {
  using kelvara::SurveyStore;
  require(s.parcel_count >= 0 && s.parcel_count <= SurveyStore::kMaxParcels);
  require(s.max_point_no >= 1 && s.max_point_no <= SurveyStore::kMaxPointNo);
  require(outcome.rows.size() == SurveyStore::idx(s.parcel_count) + 1);
  std::vector<bool> seen(SurveyStore::idx(s.parcel_count) + 1, false);
  for (std::int32_t n = 1; n <= s.parcel_count; ++n) {
    const std::int32_t k = parcel_at(s, n);
    require(k >= 1 && k <= s.parcel_count && !seen[SurveyStore::idx(k)]);
    seen[SurveyStore::idx(k)] = true;
    require(!(s.parcel_area[SurveyStore::idx(k)] < 0));
    if (k < s.parcel_count) {
      require(s.parcel_first[SurveyStore::idx(k + 1)] == s.parcel_last[SurveyStore::idx(k)] + 1);
    }
  }
  for (std::int32_t v = 1; v < s.vertex_next; ++v) {
    const std::int32_t p = s.vertex_pt[SurveyStore::idx(v)];
    require(p >= 1 && p <= s.max_point_no);
    require(s.pt_state[SurveyStore::idx(p)] == kelvara::kBoundary);
    require(s.pt_name[SurveyStore::idx(p)] != kelvara::kUndefinedPointName);
  }
  std::vector<bool> slot_seen(SurveyStore::idx(s.max_point_no) + 1, false);
  for (std::int32_t i = 1; i <= s.max_point_no; ++i) {
    const std::int32_t p = s.xsort_pt[SurveyStore::idx(i)];
    require(p >= 0 && p <= s.max_point_no);
    if (p > 0) {
      require(!slot_seen[SurveyStore::idx(p)]);
      slot_seen[SurveyStore::idx(p)] = true;
    }
    if (i > 1) require(!(s.xsort_x[SurveyStore::idx(i)] > s.xsort_x[SurveyStore::idx(i - 1)]));
  }
}

constexpr std::string_view kCliMarker = "\n@@cli@@\n";
constexpr std::size_t kMaxArguments = 40;

// The folder the batch runs work in, made on first use and made the working folder.
const std::filesystem::path& sandbox() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    std::filesystem::current_path(pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::current_path("/", ec);
      std::filesystem::remove_all(sandbox(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

void run_cli(kelvara::SurveyStore& store, std::string_view sima, std::string_view argument_lines,
             std::uint8_t config) {
  const std::filesystem::path& dir = sandbox();
  { std::ofstream(dir / "in.SIM", std::ios::binary) << sima; }
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= argument_lines.size() && args.size() < kMaxArguments) {
    const std::size_t end = std::min(argument_lines.find('\n', start), argument_lines.size());
    std::string arg(argument_lines.substr(start, end - start));
    for (char& c : arg) {
      if (c == '/') c = '_';
    }
    args.push_back(std::move(arg));
    start = end + 1;
  }
  args.push_back("in.SIM");
  std::ostringstream out;
  std::ostringstream err;
  const int status = [&] {
    const kelvara::testing::WriteFault full_disk((config & 64) != 0 ? ENOSPC : 0);
    return kelvara::cli::run(args, out, err, store);
  }();
  require(status >= 0 && status <= 2);
  // No run leaves a temporary file behind, whatever it wrote or failed to write.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    require(name.find(".kelvara-") == std::string::npos);
    if (name != "in.SIM") {
      std::error_code ec;
      std::filesystem::remove_all(entry.path(), ec);
    }
  }
}

// The load and every output through the library, as the window calls them.
void run_outputs(kelvara::SurveyStore& store, std::string_view bytes, std::uint8_t config) {
  const bool name_order = (config & 1) == 0;
  CountingMessages messages;
  const auto outcome = kelvara::load_sima_bytes(store, bytes, "fuzz.SIM", name_order, messages);
  if (outcome.status != kelvara::LoadStatus::kLoaded) return;
  kelvara::order_x_index(store);
  check_invariants(store, outcome);
  const std::vector<std::int32_t> loaded = store.pt_state;
  // Every other parcel selected; the extraction range and the order setting from the first
  // byte, as the window's controls would hold them.
  auto list = kelvara::ListSelection::for_rows(static_cast<std::int32_t>(outcome.rows.size()));
  for (std::size_t r = 0; r < list.selected.size(); r += 2) list.selected[r] = true;
  static const char* const kRanges[] = {"50", "0", "5", "-3", "abc", "1e3", "", "0.001"};
  kelvara::MainSettings settings;
  settings.name_order = name_order;
  settings.range_text = kRanges[(config >> 1) & 7];
  settings.exclude_parcel_points = (config & 16) == 0;
  settings.title_text = "title";

  kelvara::RecordingPrinter printer;
  kelvara::print_area_sheet(store, list, printer);
  kelvara::print_range_coordinates(store, list, settings, printer, messages);
  kelvara::print_area_list(store, settings, printer);
  kelvara::print_precision_table(store, kelvara::PrecisionSettings{}, printer);
  const kelvara::SimaExportOptions numbering{
      .renumber = (config & 32) != 0, .point_start = 1, .parcel_start = 1};
  // Each policy of the range search finds exactly the points of the reference it stands for.
  const kelvara::PointMarks marked(store, list);
  const double range = kelvara::leading_number(settings.range_text);
  for (const auto policy :
       {kelvara::RangePolicy::kIndexWalk, kelvara::RangePolicy::kEveryNearPoint}) {
    kelvara::PointMarks reference = marked;
    if (policy == kelvara::RangePolicy::kIndexWalk) {
      kelvara::find_points_in_range_by_walk(store, reference, range,
                                            settings.exclude_parcel_points);
    } else {
      kelvara::find_points_in_range_by_pairs(store, reference, range,
                                             settings.exclude_parcel_points);
    }
    kelvara::PointMarks searched = marked;
    kelvara::find_points_in_range(store, searched, policy, range, settings.exclude_parcel_points);
    require(searched.states() == reference.states());
  }
  // The outputs only read the survey.
  require(!kelvara::sima_file_text(store, list, settings, numbering).text.empty());
  require(!kelvara::plot_text(store, list, settings).empty());
  require(store.pt_state == loaded);
  // The drawing for CAD (the GIS files differ from it only in GDAL's writers).
  kelvara::WriteNotes notes;
  kelvara::ExportLayers layers = kelvara::export_layers(store, list, settings);
  require(!kelvara::dxf_text(store, layers, notes).empty());
  kelvara::clean_texts(store, true, layers, notes);
  require(!kelvara::dxf_text(store, layers, notes).empty());
  kelvara::tally_categories(store, kelvara::TallyVariant::kTable, true, true);
  kelvara::area_list_file_text(store, name_order);
  kelvara::clipboard_text(store, list, name_order);
  kelvara::precision_text(store, "123.5");

  // The geometry checks, of every parcel and of the selected ones: each finding names parcels
  // of the file and, when it has a place, a finite one.
  kelvara::checks::CheckOptions selected;
  selected.parcels = std::vector<std::int32_t>{};
  for (const std::int32_t r : list.selected_parcel_rows()) {
    selected.parcels->push_back(kelvara::parcel_of_row(store, r));
  }
  for (const auto& options : {kelvara::checks::CheckOptions{}, selected}) {
    const auto report = kelvara::checks::check_parcels(store, options);
    require(report.orientation.size() == kelvara::SurveyStore::idx(store.parcel_count) + 1);
    for (const auto& f : report.findings) {
      require(!f.text.empty());
      for (const std::int32_t k : f.parcels) require(k >= 1 && k <= store.parcel_count);
      require(!f.has_location || (std::isfinite(f.x) && std::isfinite(f.y)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto store = std::make_unique<kelvara::SurveyStore>();
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view argument_lines;
  if (const auto at = bytes.find(kCliMarker); at != std::string_view::npos) {
    argument_lines = bytes.substr(at + kCliMarker.size());
    bytes = bytes.substr(0, at);
  }
  run_outputs(*store, bytes, data[0]);
  if (!argument_lines.empty()) run_cli(*store, bytes, argument_lines, data[0]);
  return 0;
}
