#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

// Two parcels: "1" the triangle 1-2-3, "2" the square 1-2-4-5 sharing two of its points; point
// 6 lies 3 m from point 3.
std::string small_file(const testing::TempDir& dir) {
  return testing::write_sima(
      dir, "small.SIM",
      {"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,10,-10,", "A01,5,K5,0,-10,",
       "A01,6,K6,13,10,", "D00,1,1,1,", "B01,1,x,", "B01,2,x,", "B01,3,x,", "D00,2,2,1,",
       "B01,1,x,", "B01,2,x,", "B01,4,x,", "B01,5,x,"});
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CliPrint, OpsOfTheThreeReports) {
  testing::TempDir dir;
  const auto path = small_file(dir);
  const CliRun sheet = run_cli({"print", "sheet", "--ops", "--rows", "1", path});
  EXPECT_EQ(sheet.status, 0);
  EXPECT_EQ(sheet.err, "");
  EXPECT_TRUE(
      sheet.out.starts_with("y 1000\nfont-name ＭＳ 明朝\nfont-size 12\nx 2000\nline 地  番"))
      << sheet.out;
  EXPECT_NE(sheet.out.find("\nline     3  K3                  10.000        10.000       14.142\n"),
            std::string::npos);
  EXPECT_TRUE(
      sheet.out.ends_with("\nline   面　  　　　積                     50.0000000\npage\nend\n"));

  const CliRun range = run_cli({"print", "range", "--ops", "--range", "5", "--rows", "1", path});
  EXPECT_EQ(range.status, 0);
  EXPECT_EQ(count(range.out, "\nline "), 5u);  // heading, points 1, 2, 3 and 6
  EXPECT_NE(range.out.find("\nline     6  Ｋ６"), std::string::npos);

  // A title is one line of the report: a line end in it cannot start an operation of its own.
  const CliRun injected =
      run_cli({"print", "list", "--ops", "--title", "題\nfont-size 99\r\npage", path});
  EXPECT_EQ(injected.status, 0);
  EXPECT_NE(injected.out.find("\nline 題 font-size 99 page\n"), std::string::npos) << injected.out;
  EXPECT_EQ(injected.out.find("\nfont-size 99\n"), std::string::npos);

  const CliRun list = run_cli({"print", "list", "--ops", "--title", "題", path});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("\nline 題\n"), std::string::npos);
  EXPECT_NE(list.out.find("\nline 合  計                           150.0000000\nend\n"),
            std::string::npos);
}

TEST(CliPrint, GatesPageHeightAndNothingInRange) {
  testing::TempDir dir;
  const auto path = small_file(dir);
  for (const char* kind : {"sheet", "range"}) {
    const CliRun r = run_cli({"print", kind, "--ops", path});
    EXPECT_EQ(r.status, 1) << kind;
    EXPECT_EQ(r.out, "") << kind;
    EXPECT_EQ(r.err, "対象地番をクリックしてください\n") << kind;
  }
  const CliRun precision = run_cli({"print", "precision", "--ops", "--regno-order", path});
  EXPECT_EQ(precision.status, 1);
  EXPECT_EQ(precision.err, "名称順並替えにチェックを入れ、ＳＩＭＡファイルを読み直してください\n");

  // A range of 0 searches nothing: the message says so, no printing, and no failure. A range
  // that is no number is a usage error.
  const CliRun none = run_cli({"print", "range", "--ops", "--range", "0", "--all", path});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(
      none.err,
      "座標抽出範囲が 0 m なので、範囲内座標は印刷しません。\n0 より大きい距離を入力してください"
      "（0 は、ＳＩＭＡテキストとプロットに画地の点だけを出力する指定です）。\n");
  const CliRun letters = run_cli({"print", "range", "--ops", "--range", "abc", "--all", path});
  EXPECT_EQ(letters.status, 2);
  EXPECT_NE(letters.err.find("座標抽出範囲「abc」は数ではありません"), std::string::npos);

  // 50 mm: a capacity of 5 for the area list, three parcel lines a page: two parcels fit.
  EXPECT_EQ(count(run_cli({"print", "list", "--ops", "--page-height", "50", path}).out, "page\n"),
            0u);
  // 45 mm: two parcel lines a page, so the total stands alone on a second page.
  EXPECT_EQ(count(run_cli({"print", "list", "--ops", "--page-height", "45", path}).out, "page\n"),
            1u);
  EXPECT_EQ(run_cli({"print", "list", "--ops", "--page-height", "abc", path}).status, 2);
}

#ifdef KELVARA_CLI_PDF
TEST(CliPrint, PdfFile) {
  testing::TempDir dir;
  const auto path = small_file(dir);
  const std::string pdf = dir.file("sheet.pdf");
  const CliRun sheet = run_cli({"print", "sheet", "--pdf", pdf, "--all", path});
  EXPECT_EQ(sheet.status, 0);
  EXPECT_EQ(sheet.out, "");
  EXPECT_EQ(testing::read_bytes(pdf).substr(0, 5), "%PDF-");

  // Nothing in range: the message, and a failure, since the file asked for is not written.
  const std::string empty = dir.file("range.pdf");
  const CliRun none = run_cli({"print", "range", "--pdf", empty, "--range", "0", "--all", path});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(
      none.err,
      "座標抽出範囲が 0 m なので、範囲内座標は印刷しません。\n0 より大きい距離を入力してください"
      "（0 は、ＳＩＭＡテキストとプロットに画地の点だけを出力する指定です）。\n");
  EXPECT_FALSE(std::filesystem::exists(empty));

  const std::string missing = dir.file("no/such/folder/list.pdf");
  const CliRun failed = run_cli({"print", "list", "--pdf", missing, path});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "ファイル「" + missing +
                            "」に書き込めませんでした（フォルダーが見つかりません）。"
                            "ファイルは作成も変更もしていません。\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}
#endif

}  // namespace
}  // namespace kelvara
