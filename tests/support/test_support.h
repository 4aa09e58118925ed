#pragma once
// Helpers shared by the tests: a temporary folder, SIMA files written from UTF-8 lines, and a
// one-call load into a data set with scripted messages.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/parcel_list.h"
#include "core/sima_reader.h"
#include "core/survey_store.h"
#include "platform/scripted.h"
#include "platform/text_file.h"
#include "tests/support/file_io_faults.h"

namespace kelvara::testing {

// Paths are UTF-8 text in the program on every system; these give std::filesystem the same
// path (a plain narrow string would be read in the Windows code page there) and back.
std::filesystem::path fs_path(const std::string& utf8);
std::string utf8_path(const std::filesystem::path& path);

// A new folder of its own in the system's temporary folder, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const;  // UTF-8 path of name in the folder

 private:
  std::filesystem::path path_;
};

// Writes the lines (UTF-8) as a CP932 file with CR LF after every line; returns the path.
std::string write_sima(const TempDir& dir, const std::string& name,
                       const std::vector<std::string>& lines);
std::string write_bytes(const TempDir& dir, const std::string& name, const std::string& bytes);
std::string read_bytes(const std::string& path);
// What a shell command writes to standard output (empty when it cannot be run).
std::string command_output(const std::string& command);
// Reads a CP932 file back as UTF-8.
std::string read_cp932(const std::string& path);

// A data set with a loaded file, its list and the messages the load showed.
struct Loaded {
  std::unique_ptr<SurveyStore> store = std::make_unique<SurveyStore>();
  ScriptedMessages messages;
  LoadOutcome outcome;
  ListSelection list;

  void select_rows(std::initializer_list<int> rows) {
    for (int r : rows) list.selected[static_cast<std::size_t>(r)] = true;
  }
};

std::unique_ptr<Loaded> load_lines(const std::vector<std::string>& lines, bool name_order = true);
std::unique_ptr<Loaded> load_path(const std::string& path, bool name_order = true);

// A district whose X values crowd into few 32-bit index values, so that the X index walk of the
// SIMA export passes over points nearer than the range (see test_support.cpp).
std::vector<std::string> crowded_district(std::mt19937& rng, int points, int parcels, int y_mm);

// The real survey file kept beside the project's working copy, not part of the project: tests
// that read it skip when it is absent (a plain clone), saying why.
std::string realdata_path();
bool realdata_present();
std::string realdata_absent_reason();

// The project's own file laid out as field software writes it (tests/data/make_field_district.py):
// padded fixed-width fields, C03 records, empty heights, half-width katakana names, shared
// boundary points and a keyhole parcel.
std::string field_district_path();

}  // namespace kelvara::testing
