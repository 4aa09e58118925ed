// The file layer under what a shared office machine does to it: two programs writing one new
// name at once, a job stopped by a signal, inputs that are no ordinary file or far too large,
// and the words it gives for the system's errors.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/text_file.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Runs a test once with unnamed temporary files (where the system has them) and once with
// named ones, as on file systems without unnamed files.
class BothTemporaryKinds : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { testing::use_named_temporaries(GetParam()); }
  void TearDown() override { testing::use_named_temporaries(false); }
};

INSTANTIATE_TEST_SUITE_P(FileIo, BothTemporaryKinds, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "named" : "unnamed"; });

TEST_P(BothTemporaryKinds, OfTwoWritersToOneNewNameTheSecondIsToldItLost) {
  testing::TempDir dir;
  const std::string target = dir.file("new.SIM");
  file_io::OutputFile first;
  file_io::OutputFile second;
  ASSERT_FALSE(first.open(target, file_io::Existing::kKeep));
  ASSERT_FALSE(second.open(target, file_io::Existing::kKeep));
  EXPECT_TRUE(first.write("first"));
  EXPECT_TRUE(second.write("second"));
  EXPECT_FALSE(first.commit());
  const auto lost = second.commit();
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->fault, file_io::Fault::kExists);
  EXPECT_EQ(testing::read_bytes(target), "first");
  EXPECT_EQ(entries(dir.path()), 1u);

  // Replacing writers both succeed; the last one placed wins, whole.
  file_io::OutputFile a;
  file_io::OutputFile b;
  ASSERT_FALSE(a.open(target, file_io::Existing::kReplace));
  ASSERT_FALSE(b.open(target, file_io::Existing::kReplace));
  a.write("from a");
  b.write("from b");
  EXPECT_FALSE(b.commit());
  EXPECT_FALSE(a.commit());
  EXPECT_EQ(testing::read_bytes(target), "from a");
  EXPECT_EQ(entries(dir.path()), 1u);
}

// The files of one result: all placed, or, when one cannot take its place, every one before it
// put back as it was (an old file with its old content, a new one gone), with nothing left beside
// them. A set of one is the plain commit.
TEST_P(BothTemporaryKinds, FilesOfOneResultArePlacedAllOrNone) {
  testing::TempDir dir;
  const std::string a = testing::write_bytes(dir, "a.SIM", "old a");
  const std::string b = dir.file("b.drawing.toml");
  const std::string c = testing::write_bytes(dir, "c.pdf", "old c");
  // b is a new name, taken only while free.
  const auto write_set = [&] {
    std::vector<file_io::OutputFile> files(3);
    std::vector<file_io::OutputFile*> set;
    for (const std::string* path : {&a, &b, &c}) {
      file_io::OutputFile& file = files[set.size()];
      EXPECT_FALSE(
          file.open(*path, path == &b ? file_io::Existing::kKeep : file_io::Existing::kReplace));
      file.write("new " + testing::utf8_path(testing::fs_path(*path).filename()));
      set.push_back(&file);
    }
    return file_io::commit_together(set);
  };
  struct Fault {
    const char* suffix;
    std::size_t failed;
  };
  for (const Fault fault : {Fault{"c.pdf", 2}, Fault{"b.drawing.toml", 1}, Fault{"a.SIM", 0}}) {
    SCOPED_TRACE(fault.suffix);
    const testing::PlaceFault refused(fault.suffix, EIO);
    const auto failed = write_set();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->file, fault.failed);
    EXPECT_EQ(failed->error.fault, file_io::Fault::kIoError);
    EXPECT_EQ(testing::read_bytes(a), "old a");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(testing::read_bytes(c), "old c");
    EXPECT_EQ(entries(dir.path()), 2u);
  }
  EXPECT_FALSE(write_set());
  EXPECT_EQ(testing::read_bytes(a), "new a.SIM");
  EXPECT_EQ(testing::read_bytes(b), "new b.drawing.toml");
  EXPECT_EQ(testing::read_bytes(c), "new c.pdf");
  EXPECT_EQ(entries(dir.path()), 3u);
}

