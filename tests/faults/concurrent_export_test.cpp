// Two surveyors (or two scripts) exporting to the same new file at the same moment, neither
// told to overwrite: one file is written whole and said so; the other is refused with a
// message naming the path, never a second 登録しました over a file that is then replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/test_support.h"

namespace kelvara {
namespace {

#ifdef KELVARA_CLI_PROGRAM
TEST(ConcurrentExport, OfTwoExportsToOneNewNameOneWinsAndTheOtherIsTold) {
  testing::TempDir dir;
  const std::string input = std::string(KELVARA_TEST_DATA) + "/district-600.SIM";
  const std::string target = dir.file("shared.SIM");
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(target);
    std::string script;
    for (const char* n : {"1", "2"}) {
      script += std::string("( '") + KELVARA_CLI_PROGRAM + "' export --all --range 5 -o '" +
                target + "' '" + input + "' 2>'" + dir.file(std::string("err") + n) +
                "'; echo $? >'" + dir.file(std::string("status") + n) + "' ) & ";
    }
    script += "wait";
    ASSERT_EQ(std::system(script.c_str()), 0);
    int winners = 0;
    for (const char* n : {"1", "2"}) {
      const std::string status = testing::read_bytes(dir.file(std::string("status") + n));
      const std::string err = testing::read_bytes(dir.file(std::string("err") + n));
      if (status == "0\n") {
        ++winners;
        EXPECT_EQ(err, "登録しました\n");
      } else {
        EXPECT_EQ(status, "1\n");
        EXPECT_NE(err.find(target), std::string::npos) << err;
        EXPECT_EQ(err.find("登録しました"), std::string::npos) << err;
      }
    }
    EXPECT_EQ(winners, 1);
    const std::string written = testing::read_bytes(target);
    EXPECT_TRUE(written.starts_with("Z00,,\r\n") && written.ends_with("\r\nZ00,\r\n"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5);
  }
}
#endif

}  // namespace
}  // namespace kelvara
