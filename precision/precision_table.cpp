#include "precision/precision_table.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "core/utf8.h"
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

}  // namespace

void print_precision_table(const SurveyStore& store, const PrecisionSettings& settings,
                           PrinterSurface& printer) {
  if (!printer.prepare_job()) return;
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
  add(std::string("　　　　　　　　地区名　　") + settings.year + "　" + settings.city +
      settings.district);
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
  const int body_twips = static_cast<int>(body.size()) * kBodySize * kTwipsPerPoint;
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
  int y = (top_blanks + 1) * kTitleTwips;
  for (const TableLine& line : body) {
    const int height = line.size * kTwipsPerPoint;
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
