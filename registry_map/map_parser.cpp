// The map XML through libxml2's SAX2 push parser: the fastest of the streaming readers on these
// files (README), and it never holds the document. Elements are told apart by their local
// names; the geometry is gathered into slot tables keyed by id, since a record may name an id
// before or after the element that defines it, and resolved once the text has ended.
#include "registry_map/map_parser.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/numeric.h"
#include "platform/clean_text.h"
#include "platform/utf8.h"
#include "registry_map/rings.h"

namespace kelvara::registry_map {
namespace {

constexpr std::string_view kMapNamespace = "http://www.moj.go.jp/MINJI/tizuxml";

// The elements the reader acts on; every other element only carries text to its parent.
enum class Tag : std::uint8_t {
  kOther,
  kMap,
  kSpatial,
  kThematic,
  kPoint,
  kDirectPosition,
  kX,
  kY,
  kCurve,
  kOrientation,
  kDirect,
  kPointRef,
  kSurface,
  kExterior,
  kInterior,
  kGenerator,
  kParcel,
  kShape,
  kBoundaryPoint,
  kBoundaryLine,
  kControlPoint,
  kSheet,
  kCorner,
  kDate,
  kParcelRef,
  kUndetermined,
};

Tag tag_of(std::string_view name) {
  static const std::unordered_map<std::string_view, Tag> tags = {
      {"地図", Tag::kMap},
      {"空間属性", Tag::kSpatial},
      {"主題属性", Tag::kThematic},
      {"GM_Point", Tag::kPoint},
      {"DirectPosition", Tag::kDirectPosition},
      {"X", Tag::kX},
      {"Y", Tag::kY},
      {"GM_Curve", Tag::kCurve},
      {"GM_OrientablePrimitive.orientation", Tag::kOrientation},
      {"GM_Position.direct", Tag::kDirect},
      {"GM_PointRef.point", Tag::kPointRef},
      {"GM_Surface", Tag::kSurface},
      {"GM_SurfaceBoundary.exterior", Tag::kExterior},
      {"GM_SurfaceBoundary.interior", Tag::kInterior},
      {"GM_CompositeCurve.generator", Tag::kGenerator},
      {"筆", Tag::kParcel},
      {"形状", Tag::kShape},
      {"筆界点", Tag::kBoundaryPoint},
      {"筆界線", Tag::kBoundaryLine},
      {"基準点", Tag::kControlPoint},
      {"図郭", Tag::kSheet},
      {"左下座標", Tag::kCorner},
      {"左上座標", Tag::kCorner},
      {"右下座標", Tag::kCorner},
      {"右上座標", Tag::kCorner},
      {"地図作成年月日", Tag::kDate},
      {"備付地図年月日", Tag::kDate},
      {"筆参照", Tag::kParcelRef},
      {"筆界未定構成筆", Tag::kUndetermined},
  };
  const auto it = tags.find(name);
  return it == tags.end() ? Tag::kOther : it->second;
}

// Ids of one kind (points, curves, surfaces, parcels) and the slots they stand for: a slot is
// made at the first mention, defined or referred to, and remembers whether it was defined.
// The registry numbers its ids (P000000001, C000000001, ...): such an id is found by its
// number in a table, which is many times faster than hashing the text on maps of a hundred
// thousand curves; any other id, and a number far beyond those seen, goes through a hash map.
struct Slots {
  std::unordered_map<std::string, std::int32_t> by_id;
  std::vector<std::int32_t> by_number;  // slot by the id's number, -1 for none
  char letter = 0;                      // the letter of this kind's numbered ids
  std::size_t width = 0;                // and their length: P01 and P001 are two ids
  std::vector<std::string> ids;
  std::vector<bool> defined;

  // The id's number when it is this kind's letter and up to nine digits, and near enough to
  // the numbers seen that the table stays small.
  std::optional<std::size_t> number_of(std::string_view id) {
    if (id.size() < 2 || id.size() > 10 || id[0] < 'A' || id[0] > 'Z') return std::nullopt;
    if (letter != 0 && (id[0] != letter || id.size() != width)) return std::nullopt;
    std::size_t n = 0;
    for (const char c : id.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n > 2 * ids.size() + 65536) return std::nullopt;
    if (letter == 0) {
      letter = id[0];
      width = id.size();
    }
    return n;
  }

  std::optional<std::int32_t> find(std::string_view id) {
    if (const auto n = number_of(id); n && *n < by_number.size() && by_number[*n] >= 0) {
      return by_number[*n];
    }
    const auto it = by_id.find(std::string(id));
    if (it == by_id.end()) return std::nullopt;
    return it->second;
  }

