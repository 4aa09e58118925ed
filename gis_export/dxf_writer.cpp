#include "gis_export/dxf_writer.h"

#include <cstdio>
#include <utility>

#include "core/parcel_list.h"
#include "geometry/label_point.h"
#include "platform/cp932.h"

namespace kelvara {
namespace {

// Text heights in metres: at 1:500, the scale of a survey map, 1.5 m is 3 mm on paper.
constexpr double kLabelHeight = 1.5;
constexpr double kNameHeight = 0.75;
// A point name starts this far right of and above its point.
constexpr double kNameOffset = 0.3;

struct Layer {
  const char* name;
  int colour;  // AutoCAD colour index
};
constexpr Layer kLayers[] = {
    {kDxfParcelLayer, 7}, {kDxfLabelLayer, 1}, {kDxfPointLayer, 3}, {kDxfNameLayer, 3}};

class DxfBuilder {
 public:
  void pair(int code, std::string_view value) {
    char group[8];
    std::snprintf(group, sizeof group, "%3d", code);
    text_ += group;
    text_ += "\r\n";
    text_ += value;
    text_ += "\r\n";
  }
  void pair(int code, int value) { pair(code, std::string_view(std::to_string(value))); }
  void number(int code, double value) {
    char digits[64];
    // Survey coordinates are held to the millimetre; six decimals keep every text position.
    std::snprintf(digits, sizeof digits, "%.6f", value);
    pair(code, std::string_view(digits));
  }
  void position(PlanePoint at, int code = 10) {
    number(code, at.x);
    number(code + 10, at.y);
    number(code + 20, 0);
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// A value as a drawing holds it: "%%" starts a control code in a text (%%d is the degree
// sign), so a text that has one gets every per cent sign written as %%%, the code of a per cent
// sign; and a value longer than a release 12 drawing takes is cut at a whole character.
std::string dxf_value(std::string_view text, WriteNotes& notes) {
  std::string value;
  if (text.find("%%") == std::string_view::npos) {
    value = text;
  } else {
    for (const char c : text) value += c == '%' ? std::string("%%%") : std::string(1, c);
  }
  if (cp932_length(value) > kDxfTextBytes) {
    ++notes.texts_cut;
    value = std::string(take_cp932(value, kDxfTextBytes));
  }
  return value;
}

void write_header(DxfBuilder& dxf, PlanePoint low, PlanePoint high) {
  dxf.pair(0, "SECTION");
  dxf.pair(2, "HEADER");
  dxf.pair(9, "$ACADVER");
  dxf.pair(1, "AC1009");
  dxf.pair(9, "$DWGCODEPAGE");
  dxf.pair(3, "ANSI_932");
  dxf.pair(9, "$INSBASE");
  dxf.position(PlanePoint{});
  dxf.pair(9, "$EXTMIN");
  dxf.position(low);
  dxf.pair(9, "$EXTMAX");
  dxf.position(high);
  dxf.pair(0, "ENDSEC");
}

// The head of a table of `entries` entries, and the head of one entry.
void begin_table(DxfBuilder& dxf, const char* type, int entries) {
  dxf.pair(0, "TABLE");
  dxf.pair(2, type);
  dxf.pair(70, entries);
}
void begin_entry(DxfBuilder& dxf, const char* type, const char* name) {
  dxf.pair(0, type);
  dxf.pair(2, name);
  dxf.pair(70, 0);
}

void write_tables(DxfBuilder& dxf) {
  dxf.pair(0, "SECTION");
  dxf.pair(2, "TABLES");

  begin_table(dxf, "LTYPE", 1);
  begin_entry(dxf, "LTYPE", "CONTINUOUS");
  dxf.pair(3, "Solid line");
  dxf.pair(72, 65);
  dxf.pair(73, 0);
  dxf.number(40, 0);
  dxf.pair(0, "ENDTAB");

  begin_table(dxf, "LAYER", static_cast<int>(std::size(kLayers)));
  for (const Layer& layer : kLayers) {
    begin_entry(dxf, "LAYER", layer.name);
    dxf.pair(62, layer.colour);
    dxf.pair(6, "CONTINUOUS");
  }
  dxf.pair(0, "ENDTAB");

  // Japanese CAD shows Japanese text through a big font beside the text font.
  begin_table(dxf, "STYLE", 1);
  begin_entry(dxf, "STYLE", "STANDARD");
  dxf.number(40, 0);
  dxf.number(41, 1);
  dxf.number(50, 0);
  dxf.pair(71, 0);
  dxf.number(42, kLabelHeight);
  dxf.pair(3, "txt");
  dxf.pair(4, "extfont2.shx");
  dxf.pair(0, "ENDTAB");

  dxf.pair(0, "ENDSEC");
}

void write_text(DxfBuilder& dxf, const char* layer, PlanePoint at, double height,
                const std::string& value, bool centred) {
  dxf.pair(0, "TEXT");
  dxf.pair(8, layer);
  dxf.position(at);
  dxf.number(40, height);
  dxf.pair(1, value);
  if (centred) {
    // Middle centre: the alignment point is the second position.
    dxf.pair(72, 1);
    dxf.pair(73, 2);
    dxf.position(at, 11);
  }
}

}  // namespace

std::string dxf_text(const SurveyStore& store, const ExportLayers& layers, WriteNotes& notes) {
  std::vector<geometry::Ring> rings(layers.parcels.size());
  geometry::Box extent;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    rings[i] = parcel_ring(store, layers.parcels[i].parcel);
    if (!has_shape(rings[i])) continue;
    for (const geometry::Point& p : rings[i].points) extent.add(p);
  }
  for (const std::int32_t p : layers.points) extent.add(survey_point(store, p));
  PlanePoint low;
  PlanePoint high;
  if (!extent.empty()) {
    low = geometry::file_xy(geometry::Point{extent.min_north, extent.min_east});
    high = geometry::file_xy(geometry::Point{extent.max_north, extent.max_east});
  }

