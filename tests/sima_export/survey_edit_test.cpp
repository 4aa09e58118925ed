// A surveyor's file written again with a command's changes: every line the command did not change
// comes out byte for byte and in its place; changed and new records in the writer's form.
#include "sima_export/survey_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/scripted.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

std::string file_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return encode_cp932(text).bytes;
}

struct Source {
  std::string bytes;
  SurveyStore store;
  SourceRecords records;
  explicit Source(const std::vector<std::string>& lines) : bytes(file_of(lines)) {
    ScriptedMessages messages;
    EXPECT_EQ(load_sima_source(store, bytes, "source.SIM", false, messages, records).status,
              LoadStatus::kLoaded);
  }
};

SurveyStore loaded(const std::vector<std::string>& lines) {
  SurveyStore store;
  ScriptedMessages messages;
  EXPECT_EQ(load_sima_bytes(store, file_of(lines), "edited.SIM", false, messages).status,
            LoadStatus::kLoaded);
  return store;
}

// A survey as field software writes it: a work title, records the program does not read, a lot
// named with full-width digits, blank heights, points out of their numbers' order, a C03 between
// the lots.
const std::vector<std::string> kSurvey = {
    "G00,01,東原の分筆,",
    "Z01,測量会社,",
    "A00,",
    "A01,1,K1,0.000,0.000,,",
    "A01,3,K3,20.000,30.000,12.345,",
    "A01,2,K2,0.000,30.000,,",
    "A01,     4,K4        ,    20.000,     0.000,,",
    "A01,5,K5,0.000,50.000,,",
    "A01,6,K6,20.000,50.000,,",
    "A99,",
    "D00,2,東原第１,1,",
    "B01,1,K1,",
    "B01,2,K2,",
    "B01,3,K3,",
    "B01,4,K4,",
    "D99,",
    "C03,2,3,30.000,",
    "D00,1,東原第２,1,",
    "B01,2,K2,",
    "B01,5,K5,",
    "B01,6,K6,",
    "B01,3,K3,",
    "D99,",
    "X99,未知の記録,",
    "Z00,",
};

// 東原第１ cut along N1-N2: its first piece keeps its name, the second is new, and the
// neighbour 東原第２ takes N2 on its side K3-K2.
SurveyStore divided_survey() {
  return loaded({
      "A01,1,K1,0,0,",
      "A01,2,K2,0,30,",
      "A01,3,K3,20,30,",
      "A01,4,K4,20,0,",
      "A01,5,K5,0,50,",
      "A01,6,K6,20,50,",
      "A01,7,N1,10,0,",
      "A01,8,N2,10,30,",
      "D00,2,東原第１,1,",
      "B01,1,",
      "B01,2,",
      "B01,8,",
      "B01,7,",
      "D00,1,東原第２,1,",
      "B01,2,",
      "B01,5,",
      "B01,6,",
      "B01,3,",
      "B01,8,",
      "D00,3,②,1,",
      "B01,7,",
      "B01,8,",
      "B01,3,",
      "B01,4,",
  });
}

TEST(SurveyEdit, ADivisionAddsItsPointsAndPiecesAndKeepsEveryOtherLine) {
  const Source source(kSurvey);
  // The lot 東原第１ cut along N1-N2: its first piece keeps its name, the second is new, and the
  // neighbour 東原第２ takes N2 on its side K3-K2.
  const SurveyStore divided = divided_survey();
  const EditedSurvey edited = edited_survey(source.bytes, source.records, source.store, divided);
  ASSERT_FALSE(edited.error) << *edited.error;
  EXPECT_EQ(edited.bytes, file_of({
                              "G00,01,東原の分筆,",
                              "Z01,測量会社,",
                              "A00,",
                              "A01,1,K1,0.000,0.000,,",
                              "A01,3,K3,20.000,30.000,12.345,",
                              "A01,2,K2,0.000,30.000,,",
                              "A01,     4,K4        ,    20.000,     0.000,,",
                              "A01,5,K5,0.000,50.000,,",
                              "A01,6,K6,20.000,50.000,,",
                              "A01,7,N1,10.000,0.000,0.000,",
                              "A01,8,N2,10.000,30.000,0.000,",
                              "A99,",
                              "D00,2,東原第１,1,",
                              "B01,1,K1,",
                              "B01,2,K2,",
                              "B01,8,N2,",
                              "B01,7,N1,",
                              "D99,",
                              "C03,2,3,30.000,",
                              "D00,1,東原第２,1,",
                              "B01,2,K2,",
                              "B01,5,K5,",
                              "B01,6,K6,",
                              "B01,3,K3,",
                              "B01,8,N2,",
                              "D99,",
                              "D00,3,②,1,",
                              "B01,7,N1,",
                              "B01,8,N2,",
                              "B01,3,K3,",
                              "B01,4,K4,",
                              "D99,",
                              "X99,未知の記録,",
                              "Z00,",
                          }));
  // Nothing changed: the file as it was.
  EXPECT_EQ(edited_survey(source.bytes, source.records, source.store, source.store).bytes,
            source.bytes);
}

