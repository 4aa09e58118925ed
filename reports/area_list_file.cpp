#include "reports/area_list_file.h"

#include <algorithm>

#include "core/numeric.h"
#include "core/parcel_list.h"
#include "platform/text_file.h"

namespace kelvara {

std::string area_list_file_text(const SurveyStore& store, bool name_order) {
  TextFileBuilder file;
  for (std::int32_t n = 1; n <= store.parcel_count; ++n) {
    const std::int32_t q = parcel_at(store, n);
    std::string line = fmt_fixed(list_number(store, n, name_order), 6, 0) + "," +
                       store.parcel_label[SurveyStore::idx(q)] + "," +
                       list_area_text(store, store.parcel_area[SurveyStore::idx(q)]);
    // Other programs read the fields as they are: no padding, and a lot name loses the
    // half-width blanks inside it too (full-width blanks stay).
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    file.write_line(line);
  }
  return file.text();
}

bool write_area_list_file(const SurveyStore& store, bool name_order, FileChooser& files,
                          MessageBox& messages, TextFileDialog& dialog) {
  const auto path = dialog.choose(files, store.loaded_file, "面積一覧");
  if (!path || path->empty()) return false;
  if (const auto error = write_text_file(*path, area_list_file_text(store, name_order))) {
    messages.show(*error);
    return false;
  }
  return true;
}

}  // namespace kelvara
