#pragma once
// A surveyor's own SIMA file written again after a command changed part of the survey (a
// division, a fit applied): everything the command did not change comes out as it was, byte for
// byte and in its place (the work title, C03 and Z01 records, records of kinds the program does
// not read, lot names with full-width digits, blank heights, the order of the records), and only
// what changed is written anew, in the form of the SIMA writer (sima_writer.h):
//   - a point whose coordinates or name changed: its own A01 line with the new X and Y (and name),
//     its other fields as they were; a point whose record shares its line with another record
//     gets a new record after the file's last A01 record, which the reader takes in its place;
//   - a new point: an A01 record after the file's last A01 record;
//   - a lot whose boundary changed: its D00 record as it was (or, when its name changed, in the
//     writer's form under its own number), the boundary records of corners it keeps as they were,
//     a new corner's record where it enters the boundary; a boundary whose corners did not stay in
//     their order gets all its records anew, where the first one stood;
//   - a new lot: a block (D00, B01 ..., D99) after the file's last lot, numbered on from the
//     highest lot number of the file.
#include <optional>
#include <string>
#include <string_view>

#include "core/sima_reader.h"
#include "core/survey_store.h"

namespace kelvara {

struct EditedSurvey {
  std::string bytes;                 // the file, Shift_JIS as the source's own lines are
  std::optional<std::string> error;  // why it could not be written; bytes are then empty
};

// source_bytes is the file as read, records where its records stand and source the data set the
// same load gave (load_sima_source); edited is that data set as the command left it, with the
// same point numbers and its lots in the same file order, new lots after them.
EditedSurvey edited_survey(std::string_view source_bytes, const SourceRecords& records,
                           const SurveyStore& source, const SurveyStore& edited);

// The same for the survey file at path, read again with its records' places: refused (error set)
// when it cannot be read or no longer holds the survey source was loaded from.
EditedSurvey edited_survey_file(const std::string& path, const SurveyStore& source,
                                const SurveyStore& edited);

}  // namespace kelvara
