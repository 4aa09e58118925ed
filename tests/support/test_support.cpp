#include "tests/support/test_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/cp932.h"

namespace kelvara::testing {

std::filesystem::path fs_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
  std::mt19937_64 random(std::random_device{}());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("kelvara-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no new temporary folder");
}

std::string TempDir::file(const std::string& name) const {
  return utf8_path(path_ / fs_path(name));
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string write_bytes(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  std::ofstream out(fs_path(path), std::ios::binary);
  out << bytes;
  return path;
}

std::string write_sima(const TempDir& dir, const std::string& name,
                       const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return write_bytes(dir, name, encode_cp932(text).bytes);
}

std::string command_output(const std::string& command) {
#ifdef _WIN32
  FILE* pipe = ::_popen(command.c_str(), "rb");
#else
  FILE* pipe = ::popen(command.c_str(), "r");
#endif
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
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
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_cp932(const std::string& path) { return decode_cp932(read_bytes(path)).text; }

std::unique_ptr<Loaded> load_path(const std::string& path, bool name_order) {
  auto loaded = std::make_unique<Loaded>();
  loaded->outcome = load_sima_file(*loaded->store, path, name_order, loaded->messages);
  loaded->list = ListSelection::for_rows(static_cast<std::int32_t>(loaded->outcome.rows.size()));
  return loaded;
}

std::unique_ptr<Loaded> load_lines(const std::vector<std::string>& lines, bool name_order) {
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

}  // namespace kelvara::testing