  std::int32_t slot(std::string_view id) {
    if (const auto found = find(id)) return *found;
    const auto s = static_cast<std::int32_t>(ids.size());
    if (const auto n = number_of(id)) {
      if (*n >= by_number.size()) by_number.resize(std::max(*n + 1, 2 * by_number.size()), -1);
      by_number[*n] = s;
    } else {
      by_id.emplace(std::string(id), s);
    }
    ids.emplace_back(id);
    defined.push_back(false);
    return s;
  }
};

struct RawCurve {
  std::vector<std::int32_t> points;  // point slots
  bool reversed = false;             // orientation "-"
  int line = 0;
};

struct RawSurface {
  std::vector<std::vector<std::int32_t>> rings;  // curve slots; the first is the exterior
  int line = 0;
};

struct RawParcel {
  Parcel parcel;
  std::int32_t surface = -1;
  int line = 0;
};

struct RawSheet {
  Sheet sheet;
  std::vector<std::int32_t> parcel_slots;
};

// What the record being read refers to by id (形状 of a 筆界点, 筆界線 or 基準点).
struct PendingShape {
  std::string id;
  int line = 0;
};

std::string attribute(const xmlChar** attributes, int count, const char* name) {
  // SAX2 gives five pointers per attribute: local name, prefix, URI, value start, value end.
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attributes + 5 * i;
    if (std::strcmp(reinterpret_cast<const char*>(a[0]), name) == 0) {
      return std::string(reinterpret_cast<const char*>(a[3]),
                         static_cast<std::size_t>(a[4] - a[3]));
    }
  }
  return {};
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// 公共座標N系 (N 1 to 19, in either width) or 任意座標系; nothing for anything else.
std::optional<int> zone_of_system(std::string_view text) {
  const std::string narrow = to_narrow(trimmed(text));
  if (narrow == "任意座標系") return 0;
  constexpr std::string_view head = "公共座標";
  constexpr std::string_view tail = "系";
  std::string_view rest = narrow;
  if (!rest.starts_with(head) || !rest.ends_with(tail)) return std::nullopt;
  rest = rest.substr(head.size(), rest.size() - head.size() - tail.size());
  int zone = 0;
  const auto res = std::from_chars(rest.data(), rest.data() + rest.size(), zone);
  if (res.ec != std::errc{} || res.ptr != rest.data() + rest.size() || zone < 1 || zone > 19) {
    return std::nullopt;
  }
  return zone;
}

// A message as one line: it quotes the map's texts, whose line ends and control characters
// would otherwise start a line of their own on a terminal or in a log.
std::string one_line(std::string_view text) {
  TextNotes ignored;
  return clean_text(utf8::single_line(text), false, ignored);
}

// Japan's plane rectangular zones reach no farther than about 700 km north or south of their
// origins (the southern islands of zone I) and a few hundred kilometres east or west: a map
// whose middle lies beyond these is in another system than its header says.
constexpr double kZoneReachNorth = 1'000'000.0;
constexpr double kZoneReachEast = 500'000.0;

// The longest text of an element that the reader takes: the longest fields (names, 地番 with
// their 大字) are a few dozen characters.
constexpr std::size_t kMaxText = 4096;

}  // namespace

struct MapParser::State {
  std::string source;
  std::vector<std::string>& warnings;
  xmlParserCtxtPtr ctxt = nullptr;
  std::string error;
  bool started = false;  // the root element was the map's
  std::size_t fed = 0;   // bytes of text given

  // The open elements.
  std::vector<Tag> tags;
  // Local names, for the records' plain fields: the parser keeps one copy of each name for the
  // whole text, so views of them stay valid.
  std::vector<std::string_view> names;
  std::unordered_map<const void*, Tag> tag_cache;  // by the parser's copy of the name
  std::string text;                                // character data since the last start tag
  bool text_too_long = false;                      // more than kMaxText bytes came

  RegistryMap map;
  Slots point_slots, curve_slots, surface_slots, parcel_slots;
  std::vector<MapPoint> points;  // by point slot
  std::vector<int> point_lines;
  std::vector<RawCurve> curves;  // by curve slot
  std::vector<RawSurface> surfaces;
  std::vector<RawParcel> parcels;  // in file order
  std::vector<std::int32_t> parcel_of_slot;
  std::unordered_map<std::string, std::int32_t> direct_points;  // inline positions by "X Y"

  // The record being read.
  Tag record = Tag::kOther;
  std::size_t record_depth = 0;
  std::string record_id;       // its id, for the message when it is left out
  std::string record_problem;  // why it cannot be read: it is then left out with a warning
  std::int32_t current = -1;   // slot of the point, curve or surface being read
  std::optional<double> x, y;
  std::string x_text, y_text;
  RawParcel parcel;
  BoundaryLine line_record;
  ControlPoint control;
  std::string point_name;
  PendingShape shape;
  RawSheet sheet;
  std::string date_year, date_month, date_day;
  std::vector<std::pair<PendingShape, std::string>> named_points;  // 筆界点: shape, 点番名
  std::vector<std::pair<PendingShape, BoundaryLine>> pending_lines;
  std::vector<std::pair<PendingShape, ControlPoint>> pending_controls;
  std::vector<RawSheet> raw_sheets;

  State(std::string s, std::vector<std::string>& w) : source(std::move(s)), warnings(w) {}

  int line() const { return ctxt != nullptr ? xmlSAX2GetLineNumber(ctxt) : 0; }

  void fail(const std::string& reason) {
    if (error.empty()) error = one_line(source + ": " + reason);
    xmlStopParser(ctxt);
  }
  void fail_at(const std::string& element, const std::string& reason) {
    fail(std::to_string(line()) + " 行目の " + element + ": " + reason);
  }
  void warn(const std::string& message) { warnings.push_back(one_line(source + ": " + message)); }

  // A fault of the record being read leaves that record out (with a warning once it ends);
  // outside a record (the header) it refuses the text.
  void bad(const std::string& element, const std::string& reason) {
    if (record == Tag::kOther) {
      fail_at(element, reason);
    } else if (record_problem.empty()) {
      record_problem = std::to_string(line()) + " 行目の " + element + ": " + reason;
    }
  }

