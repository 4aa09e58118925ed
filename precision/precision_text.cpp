/*
 * Builds the precision text from the category tally and writes it: the outer area is asked for
 * first, the text is built from the answer, then the shared dialog gives the path.
 */
#include "precision/precision_text.h"

#include "core/numeric.h"
#include "platform/text_file.h"
#include "precision/tally.h"

namespace kelvara {

std::string outer_area_default(const SurveyStore& store) {
  return plain_number_text(store.total_area);
}

std::string precision_text(const SurveyStore& store, std::string_view answer) {
  TextFileBuilder file;
  if (answer.empty()) {
    file.write_line("");
    return file.text();
  }
  const double outer_area = leading_number(answer);
  // The text variant: labels holding 未定 and labels starting with 農道 do not get the table's slots,
  // and nothing is merged.
  const CategoryTally tally = tally_categories(store, TallyVariant::kText, false, false);
  for (int s : tally.output_rows()) {
    const CategorySlot& slot = tally.slot(s);
    file.write_line(slot.label + "," + plain_number_text(slot.count) + "," +
                    plain_number_text(slot.area));
  }
  // The apostrophe keeps a spreadsheet from reading the captions as formulas or numbers.
  file.write_line(plain_number_text(store.parcel_count) + "," + plain_number_text(tally.row_sum()) +
                  ",'筆合計　集計面積");
  file.write_line("," + plain_number_text(outer_area) + ",'外周面積");
  return file.text();
}

void write_precision_text(const SurveyStore& store, const Services& services,
                          TextFileDialog& dialog) {
  constexpr int kBoxLeft = 500;  // twips from the screen's top-left corner
  constexpr int kBoxTop = 500;
  const std::string answer = services.input.ask("外周の面積", "外周面積入力",
                                                outer_area_default(store), kBoxLeft, kBoxTop);
  // A cancelled input box does not stop here; the file dialog still follows and may write the
  // one-empty-line text.
  const std::string text = precision_text(store, answer);
  const std::optional<std::string> path =
      dialog.choose(services.files, store.loaded_file, "精度管理表");
  if (!path) return;
  // Uses the default replace policy, so an existing file at the chosen path is replaced only by a
  // whole new one.
  if (const auto error = write_text_file(*path, text)) services.messages.show(*error);
}

}  // namespace kelvara
