// Runs the font fuzz target as an ordinary test: on the seeds, on each seed cut short and with
// bytes changed at places that follow from a fixed start (the same every run), and on every
// font input that once failed (the folders given on the command line).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/font_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  int inputs = 0;
  const std::vector<std::string> seeds = kelvara::testing::font_seeds();
  std::uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525U + 1013904223U; };
  for (const std::string& seed : seeds) {
    run(seed);
    for (std::size_t cut = seed.size() / 2; cut > 16; cut /= 3) run(seed.substr(0, cut));
    for (int round = 0; round < 40; ++round) {
      std::string changed = seed;
      for (int k = 0; k < 8; ++k) {
        changed[next() % changed.size()] = static_cast<char>(next() >> 24);
      }
      run(changed);
    }
    inputs += 1 + 40;
  }
  for (int a = 1; a < argc; ++a) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[a])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      run(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
      ++inputs;
    }
  }
  std::printf("replayed %d font inputs (%zu seeds)\n", inputs, seeds.size());
  return 0;
}