  Tag parent(std::size_t up = 1) const {
    return tags.size() > up ? tags[tags.size() - 1 - up] : Tag::kOther;
  }

  std::optional<double> number(const std::string& element) {
    const std::string_view t = trimmed(text);
    double value = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || res.ec != std::errc{} || res.ptr != t.data() + t.size() || std::isnan(value)) {
      bad(element, "座標が数ではありません（「" + std::string(t) + "」）");
      return std::nullopt;
    }
    if (!geometry::usable_coordinate(value)) {
      bad(element, "座標 " + std::string(t) + " m は使えない大きさです");
      return std::nullopt;
    }
    return value;
  }

  std::int32_t point_slot(std::string_view id) {
    const std::int32_t s = point_slots.slot(id);
    if (static_cast<std::size_t>(s) >= points.size()) {
      points.emplace_back();
      points.back().id = std::string(id);
      point_lines.push_back(0);
    }
    return s;
  }

  std::int32_t direct_point(double north, double east) {
    const std::string key = fmt_fixed(north, 0, 4) + ' ' + fmt_fixed(east, 0, 4);
    const auto [it, added] =
        direct_points.try_emplace(key, static_cast<std::int32_t>(point_slots.ids.size()));
    if (added) {
      point_slots.ids.emplace_back();
      point_slots.defined.push_back(true);
      MapPoint p;
      p.at = Position{north, east};
      points.push_back(std::move(p));
      point_lines.push_back(line());
    }
    return it->second;
  }

  void start(const xmlChar* localname, std::string_view uri, const xmlChar** attributes,
             int attribute_count) {
    const std::string_view name(reinterpret_cast<const char*>(localname));
    auto cached = tag_cache.find(localname);
    if (cached == tag_cache.end()) cached = tag_cache.emplace(localname, tag_of(name)).first;
    const Tag tag = cached->second;
    if (!started) {
      if (tag != Tag::kMap || uri != kMapNamespace) {
        fail("地図XML ではありません（最初の要素が「" + std::string(name) + "」です）");
        return;
      }
      started = true;
    }
    // A coordinate is one number: an element within it, or text beside an element, would have
    // a part of it read as the whole.
    if (!tags.empty() && (tags.back() == Tag::kX || tags.back() == Tag::kY)) {
      bad("zmn:" + std::string(names.back()), "中に要素「" + std::string(name) + "」があります");
    } else if (!tags.empty() && !trimmed(text).empty()) {
      bad(std::string(names.back()), "文字と要素「" + std::string(name) + "」が混ざっています");
    }
    // Outside a record that refuses the text, and a stopped parser has let go of the attributes.
    if (!error.empty()) return;
    text.clear();
    text_too_long = false;
    const Tag up = tags.empty() ? Tag::kOther : tags.back();
    tags.push_back(tag);
    names.push_back(name);
    const std::size_t depth = tags.size();
    const auto id = [&] { return attribute(attributes, attribute_count, "id"); };
    const auto idref = [&] { return attribute(attributes, attribute_count, "idref"); };

    // Records: the geometry under 空間属性, the meanings under 主題属性, sheets under the root;
    // never one within another.
    const bool record_start =
        record == Tag::kOther &&
        (((tag == Tag::kPoint || tag == Tag::kCurve || tag == Tag::kSurface) &&
          up == Tag::kSpatial) ||
         ((tag == Tag::kParcel || tag == Tag::kBoundaryPoint || tag == Tag::kBoundaryLine ||
           tag == Tag::kControlPoint) &&
          up == Tag::kThematic) ||
         (tag == Tag::kSheet && depth == 2));
    if (record_start) {
      record = tag;
      record_depth = depth;
      record_id = id();
      record_problem.clear();
      shape = PendingShape{};
      point_name.clear();
      line_record = BoundaryLine{};
      control = ControlPoint{};
      if (tag == Tag::kSheet) sheet = RawSheet{};
    }

    switch (tag) {
      case Tag::kPoint:
        if (record_start) {
          current = define(point_slots, id(), "zmn:GM_Point");
          if (current >= 0) {
            point_slot(point_slots.ids[static_cast<std::size_t>(current)]);
            point_lines[static_cast<std::size_t>(current)] = line();
          }
          x.reset();
          y.reset();
        }
        break;
      case Tag::kCurve:
        if (record_start) {
          current = define(curve_slots, id(), "zmn:GM_Curve");
          if (current >= 0) {
            curves.resize(curve_slots.ids.size());
            curves[static_cast<std::size_t>(current)] = RawCurve{{}, false, line()};
          }
        }
        break;
      case Tag::kDirect:
        x.reset();
        y.reset();
        break;
      case Tag::kPointRef:
        if (record == Tag::kCurve && current >= 0) {
          const std::string ref = idref();
          if (ref.empty()) {
            bad("zmn:GM_PointRef.point", "idref がありません");
            break;
          }
          curves[static_cast<std::size_t>(current)].points.push_back(point_slot(ref));
        }
        break;
      case Tag::kSurface:
        if (record_start) {
          current = define(surface_slots, id(), "zmn:GM_Surface");
          if (current >= 0) {
            surfaces.resize(surface_slots.ids.size());
            surfaces[static_cast<std::size_t>(current)] = RawSurface{{}, line()};
          }
        }
        break;
      case Tag::kExterior:
      case Tag::kInterior:
        if (record == Tag::kSurface && current >= 0) {
          auto& rings = surfaces[static_cast<std::size_t>(current)].rings;
          if (tag == Tag::kExterior && !rings.empty()) {
            bad("zmn:GM_SurfaceBoundary.exterior", "外周が 2 つあります");
            break;
          }
          if (tag == Tag::kInterior && rings.empty()) rings.emplace_back();  // no exterior yet
          rings.emplace_back();
        }
        break;
      case Tag::kGenerator:
        if (record == Tag::kSurface && current >= 0) {
          auto& rings = surfaces[static_cast<std::size_t>(current)].rings;
          const std::string ref = idref();
          if (rings.empty() || ref.empty()) {
            bad("zmn:GM_CompositeCurve.generator",
                "外周か内周の中にない、または idref がありません");
            break;
          }
          rings.back().push_back(curve_slots.slot(ref));
        }
        break;
      case Tag::kParcel:
        if (record_start) {
          parcel = RawParcel{};
          parcel.parcel.id = id();
          parcel.line = line();
        }
        break;
      case Tag::kShape:
        if (depth == record_depth + 1) shape = PendingShape{idref(), line()};
        break;
      case Tag::kParcelRef:
        if (record == Tag::kSheet) {
          const std::string ref = idref();
          if (!ref.empty()) sheet.parcel_slots.push_back(parcel_slots.slot(ref));
        }
        break;
      case Tag::kDate:
        date_year.clear();
        date_month.clear();
        date_day.clear();
        break;
      case Tag::kCorner:
        x.reset();
        y.reset();
        break;
      default:
        break;
    }
  }

