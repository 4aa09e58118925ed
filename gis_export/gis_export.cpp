/*
 * Carries out the GIS and CAD export: it checks the request, gathers the selection's layers,
 * cleans their texts, writes the chosen format and composes the Japanese result message. The
 * checks run in a fixed order (request, selection gate, empty selection, unstorable coordinates,
 * cancel), and each failure returns an outcome with written false and only a message. A DXF
 * drawing is built as text and written in one call; the other formats come back from write_ogr as
 * memory files that a StagingFolder writes and commits. The stop flag is looked at again after the
 * slow writing step.
 */
#include "gis_export/gis_export.h"

#include <array>
#include <cmath>

#include "core/coordinate_policy.h"
#include "core/gates.h"
#include "core/messages.h"
#include "gis_export/dxf_writer.h"
#include "gis_export/gis_layers.h"
#include "gis_export/ogr_writer.h"
#include "platform/staging_folder.h"
#include "platform/text_file.h"

namespace kelvara {
namespace {

std::string datum_name(Datum datum) { return datum == Datum::kJgd2000 ? "JGD2000" : "JGD2011"; }

// For zone 9 and JGD2011: "JGD2011 平面直角座標系 第IX系（EPSG:6677）", since 6668 + 9 = 6677.
std::string system_caption(int zone, Datum datum) {
  return datum_name(datum) + " 平面直角座標系 第" + zone_numeral(zone) +
         "系（EPSG:" + std::to_string(plane_epsg(zone, datum)) + "）";
}

std::string what_was_written(const GisRequest& request, const ExportLayers& layers) {
  const std::string counts = "画地 " + std::to_string(layers.parcels.size()) + " 件と座標 " +
                             std::to_string(layers.points.size()) + " 点を書き出しました。";
  switch (request.format) {
    case GisFormat::kGeoPackage:
      return "GeoPackage「" + request.path + "」に" + counts;
    case GisFormat::kShapefile:
      return "フォルダー「" + request.path + "」のシェープファイル（" + kParcelLayer + ".shp、" +
             kPointLayer + ".shp、属性の文字コード CP932）に" + counts;
    case GisFormat::kGeoJson:
      return "GeoJSON「" + request.path + "」に" + counts;
    case GisFormat::kDxf:
      return "DXF「" + request.path + "」（文字コード Shift_JIS）に" + counts;
  }
  // Reached only for a format value outside the four enumerators.
  return counts;
}

// The GeoJSON branch reads *request.zone without a check: export_gis calls this only after
// gis_request_problem has turned away GeoJSON without a zone.
std::string about_the_system(const GisRequest& request) {
  if (request.format == GisFormat::kGeoJson) {
    return system_caption(*request.zone, request.datum) + "から WGS84 の経緯度に変換しました。";
  }
  if (request.format == GisFormat::kDxf) {
    return request.zone ? "DXF には座標系を記録できないため、" +
                              system_caption(*request.zone, request.datum) +
                              "の座標（メートル）のまま書き出しています。"
                        : "座標系は付いていません（平面直角座標、メートル）。";
  }
  return request.zone ? "座標系：" + system_caption(*request.zone, request.datum) + "。"
                      : "系の指定がないため、座標系は付けていません。";
}

std::string about_the_notes(const GisRequest& request, const WriteNotes& notes) {
  std::string text;
  if (notes.parcels_without_shape > 0) {
    // A drawing leaves such a parcel out altogether, while the GIS formats write its attributes
    // without a shape, so the wording follows the format.
    text += "境界点が 3 点に満たない画地 " + std::to_string(notes.parcels_without_shape) +
            (request.format == GisFormat::kDxf ? " 件は図形を描いていません。"
                                               : " 件は図形なしで書き出しました。");
  }
  if (notes.texts_cut > 0) {
    // The limit named is the one the format applies: kDxfTextBytes (255) for a drawing,
    // kDbfTextBytes for the other tables.
    const std::size_t limit = request.format == GisFormat::kDxf ? kDxfTextBytes : kDbfTextBytes;
    text += "形式の上限（" + std::to_string(limit) + " バイト）を超える文字列 " +
            std::to_string(notes.texts_cut) + " 件は、上限で切って書き出しました。";
  }
  return text + text_notes_message(notes);
}

}  // namespace

// Zone 1 gives 6669 for JGD2011 and 2443 for JGD2000; there is no range check here.
int plane_epsg(int zone, Datum datum) { return (datum == Datum::kJgd2000 ? 2442 : 6668) + zone; }

namespace {

bool stopped(const GisRequest& request) {
  // Only the flag's value is used, so a relaxed load is enough.
  return request.stop != nullptr && request.stop->load(std::memory_order_relaxed);
}

std::string stopped_message(const GisRequest& request) {
  return "エクスポートを取り消しました。「" + request.path + "」には何も書いていません。";
}

}  // namespace

GisOutcome export_gis(const SurveyStore& store, const ListSelection& list,
                      const MainSettings& settings, const GisRequest& request) {
  GisOutcome outcome;
  if (auto problem = gis_request_problem(request)) {
    outcome.message = std::move(*problem);
    return outcome;
  }
  if (auto refusal = check_gate(Gate::kSimaSelected, list, settings.name_order)) {
    outcome.message = std::move(*refusal);
    return outcome;
  }
  ExportLayers layers = export_layers(store, list, settings);
  // The points are replaced but point_names are left as export_layers made them; clean_texts below
  // fills the names afresh from the points, which puts them back in step.
  if (request.every_point) {
    layers.points.clear();
    for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
      if (store.pt_state[SurveyStore::idx(p)] != kNoCoordinate) layers.points.push_back(p);
    }
  }
  // Checked after the points are settled, so an export of every point still needs at least one
  // selected parcel.
  if (layers.parcels.empty()) {
    outcome.message = msg::kSelectParcel;
    return outcome;
  }
  // A coordinate too large for a number (1e400 in the file) has no place in a drawing or a map;
  // every boundary point of the selection is among the points.
  if (auto refusal = refuse_unstorable(store, layers.points)) {
    outcome.message = std::move(*refusal);
    return outcome;
  }

