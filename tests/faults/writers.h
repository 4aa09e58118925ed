#pragma once
// Every file the program writes, each started the way a surveyor starts it: the window's
// commands (with scripted dialogs), the PDF printer surface, and kelvara-cli's file options.
// The fault tests run all of them into the same targets.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kelvara::testing {

struct WriteOutcome {
  bool succeeded = false;             // "登録しました", exit status 0, no failure reported
  std::vector<std::string> messages;  // what was shown or written to standard error
};

struct Writer {
  const char* name;
  // input is the loaded file's path (loaded holds it loaded); target is the file to write.
  std::function<WriteOutcome(Loaded& loaded, const std::string& input, const std::string& target)>
      run;
};

const std::vector<Writer>& file_writers();

// Every output whose target is a folder of files (the shapefiles), from the window (the viewer
// runs the same export) and from kelvara-cli.
const std::vector<Writer>& folder_writers();

// A survey large enough that no output of it fits in a 64 KiB file system.
std::vector<std::string> large_survey_lines();

// A survey of one triangular parcel, written into dir; returns its path.
std::string small_survey(const TempDir& dir);

// What a folder holds, to compare before and after a write: every entry below it by its path
// relative to the folder (links are not followed), with its kind (file, link, fifo, device,
// folder), its content (a file's bytes, a link's target) and its permission bits.
struct Entry {
  std::string kind;
  std::string content;
  unsigned mode = 0;
  bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> snapshot(const std::filesystem::path& folder);

// The message that names target, or an empty text.
std::string message_naming(const WriteOutcome& outcome, const std::string& target);

}  // namespace kelvara::testing