  std::int32_t define(Slots& slots, const std::string& id, const char* element) {
    if (id.empty()) {
      bad(element, "id がありません");
      return -1;
    }
    const std::int32_t s = slots.slot(id);
    if (slots.defined[static_cast<std::size_t>(s)]) {
      bad(element, "id " + id + " が 2 度定義されています");
      return -1;
    }
    slots.defined[static_cast<std::size_t>(s)] = true;
    return s;
  }

  void end() {
    if (tags.empty()) return;
    const Tag tag = tags.back();
    const std::string_view name = names.back();
    const std::size_t depth = tags.size();
    tags.pop_back();
    names.pop_back();
    if (text_too_long) {
      // No field of a map comes near this; a longer text is not read in part.
      bad(std::string(name), "文字列が " + std::to_string(kMaxText) + " バイトを超えています");
      text.clear();
      text_too_long = false;
      if (!error.empty()) return;
    }

    switch (tag) {
      case Tag::kX:
      case Tag::kY: {
        const Tag p = tags.empty() ? Tag::kOther : tags.back();
        if (p != Tag::kDirectPosition && p != Tag::kDirect && p != Tag::kCorner) break;
        const std::string element = "zmn:" + std::string(name);
        if ((tag == Tag::kX ? x : y).has_value()) {
          bad(element, std::string(name) + " が 2 つあります");
          break;
        }
        const auto value = number(element);
        if (!value) break;
        (tag == Tag::kX ? x : y) = *value;
        break;
      }
      case Tag::kPoint:
        if (record == Tag::kPoint && depth == record_depth) {
          if (!x || !y) {
            bad("zmn:GM_Point", "X か Y がありません");
          } else if (current >= 0) {
            points[static_cast<std::size_t>(current)].at = Position{*x, *y};
          }
        }
        break;
      case Tag::kDirect:
        if (record == Tag::kCurve && current >= 0) {
          if (!x || !y) {
            bad("zmn:GM_Position.direct", "X か Y がありません");
            break;
          }
          curves[static_cast<std::size_t>(current)].points.push_back(direct_point(*x, *y));
        }
        break;
      case Tag::kOrientation:
        if (record == Tag::kCurve && current >= 0) {
          const std::string_view o = trimmed(text);
          if (o != "+" && o != "-") {
            bad("zmn:GM_OrientablePrimitive.orientation",
                "向きは + か - です（「" + std::string(o) + "」）");
            break;
          }
          curves[static_cast<std::size_t>(current)].reversed = o == "-";
        }
        break;
      case Tag::kCorner:
        if (record == Tag::kSheet) {
          if (!x || !y) {
            bad(std::string(name), "X か Y がありません");
            break;
          }
          const std::size_t corner = name == "左下座標"   ? 0
                                     : name == "左上座標" ? 1
                                     : name == "右下座標" ? 2
                                                          : 3;
          sheet.sheet.corners[corner] = Position{*x, *y};
        }
        break;
      case Tag::kDate:
        if (record == Tag::kSheet) {
          std::string date = date_year;
          if (!date_month.empty()) date += "-" + date_month;
          if (!date_day.empty()) date += "-" + date_day;
          (name == "地図作成年月日" ? sheet.sheet.made : sheet.sheet.kept) = date;
        }
        break;
      default:
        break;
    }

    // Plain fields of the header and the records.
    if (depth == 2 && tags.size() == 1 && record != Tag::kSheet) header_field(name);
    if (record == Tag::kParcel && depth == record_depth + 1) parcel_field(tag, name);
    if (record == Tag::kParcel && depth > record_depth + 1 && !tags.empty() &&
        std::find(tags.begin(), tags.end(), Tag::kUndetermined) != tags.end() &&
        !trimmed(text).empty()) {
      parcel.parcel.undetermined.emplace_back(trimmed(text));
    }
    if (record == Tag::kBoundaryPoint && depth == record_depth + 1 && name == "点番名") {
      point_name = std::string(trimmed(text));
    }
    if (record == Tag::kBoundaryLine && depth == record_depth + 1 && name == "線種別") {
      line_record.kind = std::string(trimmed(text));
    }
    if (record == Tag::kControlPoint && depth == record_depth + 1) {
      if (name == "名称") control.name = std::string(trimmed(text));
      if (name == "基準点種別") control.kind = std::string(trimmed(text));
      if (name == "埋標区分") control.monument = std::string(trimmed(text));
    }
    if (record == Tag::kSheet) sheet_field(name, depth);

    if (depth == record_depth && tag == record) end_record();
    text.clear();
  }

