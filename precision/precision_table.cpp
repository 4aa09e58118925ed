#include "precision/precision_table.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "platform/cp932.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "precision/tally.h"

namespace kelvara {
namespace {

// Every line of the table is indented by 8 full-width spaces; the category labels fill the
// next 12 columns, counts end at column 34 and areas at column 55 of a fixed-pitch font in
// which a full-width character is two columns wide.
constexpr const char* kIndent = "　　　　　　　　";
constexpr const char* kRule =
    "　　　　　　　　----------------------------------------------------";
constexpr std::size_t kLabelColumns = 6;  // characters of a table label that are printed
constexpr int kCountWidth = 6;
constexpr int kAreaWidth = 21;

}  // namespace

namespace {

struct TableLine {
  int size;  // points
  std::string text;
};

constexpr int kTitleSize = 20;
constexpr int kBodySize = 13;
constexpr int kTopBlankLines = 8;   // empty title-size lines above the title
constexpr int kTwipsPerPoint = 20;  // a line advances by its font size

// The printable height in twips, or nothing when the printer does not tell it.
std::optional<int> printable_twips(PrinterSurface& printer) {
  const double mm = printer.page_metrics().printable_height_mm;
  if (!(mm > 0) || mm > 10000) return std::nullopt;
  return static_cast<int>(std::floor(mm * 1440 / 25.4));
}

constexpr const char* kDistrictCaption = "　　　　　　　　地区名　　";
constexpr std::size_t kDistrictCaptionColumns = 26;
constexpr int kSmallestSize = 10;

// Columns a text takes in the fixed-pitch report face: one for ASCII and half-width katakana,
// two for every other character (its length in code page 932).
std::size_t columns(std::string_view text) { return cp932_length(text); }

// How many columns of a face of `size` points fit across the printable width: the paper's
// width (an A4 portrait page when the printer does not tell) less a margin on either side as
// wide as the one at its top. A column is half the size wide.
std::size_t columns_across(const PageMetrics& page, int size) {
  const double paper = page.paper_width_mm > 0 ? page.paper_width_mm : 210.0;
  const double printable = paper - 2 * std::clamp(page.top_offset_mm, 0.0, paper / 4);
  return static_cast<std::size_t>(std::floor(printable * 72 / 25.4 / (size / 2.0)));
}

// The district line: its caption and the year, town and district. A long name is never cut:
// the line is set in a smaller face (down to kSmallestSize points) when that makes it fit the
// page's width; otherwise it goes on over further lines in the body face, each continuing
// under the start of the name.
void add_district_lines(std::vector<TableLine>& body, const std::string& value,
                        const PageMetrics& page) {
  const std::size_t needed = kDistrictCaptionColumns + columns(value);
  for (int size = kBodySize; size >= kSmallestSize; --size) {
    if (needed <= columns_across(page, size)) {
      body.push_back({size, kDistrictCaption + value});
      return;
    }
  }
  const std::size_t room =
      std::max<std::size_t>(columns_across(page, kBodySize), kDistrictCaptionColumns + 2) -
      kDistrictCaptionColumns;
  std::string caption = kDistrictCaption;
  std::string part;
  std::size_t used = 0;
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t start = i;
    utf8::next(value, i);
    const std::string_view character(value.data() + start, i - start);
    if (used + columns(character) > room && !part.empty()) {
      body.push_back({kBodySize, caption + part});
      caption = kIndent + std::string("　　　　　");  // under the start of the name
      part.clear();
      used = 0;
    }
    part += character;
    used += columns(character);
  }
  body.push_back({kBodySize, caption + part});
}

}  // namespace

void print_precision_table(const SurveyStore& store, const PrecisionSettings& settings,
                           PrinterSurface& printer) {
  if (!printer.prepare_job(output_file_preset(store.loaded_file, "精度管理表", "pdf"))) return;
  const CategoryTally tally =
      tally_categories(store, TallyVariant::kTable, settings.merge_roads, settings.merge_rivers);
  const int digits = store.area_digits;
  const auto area = [&](double value) { return fmt_fixed(value, kAreaWidth, digits); };
  const double row_sum = tally.row_sum();
  const double outer = leading_number(settings.outer);

  std::vector<TableLine> body;
  const auto add = [&body](std::string text) { body.push_back({kBodySize, std::move(text)}); };
  add("");
  add("");
  add_district_lines(body, settings.year + "　" + settings.city + settings.district,
                     printer.page_metrics());
  add(kRule);
  add("　　　　　　　　地　目　　　筆　数　　　　　面積（㎡）　　　　備考");
  add(kRule);
  for (int s : tally.output_rows()) {
    const CategorySlot& slot = tally.slot(s);
    add(kIndent + std::string(utf8::take(slot.label, kLabelColumns)) +
        fmt_fixed(slot.count, kCountWidth, 0) + area(slot.area));
  }
  add(kRule);
  add("　　　　　　　　　　合計　　" + fmt_fixed(store.parcel_count, kCountWidth, 0) +
      area(row_sum));
  add("");
  add(std::string("　　　　　　　　外周面積の合計") + "    " + area(outer));
  add(kRule);
  add(std::string("　　　　　　　　　　較差　　") + "      " + area(outer - row_sum));
  add("");
  add("");
  add("　　　　　　　　作成年月日　　　　　　　" + settings.date);
  add("");
  add("　　　　　　　　記入者　　　　　　　　　" + settings.writer);
  add("");
  add("　　　　　　　　点検者＝主任技術者　　　" + settings.checker);

  // The table belongs on one page. A page too short for it (a landscape page) gives up the
  // empty lines above the title first; one shorter still continues on the next page: no line
  // is ever drawn below the printable area, where it would be lost.
  const std::optional<int> page = printable_twips(printer);
  int body_twips = 0;
  for (const TableLine& line : body) body_twips += line.size * kTwipsPerPoint;
  constexpr int kTitleTwips = kTitleSize * kTwipsPerPoint;
  int top_blanks = kTopBlankLines;
  if (page) {
    const int spare = *page - kTitleTwips - body_twips;
    if (spare < top_blanks * kTitleTwips) top_blanks = std::max(0, spare / kTitleTwips);
  }

  printer.set_font_name(kReportFace);
  printer.set_font_size(kTitleSize);
  for (int i = 0; i < top_blanks; ++i) printer.print_line("");
  printer.print_line("　　　　　　地積測定精度管理表（世界測地系）");

  printer.set_font_size(kBodySize);
  int size = kBodySize;
  int y = (top_blanks + 1) * kTitleTwips;
  for (const TableLine& line : body) {
    const int height = line.size * kTwipsPerPoint;
    if (line.size != size) {
      size = line.size;
      printer.set_font_size(size);
    }
    if (page && y + height > *page && y > 0) {
      printer.new_page();
      y = 0;
      if (line.text.empty()) continue;  // an empty line at the head of a page is not needed
    }
    printer.print_line(line.text);
    y += height;
  }
  printer.end_doc();
}

}  // namespace kelvara
