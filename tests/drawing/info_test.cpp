#include "drawing/info.h"

#include <gtest/gtest.h>

namespace kelvara::drawing {
namespace {

constexpr const char* kGood = R"(district = "試験市試験町"
zone = 9
surveyed = 2026-11-20
drawn = "2026-11-25"
applicant = "山田太郎"
author = "土地家屋調査士 鈴木一郎"
[land_category]
"1-1" = "宅地"
[markers]
K1 = "コンクリート杭"
"K2'" = "なし"
[control_points]
T1 = "4級基準点"
[neighbours]
"125-9" = "K1,K2'"
)";

TEST(DrawingInfo, ReadsEveryKeyAndWritesItBack) {
  const InfoRead read = parse_info(kGood, "a.drawing.toml");
  ASSERT_TRUE(read.info) << read.error;
  const DrawingInfo& info = *read.info;
  EXPECT_EQ(info.district, "試験市試験町");
  EXPECT_EQ(info.zone, 9);
  ASSERT_TRUE(info.surveyed && info.drawn);
  EXPECT_EQ(era_date_text(*info.surveyed), "令和8年11月20日");
  EXPECT_EQ(info.drawn->day, 25);
  EXPECT_EQ(info.land_category.at("1-1"), "宅地");
  EXPECT_EQ(info.markers.at("K2'"), "なし");
  EXPECT_EQ(info.control_points.at("T1"), "4級基準点");
  EXPECT_EQ(info.neighbours.at("125-9"), "K1,K2'");
  // The written form reads back the same, quotes and all.
  DrawingInfo odd = info;
  odd.applicant = "株式会社 \"山田\" \\ 支店";
  const InfoRead again = parse_info(info_text(odd), "b");
  ASSERT_TRUE(again.info) << again.error;
  EXPECT_EQ(*again.info, odd);
}

// The lot before a division and its registered area: written only for a division, read back
// as written, the area in the register's form whichever way the surveyor typed it.
TEST(DrawingInfo, TheLotBeforeADivisionReadsBackInTheRegistersForm) {
  EXPECT_EQ(info_text(DrawingInfo{}).find("[division]"), std::string::npos);
  DrawingInfo divided;
  divided.divided_lot = "101";
  divided.divided_area = "600.50";
  const InfoRead back = parse_info(info_text(divided), "d");
  ASSERT_TRUE(back.info) << back.error;
  EXPECT_EQ(*back.info, divided);
  const std::pair<const char*, const char*> areas[] = {
      {"\"600.50\"", "600.50"}, {"\"600.5\"", "600.50"},  {"600.5", "600.50"},
      {"1234", "1234"},         {"\"１２３４\"", "1234"}, {"\"\"", ""},
  };
  for (const auto& [written, expected] : areas) {
    const InfoRead read =
        parse_info("[division]\nlot = \"101\"\narea = " + std::string(written) + "\n", "d");
    ASSERT_TRUE(read.info) << written << ": " << read.error;
    EXPECT_EQ(read.info->divided_area, expected) << written;
    EXPECT_EQ(read.info->divided_lot, "101");
  }
}

// A malformed file is refused with the file, the line and the key.
TEST(DrawingInfo, ErrorsNameTheFileLineAndKey) {
  struct Case {
    const char* text;
    std::vector<const char*> expected;
  };
  const Case cases[] = {
      {"district = \"x\"\nzone = 20\n", {"f.toml の 2 行目", "キー「zone」", "1 から 19"}},
      {"zone = \"9\"\n", {"1 行目", "キー「zone」"}},
      {"\n\nsurveyed = 2026-02-30\n", {"3 行目", "キー「surveyed」"}},
      {"drawn = \"2026-02-30\"\n", {"1 行目", "キー「drawn」", "2026-11-20 の形"}},
      {"drawn = \"R8.11.25\"\n", {"1 行目", "キー「drawn」"}},
      {"author = 3\n", {"1 行目", "キー「author」", "文字列"}},
      {"writer = \"x\"\n", {"1 行目", "キー「writer」", "使えません"}},
      {"[markers]\nK1 = 1\n", {"2 行目", "キー「markers.K1」"}},
      {"markers = \"K1\"\n", {"1 行目", "キー「markers」", "表"}},
      {"district = \"x\n", {"f.toml の 1 行目", "キー「district」", "TOML として読めません"}},
      {"[division]\nlot = \"1\"\narea = \"600.505\"\n",
       {"3 行目", "キー「division.area」", "2 桁"}},
      {"[division]\narea = \"六百\"\n", {"2 行目", "キー「division.area」"}},
      {"[division]\narea = -5\n", {"2 行目", "キー「division.area」"}},
      {"[division]\narea = 600.125\n", {"2 行目", "キー「division.area」"}},
      {"[division]\nlots = \"1\"\n", {"2 行目", "キー「division.lots」", "使えません"}},
      {"division = \"1\"\n", {"1 行目", "キー「division」", "表"}},
      // One lot written in full- and half-width forms with two land categories: both lines.
      {"[land_category]\n\"２７２－１\" = \"畑\"\n\"272-1\" = \"宅地\"\n",
       {"2 行目と 3 行目", "「２７２－１」と「272-1」", "「畑」と「宅地」"}},
      // The TOML library's own reasons come out in Japanese, with no English left.
      {"district \"x\"\n", {"1 行目", "= がありません"}},
      {"zone = 9\nzone = 8\n", {"2 行目", "二度"}},
      {"author = \n", {"1 行目", "値がありません"}},
  };
  for (const Case& c : cases) {
    const InfoRead read = parse_info(c.text, "f.toml");
    EXPECT_FALSE(read.info) << c.text;
    for (const char* part : c.expected) {
      EXPECT_NE(read.error.find(part), std::string::npos) << c.text << " -> " << read.error;
    }
  }
  // Characters beyond ASCII outside quotes (where TOML has none) are refused before the
  // parser sees them, whatever they are.
  for (const char* text :
       {"distr\u00AFct = \"x\"\n", "district = \"x\"\u3001\n", "\n\nzone = 9 \u00D7\n",
        "作成者 = \"x\"\n", "district = \"\"\"a\\\n  \u3001\"\"\"\n",
        "district = \"\"\"a\\\u01BE\u3001\"\"\"\n", "district = \"a\\ \u3001\"\n"}) {
    const InfoRead read = parse_info(text, "f.toml");
    EXPECT_FALSE(read.info) << text;
    EXPECT_NE(read.error.find("行目"), std::string::npos) << read.error;
  }
  EXPECT_TRUE(parse_info("# 、× é\ndistrict = \"、×\"  # 、\napplicant = '、'\n"
                         "author = \"\"\"\n、\"\"\"\n",
                         "f.toml")
                  .info);

  for (const Case& c : cases) {
    const InfoRead read = parse_info(c.text, "f.toml");
    EXPECT_EQ(read.error.find("expected"), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find("redefine"), std::string::npos) << read.error;
  }
  // The same category under both forms is one entry said twice, which holds.
  EXPECT_TRUE(
      parse_info("[land_category]\n\"２７２－１\" = \"畑\"\n\"272-1\" = \"畑\"\n", "f").info);

  const InfoRead missing = read_info("/nonexistent/x.drawing.toml");
  EXPECT_FALSE(missing.info);
  EXPECT_NE(missing.error.find("/nonexistent/x.drawing.toml"), std::string::npos);
}

// A file saved by an editor that writes UTF-8 with a byte order mark reads as without it.
TEST(DrawingInfo, AByteOrderMarkIsNoPartOfTheText) {
  const InfoRead read = parse_info("\xEF\xBB\xBF" + std::string(kGood), "bom.toml");
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(*read.info, *parse_info(kGood, "plain.toml").info);
  // Only at the start: further on it is a character outside quotes, as any other.
  EXPECT_FALSE(parse_info("zone = 9\n\xEF\xBB\xBF", "f").info);
}

// Blanks, half- or full-width, are no value.
TEST(DrawingInfo, AValueOfOnlyBlanksIsBlank) {
  for (const char* text : {"", " ", "\u3000", " \u3000\t\u3000 "}) EXPECT_TRUE(blank_value(text));
  for (const char* text : {"a", "\u3000山田", "x "}) EXPECT_FALSE(blank_value(text));
  // A mark kind of blanks is no mark, as なし is.
  EXPECT_TRUE(no_marker("\u3000"));
  EXPECT_FALSE(no_marker("金属標"));
}

TEST(DrawingInfo, NamesDatesAndZones) {
  struct PathCase {
    const char* survey;
    const char* info;
  };
  for (const PathCase& c :
       {PathCase{"/d/NAME.SIM", "/d/NAME.drawing.toml"}, PathCase{"a.sim", "a.drawing.toml"},
        PathCase{"/d.x/name", "/d.x/name.drawing.toml"},
        PathCase{"C:\\s\\地区.SIM", "C:\\s\\地区.drawing.toml"}}) {
    EXPECT_EQ(default_info_path(c.survey), c.info);
  }
  EXPECT_EQ(era_date_text(Date{2019, 5, 1}), "令和元年5月1日");
  EXPECT_EQ(era_date_text(Date{2019, 4, 30}), "平成31年4月30日");
  EXPECT_EQ(era_date_text(Date{1989, 1, 8}), "平成元年1月8日");
  EXPECT_EQ(zone_text(9), "第Ⅸ系");
  EXPECT_EQ(zone_text(2), "第Ⅱ系");
  EXPECT_EQ(zone_text(0), "");
  EXPECT_FALSE(valid_date(Date{2025, 2, 29}));
  EXPECT_TRUE(valid_date(Date{2024, 2, 29}));
}

TEST(DrawingInfo, TemplateReadsBackWithEveryCornerUnderMarkers) {
  const std::string text = info_template({"1-1"}, {"K1", "K2'"}, {"T1"});
  const InfoRead read = parse_info(text, "t");
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->land_category.at("1-1"), "");
  EXPECT_EQ(read.info->markers.size(), 2u);
  EXPECT_TRUE(read.info->control_points.empty());  // candidates are commented out
  EXPECT_NE(text.find("# \"T1\" = \"\""), std::string::npos);
  // The neighbours' section is there to fill in, its example commented out.
  EXPECT_TRUE(read.info->neighbours.empty());
  EXPECT_NE(text.find("[neighbours]\n# \"125-9\" = \"K5,K6\""), std::string::npos);
  for (const char* key : {"district", "zone", "surveyed", "drawn", "applicant", "author"}) {
    EXPECT_NE(text.find(std::string("\n") + key + " = "), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace kelvara::drawing