  void header_field(std::string_view name) {
    const std::string value(trimmed(text));
    Header& h = map.header;
    if (name == "地図名") {
      h.map_name = value;
    } else if (name == "市区町村コード") {
      h.city_code = value;
    } else if (name == "市区町村名") {
      h.city_name = value;
    } else if (name == "座標系") {
      if (!h.system_text.empty()) {
        fail_at("座標系", "座標系が 2 つあります（「" + h.system_text + "」と「" + value + "」）");
        return;
      }
      h.system_text = value;
      const auto zone = zone_of_system(value);
      if (!zone) {
        fail_at("座標系", "「" + value + "」は知らない座標系です（公共座標1系〜19系か任意座標系）");
        return;
      }
      h.zone = *zone;
    } else if (name == "測地系判別") {
      h.datum_kind = value;
    } else if (name != "version" && name != "空間属性" && name != "主題属性" && !value.empty()) {
      h.other.emplace_back(std::string(name), value);
    }
  }

  void parcel_field(Tag tag, std::string_view name) {
    Parcel& p = parcel.parcel;
    const std::string value(trimmed(text));
    if (tag == Tag::kShape) {
      if (shape.id.empty()) return;
      parcel.surface = surface_slots.slot(shape.id);
    } else if (tag == Tag::kUndetermined) {
      if (!value.empty()) p.undetermined.push_back(value);
    } else if (name == "大字コード") {
      p.oaza_code = value;
    } else if (name == "丁目コード") {
      p.chome_code = value;
    } else if (name == "小字コード") {
      p.koaza_code = value;
    } else if (name == "予備コード") {
      p.spare_code = value;
    } else if (name == "大字名") {
      p.oaza_name = value;
    } else if (name == "丁目名") {
      p.chome_name = value;
    } else if (name == "小字名") {
      p.koaza_name = value;
    } else if (name == "予備名") {
      p.spare_name = value;
    } else if (name == "地番") {
      p.lot = value;
    } else if (name == "精度区分") {
      p.precision_text = value;
      p.precision = precision_class_named(value);
    } else if (name == "座標値種別") {
      p.coordinate_kind = value;
    }
  }

  void sheet_field(std::string_view name, std::size_t depth) {
    const std::string value(trimmed(text));
    if (depth == record_depth + 1) {
      Sheet& s = sheet.sheet;
      if (name == "地図番号") {
        s.number = value;
      } else if (name == "縮尺分母") {
        int scale = 0;
        const auto res = std::from_chars(value.data(), value.data() + value.size(), scale);
        if (res.ec == std::errc{} && res.ptr == value.data() + value.size()) s.scale = scale;
      } else if (name == "方位不明フラグ") {
        s.orientation_unknown = value == "true" || value == "1";
      } else if (name == "地図種類") {
        s.kind = value;
      } else if (name == "地図分類") {
        s.classification = value;
      } else if (name == "地図材質") {
        s.material = value;
      }
    } else if (!tags.empty() && tags.back() == Tag::kDate) {
      if (name == "年") date_year = value;
      if (name == "月") date_month = value;
      if (name == "日") date_day = value;
    }
  }

  // The record's kind and id as a message names it: "筆 H1（地番 1-1）".
  std::string record_named() const {
    const char* kind = record == Tag::kPoint           ? "zmn:GM_Point"
                       : record == Tag::kCurve         ? "zmn:GM_Curve"
                       : record == Tag::kSurface       ? "zmn:GM_Surface"
                       : record == Tag::kParcel        ? "筆"
                       : record == Tag::kBoundaryPoint ? "筆界点"
                       : record == Tag::kBoundaryLine  ? "筆界線"
                       : record == Tag::kControlPoint  ? "基準点"
                                                       : "図郭";
    std::string named = kind;
    if (!record_id.empty()) named += " " + record_id;
    if (record == Tag::kParcel && !parcel.parcel.lot.empty())
      named += "（地番 " + parcel.parcel.lot + "）";
    return named;
  }

  // A record that could not be read is left out, and so is the geometry it defines: what
  // refers to that is left out in its turn, each with its own warning.
  void leave_record_out() {
    warn(record_problem + "。" + record_named() + " は読みませんでした");
    if (current >= 0) {
      Slots* slots = record == Tag::kPoint     ? &point_slots
                     : record == Tag::kCurve   ? &curve_slots
                     : record == Tag::kSurface ? &surface_slots
                                               : nullptr;
      if (slots != nullptr) slots->defined[static_cast<std::size_t>(current)] = false;
    }
    record = Tag::kOther;
    current = -1;
    record_problem.clear();
  }

