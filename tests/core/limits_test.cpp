// The load at and beyond the limits of its tables, and on damaged files: each gives its
// message, keeps nothing half-loaded, and writes nothing outside a table.
#include <gtest/gtest.h>

#include <string>

#include "core/ordering.h"
#include "core/sima_reader.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// Each call builds a fresh Loaded, so no case sees another case's store or messages. The outcome
// and the shown messages are kept for the test to check.
std::unique_ptr<testing::Loaded> load_bytes(const std::string& bytes) {
  auto loaded = std::make_unique<testing::Loaded>();
  loaded->outcome = load_sima_bytes(*loaded->store, bytes, "t.SIM", true, loaded->messages);
  return loaded;
}

// Builds one point record for each number from 1 to count, with X = n.5 and Y = -n, so X rises
// with the point number. For example, p = 3 gives "A01,3,P3,3.5,-3,\r\n". The 24 bytes reserved
// per record is only a size hint.
std::string points_text(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 24);
  for (int p = 1; p <= count; ++p) {
    const std::string n = std::to_string(p);
    text += "A01," + n + ",P" + n + "," + n + ".5,-" + n + ",\r\n";
  }
  return text;
}

TEST(Limits, EveryPointNumberAndEveryBoundarySlotLoad) {
  // Every point number up to the limit, one D00 parcel, then exactly kMaxVertices B01 records that
  // all name point 1, so the vertex table is filled to its last slot and no further.
  std::string text = points_text(SurveyStore::kMaxPointNo);
  text += "D00,1,1,1,\r\n";
  for (int v = 0; v < SurveyStore::kMaxVertices; ++v) text += "B01,1,\r\n";
  auto l = load_bytes(text);
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  EXPECT_TRUE(l->messages.shown.empty());
  // The X index is built after the load. Because X rises with the point number, the descending
  // order is the point numbers reversed.
  order_x_index(*l->store);
  const SurveyStore& s = *l->store;
  EXPECT_EQ(s.max_point_no, SurveyStore::kMaxPointNo);
  EXPECT_EQ(s.xsort_pt[1], SurveyStore::kMaxPointNo);  // the largest X first
  EXPECT_EQ(s.xsort_pt[SurveyStore::idx(SurveyStore::kMaxPointNo)], 1);
  EXPECT_EQ(s.vertex_count(1), SurveyStore::kMaxVertices);
  // vertex_next is the first free slot, one past the kMaxVertices slots used.
  EXPECT_EQ(s.vertex_next, SurveyStore::kMaxVertices + 1);
}

TEST(Limits, OneBoundaryRecordTooManyStopsTheLoadAndKeepsNothing) {
  std::string text = "A01,1,P1,0,0,\r\nD00,1,1,1,\r\n";
  // The loop runs with v <= kMaxVertices, which gives kMaxVertices + 1 records: one more than the
  // table holds.
  for (int v = 0; v <= SurveyStore::kMaxVertices; ++v) text += "B01,1,\r\n";
  auto l = load_bytes(text);
  EXPECT_EQ(l->outcome.status, LoadStatus::kLimitExceeded);
  ASSERT_EQ(l->messages.shown.size(), 1u);
  EXPECT_NE(l->messages.shown[0].find("499,999"), std::string::npos);
  // All three checks show the load was undone: no point numbers, no coordinate for point 1, and no
  // vertex in the first slot.
  EXPECT_EQ(l->store->max_point_no, 0);
  EXPECT_EQ(l->store->pt_state[1], kNoCoordinate);
  EXPECT_EQ(l->store->vertex_pt[1], 0);
}

TEST(Limits, DamagedFilesLoadWhatTheyCanOrSayWhy) {
  struct Case {
    const char* what;
    std::string bytes;
    LoadStatus status;
    std::size_t messages;
  };
  const std::string long_name(100'000, 'N');
  const Case cases[] = {
      {"a line of 100,000 characters",
       "A01,1," + long_name + ",1,2,\r\nD00,1," + long_name + ",1,\r\nB01,1,\r\n",
       LoadStatus::kLoaded, 0},
      {"only commas", std::string(5000, ','), LoadStatus::kNoPoints, 1},
      {"only line ends", std::string(5000, '\n'), LoadStatus::kNoPoints, 1},
      {"empty", "", LoadStatus::kNoPoints, 1},
      {"ends inside a point record", "A01,1,K1,1,2,\r\nA01,2,K2,3", LoadStatus::kLoaded, 1},
      {"ends after a record code", "A01,1,K1,1,2,\r\nA01", LoadStatus::kLoaded, 1},
      {"lead byte at the end", "A01,1,K1,1,2,\r\nD00,1,\x82", LoadStatus::kLoaded, 1},
      // Point 2 has no place in the tables: reported, and then undefined for its B01.
      {"huge numbers",
       "A01,1,K,3e38,-3e38,\r\nA01,2,K,1e308,1e308,\r\nA01,3,K,-3e38,0,\r\n"
       "D00,99999999999999999999,1e400,\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\n",
       LoadStatus::kLoaded, 2},
      {"NUL bytes", std::string("A01,1,K\0,1,2,\r\nD00\0,1,\r\n", 24), LoadStatus::kLoaded, 0},
  };
  for (const Case& c : cases) {
    auto l = load_bytes(c.bytes);
    EXPECT_EQ(l->outcome.status, c.status) << c.what;
    EXPECT_EQ(l->messages.shown.size(), c.messages) << c.what;
    // A loaded file gives one row per parcel plus the total row, even when records were damaged or
    // reported.
    if (c.status == LoadStatus::kLoaded) {
      EXPECT_EQ(l->outcome.rows.size(), SurveyStore::idx(l->store->parcel_count) + 1) << c.what;
    }
  }
}

TEST(Limits, ALongNameIsKeptWholeForThePointAndCutForTheLabel) {
  const std::string long_name(100'000, 'N');
  auto l = load_bytes("A01,1," + long_name + ",1,2,\r\nD00,1," + long_name + ",1,\r\n");
  // The point keeps all 100,000 characters, while the parcel label keeps only the first ten.
  EXPECT_EQ(l->store->pt_name[1].size(), 100'000u);
  EXPECT_EQ(l->store->parcel_label[1], "NNNNNNNNNN");
}

}  // namespace
}  // namespace kelvara
