// drawing: the drawing of lots for the registry (地積測量図) as PDF and TIFF.
#include <charconv>
#include <span>

#include "app/cli/cli_commands.h"
#include "core/calendar.h"
#include "core/parcel_list.h"
#include "drawing/info.h"
#include "drawing/layout.h"
#include "drawing/writers.h"
#include "platform/fonts.h"
#ifdef KELVARA_REGISTRY_MAP
#include "registry_map/registry_map.h"
#endif

namespace kelvara::cli {
namespace {

namespace dw = drawing;

// The registry map's parcels as neighbours; false after saying why the map cannot be used.
bool add_map_parcels(Context& ctx, dw::DrawingInput& input) {
  if (ctx.options.map_file.empty()) return true;
#ifdef KELVARA_REGISTRY_MAP
  file_io::protect_another_input(ctx.options.map_file, "地図ファイル");
  registry_map::MapSet maps = registry_map::read_registry_maps(ctx.options.map_file);
  for (const std::string& warning : maps.warnings) ctx.message(warning);
  if (maps.error) {
    ctx.message(*maps.error);
    return false;
  }
  for (const registry_map::RegistryMap& map : maps.maps) {
    for (const registry_map::Parcel& parcel : map.parcels) {
      if (parcel.pseudo || parcel.exterior.size() < 3) continue;
      dw::Neighbour n{parcel.lot, {}};
      for (const std::int32_t p : parcel.exterior) {
        if (p >= 0 && static_cast<std::size_t>(p) < map.points.size()) {
          n.ring.push_back(map.points[static_cast<std::size_t>(p)].at);
        }
      }
      input.map.push_back(std::move(n));
    }
  }
  return true;
#else
  static_cast<void>(input);
  ctx.message(
      "この kelvara-cli は登記所備付地図の読み込みなしで作られているため、--map は使えません");
  return false;
#endif
}

}  // namespace

int cmd_drawing(Context& ctx) {
  const Options& o = ctx.options;
  dw::SurveyLots lots = dw::survey_input(ctx.store, o.lots);
  if (!lots_known(ctx, lots.unknown)) return kFailed;
  // Every lot's corners are drawn or placed against: each must be a place.
  std::vector<std::int32_t> corners;
  for (std::int32_t k = 1; k <= ctx.store.parcel_count; ++k) {
    const auto boundary = ctx.store.boundary(k);
    corners.insert(corners.end(), boundary.begin(), boundary.end());
  }
  if (!coordinates_are_numbers(ctx, ctx.store, ctx.without_number, corners, o.file)) {
    return kFailed;
  }

  // The information: the file named, or NAME.drawing.toml beside the survey when there is one.
  dw::DrawingInfo info;
  const std::string info_path = o.info.value_or(dw::default_info_path(o.file));
  if (o.info || file_io::exists(info_path)) {
    dw::InfoRead read = dw::read_info(info_path);
    if (!read.info) {
      ctx.message(read.error);
      return kFailed;
    }
    info = std::move(*read.info);
    // An input as the survey is: no output of the drawing replaces it.
    file_io::protect_another_input(info_path, "図面の情報ファイル");
  } else {
    ctx.message("図面の情報ファイル " + info_path +
                " がありません（kelvara-cli drawing-info で雛形を作れます）");
  }
  if (!add_map_parcels(ctx, lots.input)) return kFailed;

  // What is missing or wrong is refused before anything is laid out, and again after the
  // layout, which adds a scale at which the figure does not fit.
  const auto refused = [&](const std::vector<std::string>& missing) {
    if (missing.empty() || o.draft) return false;
    ctx.message(
        "地積測量図に必要な次の項目がないか正しくないため、何も書き出しませんでした（--draft "
        "で下書きを作れます）:");
    for (const std::string& item : missing) ctx.message("  " + item);
    return true;
  };
  dw::LayoutOptions options;
  options.today = local_today();
  if (refused(dw::missing_items(lots.input, info, options.today))) return kFailed;
  if (!free_to_write(ctx, o.drawing_pdf) || !free_to_write(ctx, o.drawing_tiff)) return kFailed;

  if (o.scale) std::from_chars(o.scale->data(), o.scale->data() + o.scale->size(), options.scale);
  options.portrait = o.portrait;
  options.draft = o.draft;
  const dw::Layout layout = dw::lay_out(lots.input, info, options);
  if (refused(layout.missing)) return kFailed;
  if (!layout.missing.empty()) {
    ctx.message("下書きとして書き出します。次の項目がないか正しくありません:");
    for (const std::string& item : layout.missing) ctx.message("  " + item);
  }
  for (const std::string& note : layout.notes) ctx.message(note);

  // The PDF and the TIFF are one drawing: both targets are checked before either is written,
  // and both are placed or neither.
  const auto existing = o.force ? file_io::Existing::kReplace : file_io::Existing::kKeep;
  const std::unique_ptr<FontFinder> fonts = system_font_finder();
  std::vector<OutputPart> parts;
  if (o.drawing_pdf) {
    parts.push_back({*o.drawing_pdf, existing, [&](file_io::OutputFile& file) {
                       return dw::write_pdf_into(layout.sheets, file, *o.drawing_pdf, *fonts);
                     }});
  }
  if (o.drawing_tiff) {
    parts.push_back({*o.drawing_tiff, existing, [&](file_io::OutputFile& file) {
                       return dw::write_tiff_into(layout.sheets, file, *o.drawing_tiff, *fonts);
                     }});
  }
  if (const int status = write_together(ctx, parts); status != kDone) return status;
  ctx.out << "縮尺 1/" << layout.scale << "\n"
          << "枚数 " << layout.sheets.size() << "\n";
  return kDone;
}

}  // namespace kelvara::cli