  void end_record() {
    if (record == Tag::kParcel && !parcel.parcel.id.empty()) {
      const auto known = parcel_slots.find(parcel.parcel.id);
      if (known && parcel_slots.defined[static_cast<std::size_t>(*known)])
        bad("筆", "id " + parcel.parcel.id + " が 2 度定義されています");
    }
    if (!record_problem.empty()) {
      leave_record_out();
      return;
    }
    switch (record) {
      case Tag::kParcel: {
        Parcel& p = parcel.parcel;
        const std::string narrow = to_narrow(p.lot);
        p.pseudo = narrow.starts_with("地区外") || narrow.starts_with("別図");
        if (!p.id.empty()) {
          const std::int32_t s = parcel_slots.slot(p.id);
          parcel_slots.defined[static_cast<std::size_t>(s)] = true;
          parcel_of_slot.resize(parcel_slots.ids.size(), -1);
          parcel_of_slot[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(parcels.size());
        }
        parcels.push_back(std::move(parcel));
        break;
      }
      case Tag::kBoundaryPoint:
        named_points.emplace_back(shape, point_name);
        break;
      case Tag::kBoundaryLine:
        pending_lines.emplace_back(shape, std::move(line_record));
        break;
      case Tag::kControlPoint:
        pending_controls.emplace_back(shape, std::move(control));
        break;
      case Tag::kSheet:
        raw_sheets.push_back(std::move(sheet));
        break;
      default:
        break;
    }
    record = Tag::kOther;
    current = -1;
  }

  // Once the text has ended: every reference resolved, every ring built. A record whose
  // geometry is missing or broken is left out with a warning; the map as a whole fails only
  // on what makes every figure of it doubtful.
  std::optional<RegistryMap> build() {
    if (!started) {
      error = source + ": 地図XML の要素がありません";
      return std::nullopt;
    }
    if (map.header.system_text.empty()) {
      error = source + ": 座標系がありません（公共座標1系〜19系か任意座標系が要ります）";
      return std::nullopt;
    }
    // Points first: a reference to a point that no GM_Point defines breaks what uses it.
    std::vector<bool> point_ok(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) point_ok[i] = point_slots.defined[i];
    const auto missing_point = [&](const std::vector<std::int32_t>& refs) -> std::string {
      for (const std::int32_t r : refs) {
        if (!point_ok[static_cast<std::size_t>(r)])
          return point_slots.ids[static_cast<std::size_t>(r)];
      }
      return {};
    };
    for (auto& [s, name] : named_points) {
      const auto found = s.id.empty() ? std::nullopt : point_slots.find(s.id);
      if (!found || !point_ok[static_cast<std::size_t>(*found)]) {
        warn(std::to_string(s.line) + " 行目の筆界点 " + name + ": 形状 " + s.id +
             " の点がないため読みませんでした");
        continue;
      }
      MapPoint& p = points[static_cast<std::size_t>(*found)];
      p.name = name;
      p.boundary_point = true;
    }
    // Curves: each a list of point slots, as their orientation has them.
    curves.resize(curve_slots.ids.size());
    std::vector<std::string> curve_problem(curves.size());
    for (std::size_t c = 0; c < curves.size(); ++c) {
      if (!curve_slots.defined[c]) {
        curve_problem[c] = "線 " + curve_slots.ids[c] + " がありません";
        continue;
      }
      RawCurve& curve = curves[c];
      if (const std::string m = missing_point(curve.points); !m.empty()) {
        curve_problem[c] = "線 " + curve_slots.ids[c] + " の点 " + m + " がありません";
      } else if (curve.points.size() < 2) {
        curve_problem[c] = "線 " + curve_slots.ids[c] + " の点が 2 つ未満です";
      }
      if (curve.reversed) std::reverse(curve.points.begin(), curve.points.end());
    }
    map.points = std::move(points);
    const auto at = [&](std::int32_t i) { return map.points[static_cast<std::size_t>(i)].at; };

    // A boundary curve lies between two grounds at most (two parcels, or a parcel and the
    // courtyard it surrounds), and a surface is the shape of one parcel: a ring that walks a
    // curve twice, or a curve or a surface used more often, would count ground twice, and
    // many such references would make rings of far more points than the file holds.
    std::vector<std::uint8_t> curve_users(curves.size(), 0);
    std::vector<std::int32_t> curve_seen_in(curves.size(), -1);
    std::vector<bool> surface_taken(surface_slots.ids.size(), false);
    const auto curves_problem = [&](const RawSurface& surface, std::int32_t in) -> std::string {
      for (const std::vector<std::int32_t>& ring : surface.rings) {
        for (const std::int32_t c : ring) {
          const auto k = static_cast<std::size_t>(c);
          if (curve_seen_in[k] == in) return "線 " + curve_slots.ids[k] + " を 2 度使っています";
          curve_seen_in[k] = in;
          if (++curve_users[k] > 2) {
            return "線 " + curve_slots.ids[k] + " はすでにほかの 2 つの面の境界です";
          }
        }
      }
      return {};
    };
    for (RawParcel& raw : parcels) {
      Parcel& p = raw.parcel;
      const std::string element =
          std::to_string(raw.line) + " 行目の筆 " + p.id + "（地番 " + p.lot + "）";
      if (raw.surface < 0) {
        warn(element + ": 形状がないため読みませんでした");
        map.parcels.push_back(std::move(p));
        continue;
      }
      const auto s = static_cast<std::size_t>(raw.surface);
      if (!surface_slots.defined[s]) {
        warn(element + ": 形状 " + surface_slots.ids[s] + " の面がないため形を読みませんでした");
        map.parcels.push_back(std::move(p));
        continue;
      }
      const RawSurface& surface = surfaces[s];
      std::string problem;
      if (surface_taken[s]) {
        problem = "面 " + surface_slots.ids[s] + " はほかの筆の形です";
      } else {
        surface_taken[s] = true;
        problem = curves_problem(surface, static_cast<std::int32_t>(s));
      }
      std::vector<Ring> rings;
      for (std::size_t r = 0; r < surface.rings.size() && problem.empty(); ++r) {
        std::vector<CurvePiece> pieces;
        for (const std::int32_t c : surface.rings[r]) {
          if (!curve_problem[static_cast<std::size_t>(c)].empty()) {
            problem = curve_problem[static_cast<std::size_t>(c)];
            break;
          }
          pieces.push_back(CurvePiece{curve_slots.ids[static_cast<std::size_t>(c)],
                                      &curves[static_cast<std::size_t>(c)].points});
        }
        if (!problem.empty()) break;
        RingResult ring = build_ring(pieces, at);
        if (ring.error) {
          problem = (r == 0 ? "外周" : "内周") + std::string("の") + *ring.error;
        } else {
          rings.push_back(std::move(ring.ring));
        }
      }
      if (problem.empty() && (rings.empty() || rings.front().empty())) problem = "外周がありません";
      if (problem.empty() && rings.size() > 1) {
        std::vector<std::vector<Position>> holes;
        for (std::size_t r = 1; r < rings.size(); ++r)
          holes.push_back(ring_positions(map, rings[r]));
        if (auto why = holes_problem(ring_positions(map, rings.front()), holes)) problem = *why;
      }
      if (!problem.empty()) {
        warn(element + "（面 " + surface_slots.ids[s] + "）: " + problem +
             "。形を読みませんでした");
        map.parcels.push_back(std::move(p));
        continue;
      }
      p.exterior = std::move(rings.front());
      p.holes.assign(std::make_move_iterator(rings.begin() + 1),
                     std::make_move_iterator(rings.end()));
      map.parcels.push_back(std::move(p));
      Parcel& kept = map.parcels.back();
      double area = std::fabs(ring_signed_area(map, kept.exterior));
      for (const Ring& hole : kept.holes) area -= std::fabs(ring_signed_area(map, hole));
      kept.area = area;
    }
    // A boundary line is drawn once: each 筆界線 holds a copy of its curve's points, so many
    // records of one long curve would make far more points than the file holds.
    std::vector<bool> curve_drawn(curves.size(), false);
    for (auto& [s, line] : pending_lines) {
      const auto found = curve_slots.find(s.id);
      if (!found || !curve_problem[static_cast<std::size_t>(*found)].empty()) {
        warn(std::to_string(s.line) + " 行目の筆界線: 形状 " + s.id +
             " の線がないため読みませんでした");
        continue;
      }
      if (curve_drawn[static_cast<std::size_t>(*found)]) {
        warn(std::to_string(s.line) + " 行目の筆界線: 線 " + s.id +
             " はほかの筆界線がすでに使っているため読みませんでした");
        continue;
      }
      curve_drawn[static_cast<std::size_t>(*found)] = true;
      line.points = curves[static_cast<std::size_t>(*found)].points;
      map.lines.push_back(std::move(line));
    }
    for (auto& [s, reference] : pending_controls) {
      const auto found = point_slots.find(s.id);
      if (!found || !point_ok[static_cast<std::size_t>(*found)]) {
        warn(std::to_string(s.line) + " 行目の基準点 " + reference.name + ": 形状 " + s.id +
             " の点がないため読みませんでした");
        continue;
      }
      reference.point = *found;
      map.control_points.push_back(std::move(reference));
    }
    parcel_of_slot.resize(parcel_slots.ids.size(), -1);
    for (RawSheet& raw : raw_sheets) {
      for (const std::int32_t s : raw.parcel_slots) {
        const std::int32_t k = parcel_of_slot[static_cast<std::size_t>(s)];
        if (k < 0) {
          warn("図郭 " + raw.sheet.number + ": 筆参照 " +
               parcel_slots.ids[static_cast<std::size_t>(s)] + " の筆がありません");
          continue;
        }
        raw.sheet.parcels.push_back(k);
      }
      map.sheets.push_back(std::move(raw.sheet));
    }
    if (!check_zone()) return std::nullopt;
    return std::move(map);
  }

  // A map in a plane rectangular zone must lie near that zone's origin.
  bool check_zone() {
    if (map.header.zone == 0) return true;
    double n0 = 0, n1 = 0, e0 = 0, e1 = 0;
    bool any = false;
    for (const MapPoint& p : map.points) {
      if (!any) {
        n0 = n1 = p.at.north;
        e0 = e1 = p.at.east;
        any = true;
      }
      n0 = std::min(n0, p.at.north);
      n1 = std::max(n1, p.at.north);
      e0 = std::min(e0, p.at.east);
      e1 = std::max(e1, p.at.east);
    }
    if (!any) return true;
    const double north = (n0 + n1) / 2;
    const double east = (e0 + e1) / 2;
    if (std::fabs(north) <= kZoneReachNorth && std::fabs(east) <= kZoneReachEast) return true;
    error = source + ": 座標系: 座標（中央 X=" + fmt_fixed(north, 0, 3) +
            " Y=" + fmt_fixed(east, 0, 3) + "）が" + map.header.system_text +
            "の原点から離れすぎています。座標系の記載が違っていないか確かめてください";
    return false;
  }
};

namespace {

MapParser::State* state_of(void* ctx) { return static_cast<MapParser::State*>(ctx); }

void on_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int,
              const xmlChar**, int attribute_count, int, const xmlChar** attributes) {
  MapParser::State* s = state_of(ctx);
  if (!s->error.empty()) return;
  s->start(
      localname,
      uri != nullptr ? std::string_view(reinterpret_cast<const char*>(uri)) : std::string_view(),
      attributes, attribute_count);
}

void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  MapParser::State* s = state_of(ctx);
  if (s->error.empty()) s->end();
}

