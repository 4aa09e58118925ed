/*
 * Puts the shared test helpers into effect. Paths pass between UTF-8 strings and std::filesystem,
 * and TempDir makes a folder under a random name and removes it with all it holds. SIMA lines are
 * written as CP932 bytes with CR LF and read back as bytes or UTF-8. load_lines writes its lines
 * into a TempDir of its own and loads them through load_path, so the file exists only during that
 * call. crowded_district builds random survey lines whose X values bunch near a few places.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/cp932.h"

namespace kelvara::testing {

std::filesystem::path fs_path(const std::string& utf8) {
  // Going through a u8string makes the path constructor take the bytes as UTF-8 on every system
  // instead of the narrow code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path& path) {
  // u8string yields UTF-8 everywhere; its char8_t units are copied byte for byte into a plain
  // string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
  // Seeded from random_device so tests running at the same time draw different names. An existing
  // name makes create_directory return false and the loop draws again; other failures throw from
  // create_directory.
  std::mt19937_64 random(std::random_device{}());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("kelvara-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  // Reached only after 100 names in a row were already taken.
  throw std::runtime_error("no new temporary folder");
}

std::string TempDir::file(const std::string& name) const {
  return utf8_path(path_ / fs_path(name));
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are added back to the folder itself first, so a test that took them away does not
  // keep remove_all from deleting it. The error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string write_bytes(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  // Binary mode writes CR LF and CP932 bytes exactly as given.
  std::ofstream out(fs_path(path), std::ios::binary);
  out << bytes;
  return path;
}

std::string write_sima(const TempDir& dir, const std::string& name,
                       const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last one included, ends with CR LF before the text is encoded: the lines
  // "A00," and "Z00," give "A00,\r\nZ00,\r\n".
  for (const auto& line : lines) text += line + "\r\n";
  return write_bytes(dir, name, encode_cp932(text).bytes);
}

std::string command_output(const std::string& command) {
#ifdef _WIN32
  // On Windows the pipe is read in binary mode, so the command's CR LF comes through unchanged.
  FILE* pipe = ::_popen(command.c_str(), "rb");
#else
  FILE* pipe = ::popen(command.c_str(), "r");
#endif
  // A command that cannot be started gives empty output, the same as one that prints nothing.
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  // Reads 4096-byte blocks until fread returns 0, at the end of the output or on an error.
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
#ifdef _WIN32
  ::_pclose(pipe);
#else
  ::pclose(pipe);
#endif
  return out;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(fs_path(path), std::ios::binary);
  // The extra parentheses stop the first argument from being parsed as a function declaration. A
  // file that cannot be opened gives an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_cp932(const std::string& path) { return decode_cp932(read_bytes(path)).text; }

std::unique_ptr<Loaded> load_path(const std::string& path, bool name_order) {
  auto loaded = std::make_unique<Loaded>();
  loaded->outcome = load_sima_file(*loaded->store, path, name_order, loaded->messages);
  // The selection is sized to the rows the load reported, so select_rows indexes it by those row
  // numbers.
  loaded->list = ListSelection::for_rows(static_cast<std::int32_t>(loaded->outcome.rows.size()));
  return loaded;
}

std::unique_ptr<Loaded> load_lines(const std::vector<std::string>& lines, bool name_order) {
  // dir is removed when load_lines returns, after load_path has already read the file.
  TempDir dir;
  return load_path(write_sima(dir, "test.SIM", lines), name_order);
}

std::string realdata_path() {
  return std::string(KELVARA_SHARED_DIR) + "/realdata/sample-district.SIM";
}

bool realdata_present() { return std::filesystem::is_regular_file(realdata_path()); }

std::string realdata_absent_reason() {
  return realdata_path() +
         " is absent (a plain clone); tests/data/field-district.SIM covers "
         "the same features";
}

std::string field_district_path() { return std::string(KELVARA_TEST_DATA) + "/field-district.SIM"; }

// A district whose X values crowd into few 32-bit index values: near 262,144 m a float holds
// 31 mm, so points placed to the millimetre over a few metres share index entries by the
// dozen, and the stride of the walk and its stop fall inside runs of equal entries. Y spreads
// over y_mm millimetres. A few points lie near 0 m, among the undefined point numbers that
// the index keeps at X 0.
std::vector<std::string> crowded_district(std::mt19937& rng, int points, int parcels, int y_mm) {
  std::vector<std::string> lines;
  std::uniform_int_distribution<int> mm(0, 3000);
  std::uniform_int_distribution<int> y_spread(0, y_mm);
  std::uniform_int_distribution<int> place(0, 9);
  std::vector<int> defined;
  for (int p = 1; p <= points; ++p) {
    const int where = place(rng);
    if (where == 0) continue;  // an undefined point number
    // where is 0 to 9. A 0 (one draw in ten) leaves the number undefined; 1 to 5 put X near
    // 262,144, 6 to 8 near -262,141, and 9 near -1. For example, where 3 with mm 1500 gives X
    // 262145.500.
    const double base = where < 6 ? 262144.0 : (where < 9 ? -262141.0 : -1.0);
    const auto metres = [](double v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", v);
      return std::string(text);
    };
    lines.push_back("A01," + std::to_string(p) + ",P" + std::to_string(p) + "," +
                    metres(base + mm(rng) / 1000.0) + "," + metres(y_spread(rng) / 1000.0) + ",");
    defined.push_back(p);
  }
  // Each lot takes four corners drawn with replacement from the defined numbers, so a lot can
  // repeat a corner.
  std::uniform_int_distribution<std::size_t> pick(0, defined.size() - 1);
  for (int k = 1; k <= parcels; ++k) {
    // Each lot gets k as both its number and its name.
    lines.push_back("D00," + std::to_string(k) + "," + std::to_string(k) + ",1,");
    for (int v = 0; v < 4; ++v) lines.push_back("B01," + std::to_string(defined[pick(rng)]) + ",");
  }
  return lines;
}

}  // namespace kelvara::testing
