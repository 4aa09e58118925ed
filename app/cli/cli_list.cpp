/*
 * Output helpers that several commands share, with the list command itself. cmd_list prints the
 * rows already held in the context. write_output sends a text to standard output or to a file, and
 * the caller decides whether an existing file may be replaced. coordinates_are_numbers stops a
 * command only when a point it uses has a coordinate that did not read as a number. write_together
 * passes on every message from a joint write and fails if there was any.
 */
#include <iostream>

#include "app/cli/cli_commands.h"
#include "platform/cp932.h"
#include "platform/text_file.h"

namespace kelvara::cli {

int cmd_list(Context& ctx) {
  // The whole list in one write.
  std::size_t size = 0;
  // Each row takes its length plus one for its line end, so rows "a" and "bc" reserve 5 bytes and
  // the text grows without reallocating.
  for (const std::string& row : ctx.rows) size += row.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& row : ctx.rows) {
    text += row;
    text += '\n';
  }
  ctx.out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return kDone;
}

int write_output(Context& ctx, const std::string& path, const std::string& utf8_text,
                 file_io::Existing existing) {
  if (path == "-") {
    // The file's bytes (Shift_JIS) to a pipe or a file, as documented; a console shows the text.
    const bool console = &ctx.out == &std::cout && file_io::standard_output_is_console();
    ctx.out << (console ? utf8_text : encode_cp932(utf8_text).bytes);
    return flush_standard_output(ctx.out, ctx.err) ? kDone : kFailed;
  }
  if (const auto error = write_text_file(path, utf8_text, existing)) {
    ctx.message(*error);
    return kFailed;
  }
  return kDone;
}

bool coordinates_are_numbers(Context& ctx, const SurveyStore& store,
                             const std::vector<PointWithoutNumber>& without_number,
                             const std::vector<std::int32_t>& used, const std::string& file) {
  if (without_number.empty()) return true;
  // Indexed like the store, so every number from 1 to max_point_no has a slot; numbers in used
  // outside that range are dropped.
  std::vector<bool> wanted(SurveyStore::idx(store.max_point_no) + 1, false);
  for (const std::int32_t p : used) {
    if (p >= 1 && p <= store.max_point_no) wanted[SurveyStore::idx(p)] = true;
  }
  bool all = true;
  for (const PointWithoutNumber& bad : without_number) {
    // Only points this command actually reads can stop it; a bad coordinate on any other point is
    // passed over silently.
    if (bad.point < 1 || bad.point > store.max_point_no || !wanted[SurveyStore::idx(bad.point)]) {
      continue;
    }
    all = false;
    ctx.message(
        file + " の " + std::to_string(bad.line) + " 行目、点 " +
        std::string(trim_blanks(store.pt_name[SurveyStore::idx(bad.point)])) + "（座標ナンバー " +
        std::to_string(bad.point) + "）の座標「" + bad.text +
        "」は数ではありません。この点を使うため、処理を中止しました（何も書き出していません）");
  }
  return all;
}

int write_together(Context& ctx, const std::vector<OutputPart>& parts) {
  const std::vector<std::string> failed = kelvara::write_together(parts);
  for (const std::string& message : failed) ctx.message(message);
  return failed.empty() ? kDone : kFailed;
}

}  // namespace kelvara::cli