void on_characters(void* ctx, const xmlChar* chars, int length) {
  MapParser::State* s = state_of(ctx);
  // Only the text of elements without children is ever used, and always trimmed: blanks
  // before it (the runs between elements) are not kept. The parser hands a text over in
  // pieces as its input arrives; the pieces are joined whole, never cut.
  std::string_view piece(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(length));
  if (s->text.empty()) {
    const auto first = piece.find_first_not_of(" \t\r\n");
    piece.remove_prefix(first == std::string_view::npos ? piece.size() : first);
  }
  if (s->text.size() + piece.size() > kMaxText) {
    s->text_too_long = true;
  } else {
    s->text.append(piece);
  }
}

// A document type declaration could define entities that expand to more than any map holds:
// the map files have none, so one is refused.
void on_internal_subset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  state_of(ctx)->fail_at("DOCTYPE", "文書型宣言は地図XML にないため読みません");
}

// What is wrong with the XML, in the user's words: the parser's own messages are English.
std::string xml_fault(int code) {
  switch (code) {
    case XML_ERR_TAG_NAME_MISMATCH:
      return "開始タグと終了タグの名前が合っていません";
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_GT_REQUIRED:
      return "閉じていないタグがあります（ファイルが途中で切れているかもしれません）";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
      return "文書の終わりのあとに余分な内容があります";
    case XML_ERR_DOCUMENT_EMPTY:
      return "文書が空です";
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      return "定義されていない文字参照か実体参照があります";
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return "タグか属性の書き方に誤りがあります";
    default:
      return "XML の書き方に誤りがあります（エラー番号 " + std::to_string(code) + "）";
  }
}

