/*
 * Tests the plain-text layer: TextReader splitting text into fields and lines, CP932 encoding and
 * decoding, write_text_file replacing a file whole or leaving it as it was, and the naming of
 * output files. The reader tests feed strings straight to TextReader, and fields_of() drains a
 * reader field by field until at_end(). The CP932 tests check that encoding is the same piece by
 * piece as whole and that unmappable characters become '?' and are counted. The write tests use a
 * temporary folder and a simulated full disk.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/cp932.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

std::vector<std::string> fields_of(const std::string& text) {
  TextReader reader(text);
  std::vector<std::string> fields;
  while (!reader.at_end()) fields.emplace_back(reader.read_field());
  return fields;
}

TEST(TextReader, FieldsAreSeparatedByCommasAndLineEnds) {
  // A comma just before a line end gives an empty field ("3," then CR LF), but the final "Z00,"
  // opens no field after it.
  EXPECT_EQ(fields_of("A01,1,K1,2.5,3,\r\nZ00,"),
            (std::vector<std::string>{"A01", "1", "K1", "2.5", "3", "", "Z00"}));
  // Blanks and tabs around a field are dropped, a closed mark keeps its comma, and the " x" after
  // the closing mark is lost.
  EXPECT_EQ(fields_of("  a ,\t\"b, c\" x,d\ne\rf"),
            (std::vector<std::string>{"a", "b, c", "d", "e", "f"}));
  // A mark that is not closed on its line is an ordinary character: the field ends at the
  // comma as any other, and the next line's record is not taken into it.
  EXPECT_EQ(fields_of("\"open,\r\nnext"), (std::vector<std::string>{"\"open", "", "next"}));
  EXPECT_EQ(fields_of("A01,1,\"K1,0,0,\nA01,2"),
            (std::vector<std::string>{"A01", "1", "\"K1", "0", "0", "", "A01", "2"}));
  // Two commas give two empty fields, not three, for the same reason as the final "Z00," above.
  EXPECT_EQ(fields_of(",,"), (std::vector<std::string>{"", ""}));
}

TEST(TextReader, ANulByteIsAnOrdinaryCharacter) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs in the strings; without it the literal would end at the first one.
  EXPECT_EQ(fields_of("a\0b,\0\r\nc\0"s), (std::vector<std::string>{"a\0b"s, "\0"s, "c\0"s}));
  TextReader reader("x\0y\nz\0"s);
  EXPECT_EQ(reader.read_line(), "x\0y"s);
  EXPECT_EQ(reader.read_line(), "z\0"s);
  EXPECT_TRUE(reader.at_end());
}

TEST(TextReader, LinesEndAtCrLfLfOrCr) {
  TextReader reader("one\r\ntwo\nthree\rfour");
  std::vector<std::string> lines;
  while (!reader.at_end()) lines.emplace_back(reader.read_line());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  // line_number counts every line read, including the last one, which has no ending.
  EXPECT_EQ(reader.line_number(), 4u);
}

TEST(Cp932, EncodingPieceByPieceGivesTheSameBytes) {
  // ASCII, Japanese, half-width katakana, characters CP932 cannot hold and bytes that are no
  // UTF-8, in every order: the whole text encodes as its pieces do one by one.
  const std::vector<std::string> pieces = {"A01,12,", "地番", "ｶﾞ", "😀", "\xff", "\xc0\xaf",
                                           "\\~",     "①",    "－", "x", "\r\n", "é"};
  // A fixed seed makes the 300 random orders the same on every run.
  std::mt19937 rng(932);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::string expected;
    std::size_t unmappable = 0;
    for (int i = 0; i < 12; ++i) {
      const std::string& piece = pieces[rng() % pieces.size()];
      text += piece;
      const auto encoded = encode_cp932(piece);
      expected += encoded.bytes;
      unmappable += encoded.unmappable;
    }
    const auto whole = encode_cp932(text);
    ASSERT_EQ(whole.bytes, expected) << text;
    ASSERT_EQ(whole.unmappable, unmappable) << text;
  }
  // The invalid byte becomes one '?', and the character after it encodes as it would alone.
  EXPECT_EQ(encode_cp932("\xff地").bytes, "?\x92\x6e");
}

TEST(Cp932, RoundTripsJapaneseAndKeepsBackslashAndTilde) {
  const std::string text = "地番\\~ｾｲ－１　①";
  const auto bytes = encode_cp932(text);
  EXPECT_EQ(bytes.unmappable, 0u);
  // Each of 地番 takes two bytes, so bytes 4 and 5 are the backslash and tilde, kept as they are.
  EXPECT_EQ(bytes.bytes.substr(4, 2), "\\~");
  EXPECT_EQ(decode_cp932(bytes.bytes).text, text);
  const auto bad = encode_cp932("a😀b");
  // The emoji is one character and so counts once.
  EXPECT_EQ(bad.bytes, "a?b");
  EXPECT_EQ(bad.unmappable, 1u);
}

TEST(WriteTextFile, WritesShiftJisAndReplacesWholeFiles) {
  testing::TempDir dir;
  const std::string path = dir.file("out.txt");
  EXPECT_FALSE(write_text_file(path, "一,2\r\n").has_value());
  EXPECT_EQ(testing::read_bytes(path), "\x88\xea,2\r\n");
  EXPECT_FALSE(write_text_file(path, "x\r\n").has_value());
  EXPECT_EQ(testing::read_bytes(path), "x\r\n");
  // Only the file itself remains in the folder, so no temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteTextFile, FailuresNameThePathAndLeaveTheOldFile) {
  testing::TempDir dir;
  const std::string path = dir.file("keep.txt");
  testing::write_bytes(dir, "keep.txt", "old");

  const auto full = [&path] {
    // The fault lives only inside the lambda, so the reads below run without it.
    const testing::WriteFault full_disk(ENOSPC);
    return write_text_file(path, "new");
  }();
  ASSERT_TRUE(full.has_value());
  EXPECT_NE(full->find(path), std::string::npos);
  EXPECT_NE(full->find("空き容量"), std::string::npos);
  EXPECT_EQ(testing::read_bytes(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  const auto folder = write_text_file(dir.path().string(), "x");
  ASSERT_TRUE(folder.has_value());
  EXPECT_NE(folder->find("フォルダー"), std::string::npos);

  // A missing parent folder gives an error rather than a file.
  EXPECT_TRUE(write_text_file(dir.file("no/such/dir.txt"), "x").has_value());
}

TEST(FileName, LastComponentOfEitherSeparator) {
  EXPECT_EQ(file_name_of("/a/b/c.SIM"), "c.SIM");
  EXPECT_EQ(file_name_of("C:\\a\\d.SIM"), "d.SIM");
  EXPECT_EQ(file_name_of("e.SIM"), "e.SIM");
}

// An output is offered beside its survey, named from the survey and the output, for either
// separator; with no survey loaded, the output's name alone.
TEST(FileName, OutputsAreNamedFromTheSurveyBesideIt) {
  struct Case {
    const char* survey;
    const char* output;
    const char* suffix;
    const char* preset;
  };
  // Only the file name's last suffix is replaced (a.b and survey.v2 keep their dots), an empty
  // output name leaves the survey's name alone, and no survey gives the output name alone.
  const Case cases[] = {
      {"/jobs/b/sample-district.SIM", "面積計算書", "pdf",
       "/jobs/b/sample-district_面積計算書.pdf"},
      {"C:\\jobs\\東町.sim", "面積一覧", "txt", "C:\\jobs\\東町_面積一覧.txt"},
      {"/jobs/a.b/survey.v2.SIM", "抽出", "SIM", "/jobs/a.b/survey.v2_抽出.SIM"},
      {"/jobs/a/NOSUFFIX", "", "pdf", "/jobs/a/NOSUFFIX.pdf"},
      {"", "精度管理表", "txt", "精度管理表.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output_file_preset(c.survey, c.output, c.suffix), c.preset) << c.survey;
}

}  // namespace
}  // namespace kelvara