  DxfBuilder dxf;
  write_header(dxf, low, high);
  write_tables(dxf);
  dxf.pair(0, "SECTION");
  dxf.pair(2, "BLOCKS");
  dxf.pair(0, "ENDSEC");
  dxf.pair(0, "SECTION");
  dxf.pair(2, "ENTITIES");
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const geometry::Ring& ring = rings[i];
    if (!has_shape(ring)) {
      ++notes.parcels_without_shape;
      continue;
    }
    dxf.pair(0, "POLYLINE");
    dxf.pair(8, kDxfParcelLayer);
    dxf.pair(66, 1);
    dxf.position(PlanePoint{});
    dxf.pair(70, 1);  // closed: the last vertex joins the first
    for (const geometry::Point& p : ring.points) {
      dxf.pair(0, "VERTEX");
      dxf.pair(8, kDxfParcelLayer);
      dxf.position(geometry::file_xy(p));
    }
    dxf.pair(0, "SEQEND");
    dxf.pair(8, kDxfParcelLayer);
    if (layers.parcels[i].label.empty()) continue;
    // The point of the lot farthest from its boundary, as the plot viewer puts the label: also
    // inside an L- or U-shaped lot.
    write_text(dxf, kDxfLabelLayer, geometry::file_xy(geometry::label_point(ring.points)),
               kLabelHeight, dxf_value(layers.parcels[i].label, notes), true);
  }
  for (std::size_t i = 0; i < layers.points.size(); ++i) {
    const PlanePoint at = plane_point(store, layers.points[i]);
    dxf.pair(0, "POINT");
    dxf.pair(8, kDxfPointLayer);
    dxf.position(at);
    const std::string& name = layers.point_names[i];
    if (name.empty()) continue;
    write_text(dxf, kDxfNameLayer, PlanePoint{at.x + kNameOffset, at.y + kNameOffset}, kNameHeight,
               dxf_value(name, notes), false);
  }
  dxf.pair(0, "ENDSEC");
  dxf.pair(0, "EOF");
  return dxf.take();
}

}  // namespace kelvara