void on_error(void* ctx, xmlErrorPtr e) {
  MapParser::State* s = state_of(ctx);
  if (e == nullptr || e->level < XML_ERR_ERROR || !s->error.empty()) return;
  const std::string where = std::to_string(e->line) + " 行目";
  if (e->code == XML_ERR_INVALID_CHAR || e->code == XML_ERR_INVALID_ENCODING) {
    s->fail(where + ": UTF-8 でない文字があります（地図XML は UTF-8 で書かれています）");
  } else {
    s->fail(where + ": XML として読めません（" + xml_fault(e->code) + "）");
  }
}

}  // namespace

MapParser::MapParser(std::string source, std::vector<std::string>& warnings)
    : state_(std::make_unique<State>(std::move(source), warnings)) {
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = on_start;
  handler.endElementNs = on_end;
  handler.characters = on_characters;
  handler.internalSubset = on_internal_subset;
  handler.serror = on_error;
  state_->ctxt = xmlCreatePushParserCtxt(&handler, state_.get(), nullptr, 0, nullptr);
  if (state_->ctxt == nullptr) throw std::bad_alloc();
  // The text is UTF-8 whatever its declaration says (a declaration of another encoding would
  // have the parser convert it); nothing is fetched from the network or from other files.
  xmlCtxtUseOptions(state_->ctxt, XML_PARSE_IGNORE_ENC | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                      XML_PARSE_NOWARNING);
}

MapParser::~MapParser() {
  if (state_->ctxt != nullptr) {
    xmlFreeDoc(state_->ctxt->myDoc);
    xmlFreeParserCtxt(state_->ctxt);
  }
}

bool MapParser::feed(std::string_view piece) {
  State& s = *state_;
  s.fed += piece.size();
  while (!piece.empty() && s.error.empty()) {
    const std::size_t n = std::min<std::size_t>(piece.size(), 1 << 20);
    xmlParseChunk(s.ctxt, piece.data(), static_cast<int>(n), 0);
    piece.remove_prefix(n);
  }
  return s.error.empty();
}

std::optional<RegistryMap> MapParser::finish() {
  State& s = *state_;
  if (s.fed == 0) {
    s.error = s.source + ": 空のファイルです";
    return std::nullopt;
  }
  if (s.error.empty()) xmlParseChunk(s.ctxt, nullptr, 0, 1);
  if (s.error.empty() && !s.started)
    s.error = s.source + ": 空のファイルか、地図XML ではありません";
  if (!s.error.empty()) return std::nullopt;
  return s.build();
}

const std::string& MapParser::error() const { return state_->error; }

}  // namespace kelvara::registry_map
