#include "precision/precision_table.h"

#include <string>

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

void print_precision_table(const SurveyStore& store, const PrecisionSettings& settings,
                           PrinterSurface& printer) {
  const CategoryTally tally =
      tally_categories(store, TallyVariant::kTable, settings.merge_roads, settings.merge_rivers);
  const int digits = store.area_digits;
  const auto area = [&](double value) { return fmt_fixed(value, kAreaWidth, digits); };
  const double row_sum = tally.row_sum();
  const double outer = leading_number(settings.outer);

  printer.set_font_name(kReportFace);
  printer.set_font_size(20);
  for (int i = 0; i < 8; ++i) printer.print_line("");
  printer.print_line("　　　　　　地積測定精度管理表（世界測地系）");

  printer.set_font_size(13);
  printer.print_line("");
  printer.print_line("");
  printer.print_line(std::string("　　　　　　　　地区名　　") + settings.year + "　" +
                     settings.city + settings.district);
  printer.print_line(kRule);
  printer.print_line("　　　　　　　　地　目　　　筆　数　　　　　面積（㎡）　　　　備考");
  printer.print_line(kRule);
  for (int s : tally.output_rows()) {
    const CategorySlot& slot = tally.slot(s);
    printer.print_line(kIndent + std::string(utf8::take(slot.label, kLabelColumns)) +
                       fmt_fixed(slot.count, kCountWidth, 0) + area(slot.area));
  }
  printer.print_line(kRule);
  printer.print_line("　　　　　　　　　　合計　　" +
                     fmt_fixed(store.parcel_count, kCountWidth, 0) + area(row_sum));
  printer.print_line("");
  printer.print_line(std::string("　　　　　　　　外周面積の合計") + "    " + area(outer));
  printer.print_line(kRule);
  printer.print_line(std::string("　　　　　　　　　　較差　　") + "      " +
                     area(outer - row_sum));
  printer.print_line("");
  printer.print_line("");
  printer.print_line("　　　　　　　　作成年月日　　　　　　　" + settings.date);
  printer.print_line("");
  printer.print_line("　　　　　　　　記入者　　　　　　　　　" + settings.writer);
  printer.print_line("");
  printer.print_line("　　　　　　　　点検者＝主任技術者　　　" + settings.checker);
  printer.end_doc();
}

}  // namespace kelvara