  if (stopped(request)) {
    outcome.message = stopped_message(request);
    return outcome;
  }

  WriteNotes notes;
  // Shapefile tables and drawings are written in code page 932, so only these two formats get
  // characters outside it turned into '?'.
  clean_texts(store, request.format == GisFormat::kShapefile || request.format == GisFormat::kDxf,
              layers, notes);
  std::optional<std::string> error;
  std::optional<std::string> notice;
  if (request.format == GisFormat::kDxf) {
    const std::string text = dxf_text(store, layers, notes);
    // A stop seen while the drawing was built writes nothing.
    error = stopped(request) ? stopped_message(request) : write_text_file(request.path, text);
  } else {
    // The target is checked first; the files are written out only when GDAL made them all.
    const bool folder = request.format == GisFormat::kShapefile;
    StagingFolder staging = folder ? StagingFolder::for_folder(request.path, shapefile_names())
                                   : StagingFolder::for_file(request.path);
    error = staging.error();
    OgrFiles written;
    // written stays empty when the staging target already failed.
    if (!error) written = write_ogr(store, layers, request, notes);
    if (!error && stopped(request)) error = stopped_message(request);
    if (!error && written.error) error = write_failure_message(request.path, *written.error);
    // Needed as well because a single-file commit names written.files.front().
    if (!error && written.files.empty()) {
      error = write_failure_message(request.path, "GDAL がファイルを作りませんでした");
    }
    for (const MemoryFile& file : written.files) {
      if (!error) error = staging.write(file.name, file.bytes());
    }
    // A folder commits all its files; a single file commits under the name of the first memory
    // file.
    if (!error) error = staging.commit(folder ? std::string() : written.files.front().name);
    // The notice is read whether or not the commit went through, but it only reaches the message
    // of a successful export.
    notice = staging.notice();
  }
  if (error) {
    outcome.message = std::move(*error);
    return outcome;
  }
  outcome.written = true;
  outcome.parcels = static_cast<std::int32_t>(layers.parcels.size());
  outcome.points = static_cast<std::int32_t>(layers.points.size());
  outcome.not_in_cp932 = notes.not_in_cp932;
  outcome.message = what_was_written(request, layers) + about_the_system(request) +
                    about_the_notes(request, notes) + notice.value_or("");
  return outcome;
}

}  // namespace kelvara