#ifndef _WIN32
TEST_P(BothTemporaryKinds, AnInterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const bool named = GetParam();
  // SIGKILL cannot be caught: only an unnamed temporary file is sure to vanish with it.
  const std::vector<int> signals = named ? std::vector<int>{SIGINT, SIGTERM, SIGHUP}
                                         : std::vector<int>{SIGINT, SIGTERM, SIGKILL};
  for (const int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    testing::TempDir dir;
    const std::string target = testing::write_bytes(dir, "old.pdf", "old");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      file_io::OutputFile file;
      if (file.open(target, file_io::Existing::kReplace)) ::_exit(3);
      file.write(std::string(1 << 20, 'x'));
      ::raise(sig);
      ::_exit(4);  // not reached
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(testing::read_bytes(target), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
  }
}
#endif

TEST(FileIo, JapaneseNamesAreWrittenReplacedAndRead) {
  testing::TempDir dir;
  const std::string path = dir.file("地番一覧（第２区）.SIM");
  for (const char* content : {"first", "second, longer than the first", "3"}) {
    file_io::OutputFile file;
    ASSERT_FALSE(file.open(path, file_io::Existing::kReplace));
    EXPECT_TRUE(file.write(content));
    EXPECT_FALSE(file.commit());
    const file_io::FileBytes read = file_io::read_whole_file(path);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.bytes, content);
  }
  EXPECT_TRUE(file_io::exists(path));
  EXPECT_EQ(entries(dir.path()), 1u);
}

// The temporary file beside a target of a long name takes the name's first characters whole: a
// character cut in two (a three-byte kanji in UTF-8, a surrogate pair in UTF-16) would give a
// file that a user finding it after a power cut sees as garbage, or that Windows cannot name.
TEST(FileIo, TheTemporaryFileOfALongJapaneseNameKeepsWholeCharacters) {
  testing::use_named_temporaries(true);
  struct Reset {
    ~Reset() { testing::use_named_temporaries(false); }
  } reset;
  testing::TempDir dir;
  std::string name;
  for (int i = 0; i < 39; ++i) name += "測";
  name += "𠮷";  // beyond the basic plane: two UTF-16 units
  for (int i = 0; i < 10; ++i) name += "量";
  const std::string path = dir.file(name + ".SIM");
  file_io::OutputFile file;
  ASSERT_FALSE(file.open(path, file_io::Existing::kReplace));
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    found.push_back(testing::utf8_path(entry.path().filename()));
  }
  ASSERT_EQ(found.size(), 1u);
  std::string expected = ".";
  expected.append(name, 0, name.find("量")).append(".kelvara-");
  EXPECT_TRUE(found[0].starts_with(expected)) << found[0];
  EXPECT_TRUE(file.write("x"));
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(testing::read_bytes(path), "x");
}

TEST(FileIo, PiecesOfAFileComeInOrderUntilAskedToStop) {
  testing::TempDir dir;
  std::string content;
  for (int i = 0; content.size() < (std::size_t{2} << 20) + 10; ++i)
    content += std::to_string(i) + ",";
  const std::string path = testing::write_bytes(dir, "pieces.xml", content);
  std::string joined;
  int pieces = 0;
  EXPECT_FALSE(file_io::read_file_pieces(path, file_io::kMaxInputBytes, [&](std::string_view p) {
    joined += p;
    return ++pieces > 0;
  }));
  EXPECT_EQ(joined, content);
  EXPECT_GT(pieces, 1);  // a file of 2 MB comes in several pieces
  pieces = 0;
  EXPECT_FALSE(file_io::read_file_pieces(path, file_io::kMaxInputBytes,
                                         [&](std::string_view) { return ++pieces < 1; }));
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(file_io::read_file_pieces(path, 100, [](std::string_view) { return true; })->fault,
            file_io::Fault::kTooLarge);
}

