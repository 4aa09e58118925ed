#pragma once
// Reading a SIMA survey file. SIMA is the Japanese exchange format for survey data:
// comma-separated text records, each beginning with a three-character code. The reader takes
//   A01  point:            A01, point number, name, X, Y [, Z ...]
//   D00 / F00  parcel:     D00, registration number, parcel name, ...
//   B01  boundary point:   B01, point number, name
// A parcel is a D00 or F00 record followed by its B01 records up to the next parcel record;
// its boundary runs through them in file order and closes from the last back to the first.
// Every other record (A00, A99, D99, Z00, G00, C03 ...) is passed over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/survey_store.h"
#include "platform/services.h"

namespace kelvara {

enum class LoadStatus {
  kLoaded,         // points were read; the parcel list is built
  kNoFileChosen,   // the file choice was cancelled
  kOpenFailed,     // the chosen file could not be read
  kNoPoints,       // the file holds no A01 record
  kLimitExceeded,  // too many boundary records or parcels; nothing was kept
};

// How the load reports boundary records (B01) whose point has no coordinates: one message for
// each (the batch front end writes one line each), or, for the window, all of them in one
// message that lists the first twenty and counts the rest.
enum class UndefinedPoints { kEach, kGathered };

// A point whose X or Y is written as no number ("nan", "inf", "0x10", "12m", a blank): the load
// reads it as the number its text begins with, or 0, as the parcel list always has; a command
// that computes with the point refuses it.
struct PointWithoutNumber {
  std::int32_t point = 0;
  std::size_t line = 0;  // its A01 record's line
  std::string text;      // the coordinate's text as written
};

struct LoadOutcome {
  LoadStatus status = LoadStatus::kNoFileChosen;
  std::vector<std::string> rows;                   // the parcel list; empty unless loaded
  std::vector<PointWithoutNumber> without_number;  // by point number
};

// The load command after the file choice: empties the data set, reads the chosen file (an
// empty path means the choice was cancelled) and orders, computes and lists its parcels.
// Every problem is reported through messages; name_order is the name-order setting.
LoadOutcome load_sima_file(SurveyStore& store, const std::string& chosen_path, bool name_order,
                           MessageBox& messages,
                           UndefinedPoints undefined = UndefinedPoints::kEach);

// The same after the file has been read: bytes are the file's content, path its name.
LoadOutcome load_sima_bytes(SurveyStore& store, std::string_view bytes, const std::string& path,
                            bool name_order, MessageBox& messages,
                            UndefinedPoints undefined = UndefinedPoints::kEach);

// The same for a text that is already decoded (UTF-8), such as text taken from the clipboard.
LoadOutcome load_sima_text(SurveyStore& store, std::string utf8_text, const std::string& path,
                           bool name_order, MessageBox& messages);

// Where the records a load took stand in the file, for the writer that writes a survey again
// with a command's changes and every other record as it was (sima_export/survey_edit.h). Lines
// are counted from 1, as the messages count them; a line ends with CR LF, a lone LF or a lone CR.
struct SourceRecords {
  struct Point {
    std::size_t line = 0;  // the line of the A01 record that defined the point; 0 for none
    // The record is the whole of its line (it starts the line and no other record shares it),
    // so that the line can be written again for the point alone.
    bool whole_line = false;
  };
  struct Parcel {
    std::size_t head = 0;               // the D00 or F00 record
    std::vector<std::size_t> boundary;  // the B01 records the load took, in their order
    // The block's last line: its last corner, the side records (C03) right after its corners,
    // or the D99 that closes it.
    std::size_t end = 0;
  };
  std::vector<Point> points;    // by SurveyStore::idx(point number)
  std::vector<Parcel> parcels;  // by SurveyStore::idx(parcel number in file order)
};

// The load of load_sima_bytes that also tells where each record stands (SourceRecords).
LoadOutcome load_sima_source(SurveyStore& store, std::string_view bytes, const std::string& path,
                             bool name_order, MessageBox& messages, SourceRecords& records);

struct RecordFields {
  double number = 0;  // the second field, read as a number
  std::string text;   // the third field
};

// Splits a D00, F00 or B01 line: the fields after the record code and its comma, each ended
// by a comma or by the end of the line. Fields beyond the third are not looked at.
RecordFields parse_record_fields(std::string_view line);

}  // namespace kelvara
