// Standard output as a failing target: a stream that refuses every byte, one that fails only
// when flushed (a full disk behind a buffer), and for the real program /dev/full and a closed
// descriptor. Every command that writes there ends with exit status 1 and says so; the export
// does not say 登録しました.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <streambuf>

#include "app/cli/cli.h"
#include "tests/faults/writers.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

constexpr const char* kStdoutFailed = "標準出力に書き込めませんでした";

// Refuses every byte at once.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Takes bytes into its buffer and fails when they are to be written out.
class FailingFlushBuffer : public std::streambuf {
 public:
  FailingFlushBuffer() { setp(space_, space_ + sizeof space_); }

 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  int sync() override { return -1; }

 private:
  char space_[1 << 20];
};

const std::vector<std::vector<std::string>> kStdoutCommands = {
    {"list"},
    {"clip", "--all"},
    {"plot-text", "--all"},
    {"tally", "--variant", "text"},
    {"area-list", "-o", "-"},
    {"export", "--all", "-o", "-"},
    {"precision-text", "-o", "-"},
    {"print", "list", "--ops"},
};

TEST(StandardOutput, AStreamThatFailsEndsEveryCommandWithAMessage) {
  testing::TempDir dir;
  const std::string input = testing::small_survey(dir);
  for (const auto& command : kStdoutCommands) {
    for (int kind = 0; kind < 2; ++kind) {
      RefusingBuffer refusing;
      auto flushing = std::make_unique<FailingFlushBuffer>();
      std::ostream out(kind == 0 ? static_cast<std::streambuf*>(&refusing) : flushing.get());
      std::ostringstream err;
      std::vector<std::string> args = command;
      args.push_back(input);
      const int status = cli::run(args, out, err);
      SCOPED_TRACE(command.front() + (kind == 0 ? ", refused at once" : ", refused on flush"));
      EXPECT_EQ(status, 1);
      EXPECT_NE(err.str().find(kStdoutFailed), std::string::npos) << err.str();
      EXPECT_EQ(err.str().find("登録しました"), std::string::npos) << err.str();
    }
  }
}

#ifdef KELVARA_CLI_PROGRAM
TEST(StandardOutput, TheProgramReportsAFullOrClosedStandardOutput) {
  testing::TempDir dir;
  const std::string input = testing::small_survey(dir);
  const std::string err_file = dir.file("err.txt");
  const std::pair<const char*, const char*> faults[] = {
      {">/dev/full", "（ディスクの空き容量が足りません）。"},
      {">&-", "（閉じられています）。"},
  };
  for (const auto& [redirect, reason] : faults) {
    for (const char* command : {"list", "export --all -o -"}) {
      const std::string line = std::string("'") + KELVARA_CLI_PROGRAM + "' " + command + " '" +
                               input + "' " + redirect + " 2>'" + err_file + "'";
      const int status = std::system(line.c_str());
      SCOPED_TRACE(line);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(testing::read_bytes(err_file), kStdoutFailed + std::string(reason) + "\n");
    }
  }
}
#endif

}  // namespace
}  // namespace kelvara