TEST(FileIo, InputsThatAreNoOrdinaryFileOrTooLargeAreRefusedAtOnce) {
  testing::TempDir dir;
  const std::string sparse = dir.file("huge.SIM");
  fs::resize_file(testing::write_bytes(dir, "huge.SIM", ""), file_io::kMaxInputBytes + 1);
  fs::create_directory(dir.path() / "folder.SIM");

  struct Case {
    std::string path;
    const char* reason;
  };
  std::vector<Case> cases = {
      {sparse, "256 MB を超えています"},
      {(dir.path() / "folder.SIM").string(), "フォルダーです"},
      {dir.file("missing.SIM"), "見つかりません"},
  };
#ifndef _WIN32
  const std::string fifo = dir.file("pipe.SIM");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  cases.push_back({fifo, "通常のファイルではありません"});  // the open once waited for ever
  cases.push_back({"/dev/zero", "通常のファイルではありません"});
  ::alarm(20);  // a read that blocks fails the test instead of hanging it
#endif
  for (const Case& c : cases) {
    const ReadResult read = read_text_file(c.path);
    EXPECT_FALSE(read.reader) << c.path;
    EXPECT_EQ(read.error, "ファイル「" + c.path + "」を読み込めません（" + c.reason + "）。");
    // The piecewise read of a parsed input refuses the same, before any piece.
    bool any_piece = false;
    const auto error = file_io::read_file_pieces(
        c.path, file_io::kMaxInputBytes, [&](std::string_view) { return any_piece = true; });
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(file_io::read_failure(c.path, *error), read.error);
    EXPECT_FALSE(any_piece) << c.path;
  }
#ifndef _WIN32
  ::alarm(0);
#endif
}

TEST(FileIo, SystemErrorsAreGivenInJapaneseWordedForReadOrWrite) {
  struct Case {
    int err;
    file_io::Access access;
    const char* words;
  };
  using file_io::Access;
  const Case cases[] = {
      {EACCES, Access::kRead, "読み込みの権限がありません"},
      {EACCES, Access::kWrite, "書き込みの権限がありません"},
      {EPERM, Access::kWrite, "書き込みの権限がありません"},
      {ENOENT, Access::kRead, "見つかりません"},
      {ENOENT, Access::kWrite, "フォルダーが見つかりません"},
      {ENOSPC, Access::kWrite, "ディスクの空き容量が足りません"},
#ifdef EDQUOT
      {EDQUOT, Access::kWrite, "ディスクの空き容量が足りません"},
#endif
      {EROFS, Access::kWrite, "読み取り専用の場所です"},
      {EIO, Access::kRead, "ディスクや装置が入出力エラーを返しました"},
      {EISDIR, Access::kRead, "フォルダーです"},
      {ENAMETOOLONG, Access::kWrite, "名前が長すぎます"},
      {ELOOP, Access::kRead, "シンボリックリンクが循環しています"},
      {EMFILE, Access::kRead, "開いているファイルが多すぎます"},
      {ENOMEM, Access::kRead, "メモリーが足りません"},
      {EFBIG, Access::kWrite, "この場所に置ける大きさを超えています"},
      {EBUSY, Access::kWrite, "ほかのプログラムが使用中です"},
      {EBADF, Access::kWrite, "閉じられています"},
      {EPIPE, Access::kWrite, "受け取る側のプログラムが終了しました"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_io::describe(file_io::error_from_errno(c.err), c.access), c.words)
        << std::strerror(c.err);
  }
  // The same words reach the message of a failed write.
  testing::TempDir dir;
  for (const Case& c : cases) {
    if (c.access != Access::kWrite) continue;
    const auto message = [&] {
      const testing::WriteFault fault(c.err);
      return write_text_file(dir.file("out.txt"), "text");
    }();
    ASSERT_TRUE(message);
    EXPECT_NE(message->find(c.words), std::string::npos) << *message;
    EXPECT_EQ(message->find(std::strerror(c.err)), std::string::npos) << *message;
  }
  EXPECT_EQ(entries(dir.path()), 0u);
}

}  // namespace
}  // namespace kelvara