TEST(SurveyEdit, AMovedPointKeepsItsLineButForXAndY) {
  struct Case {
    const char* line;   // the point's record in the source
    const char* moved;  // the point's record after it moved to (21.5, -3)
  };
  const Case cases[] = {
      {"A01,4,K4,20.000,0.000,,", "A01,4,K4,21.500,-3.000,,"},
      {"A01,4,K4,20.000,0.000,7.250,機械高,", "A01,4,K4,21.500,-3.000,7.250,機械高,"},
      {"A01,     4,K4        ,    20.000,     0.000", "A01,     4,K4        ,21.500,-3.000"},
      // A record that shares its line: the line stays, a record after the last A01 takes its
      // place when the file is read.
      {"A01,9,K9,1,1,,A01,4,K4,20,0,,", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> lines = {
        "A01,1,K1,0,0,", c.line, "A01,2,K2,0,30,", "D00,1,1-1,1,", "B01,1,", "B01,2,", "B01,4,"};
    const Source source(lines);
    SurveyStore moved = source.store;
    moved.set_point(4, geometry::Point{21.5, -3});
    const EditedSurvey edited = edited_survey(source.bytes, source.records, source.store, moved);
    ASSERT_FALSE(edited.error) << *edited.error;
    std::vector<std::string> expected = lines;
    if (c.moved != nullptr) {
      expected[1] = c.moved;
    } else {
      expected.insert(expected.begin() + 3, "A01,4,K4,21.500,-3.000,0.000,");
    }
    EXPECT_EQ(edited.bytes, file_of(expected));
    const SurveyStore back = loaded({decode_cp932(edited.bytes).text});
    EXPECT_EQ(back.point(4), (geometry::Point{21.5, -3}));
  }
}

// Field software writes a side record (C03: the side's length and bearing) after each corner. A
// side split by a new corner, or a boundary written anew, loses its record; the other sides keep
// theirs, and a new lot goes after the last lot's block, its side records and D99 included.
TEST(SurveyEdit, SideRecordsOfChangedSidesGoAndNewLotsFollowTheLastBlock) {
  const Source source({
      "A01,1,K1,0.000,0.000,,",   "A01,2,K2,0.000,30.000,,",
      "A01,3,K3,20.000,30.000,,", "A01,4,K4,20.000,0.000,,",
      "A01,5,K5,0.000,50.000,,",  "A01,6,K6,20.000,50.000,,",
      "D00,2,東原第１,1,",        "B01,1,K1,",
      "C03,30.000,90.0000,",      "B01,2,K2,",
      "C03,20.000,0.0000,",       "B01,3,K3,",
      "C03,30.000,270.0000,",     "B01,4,K4,",
      "C03,20.000,180.0000,",     "D99,",
      "D00,1,東原第２,1,",        "B01,2,K2,",
      "C03,20.000,90.0000,",      "B01,5,K5,",
      "C03,20.000,0.0000,",       "B01,6,K6,",
      "C03,20.000,270.0000,",     "B01,3,K3,",
      "C03,20.000,180.0000,",     "D99,",
  });
  const EditedSurvey edited =
      edited_survey(source.bytes, source.records, source.store, divided_survey());
  ASSERT_FALSE(edited.error) << *edited.error;
  EXPECT_EQ(edited.bytes, file_of({
                              "A01,1,K1,0.000,0.000,,",
                              "A01,2,K2,0.000,30.000,,",
                              "A01,3,K3,20.000,30.000,,",
                              "A01,4,K4,20.000,0.000,,",
                              "A01,5,K5,0.000,50.000,,",
                              "A01,6,K6,20.000,50.000,,",
                              "A01,7,N1,10.000,0.000,0.000,",
                              "A01,8,N2,10.000,30.000,0.000,",
                              "D00,2,東原第１,1,",
                              "B01,1,K1,",
                              "B01,2,K2,",
                              "B01,8,N2,",
                              "B01,7,N1,",
                              "D99,",
                              "D00,1,東原第２,1,",
                              "B01,2,K2,",
                              "C03,20.000,90.0000,",
                              "B01,5,K5,",
                              "C03,20.000,0.0000,",
                              "B01,6,K6,",
                              "C03,20.000,270.0000,",
                              "B01,3,K3,",
                              "B01,8,N2,",
                              "D99,",
                              "D00,3,②,1,",
                              "B01,7,N1,",
                              "B01,8,N2,",
                              "B01,3,K3,",
                              "B01,4,K4,",
                              "D99,",
                          }));
}

}  // namespace
}  // namespace kelvara
