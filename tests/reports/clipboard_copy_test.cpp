/*
 * Checks the clipboard text of the area list: one fixed-width CRLF line per selected parcel,
 * labels as stored, the total row left out, and whatever the clipboard held before replaced.
 */
#include "reports/clipboard_copy.h"

#include <gtest/gtest.h>

#include "tests/reports/fixture.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::load_lines;
using testing::report_fixture;

TEST(ClipboardCopy, SelectedRowsWithStoredLabels) {
  auto l = load_lines(report_fixture());
  l->select_rows({0, 1, 3});  // row 3 is the total row: never copied
  // number (6), three blanks, the label as stored (10, its inner blank kept), area (15)
  const std::string name_order =
      "     1   9               0.0000000\r\n"
      "     2   1 2            50.0000000\r\n";
  // Name order numbers the copied rows 1 and 2, while registration order shows 1234567 whole and
  // 3.
  EXPECT_EQ(clipboard_text(*l->store, l->list, true), name_order);
  EXPECT_EQ(clipboard_text(*l->store, l->list, false),
            "1234567   9               0.0000000\r\n"
            "     3   1 2            50.0000000\r\n");

  MemoryClipboard clipboard;
  // The earlier content is replaced, not added to.
  clipboard.content = "what the user had";
  copy_area_list(*l->store, l->list, true, clipboard);
  EXPECT_EQ(clipboard.content, name_order);
}

TEST(ClipboardCopy, TotalRowAloneIsNoSelection) {
  auto l = load_lines(report_fixture());
  l->select_rows({3});
  // With only the total row selected no parcel counts as chosen, so the text is empty.
  EXPECT_FALSE(l->list.any_parcel_selected());
  EXPECT_EQ(clipboard_text(*l->store, l->list, true), "");
}

}  // namespace
}  // namespace kelvara
