// Times the whole load of a SIMA file (reset, both passes, both sorts, areas, list) as the
// load command runs it, and prints the figures. Run by scripts/bench.sh.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/sima_reader.h"
#include "platform/scripted.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kelvara_bench FILE.SIM [repeats]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::stoi(argv[2]) : 5;
  auto store = std::make_unique<kelvara::SurveyStore>();
  double best = 1e9;
  std::size_t rows = 0;
  for (int i = 0; i < repeats; ++i) {
    kelvara::ScriptedMessages messages;
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = kelvara::load_sima_file(*store, argv[1], true, messages);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    rows = outcome.rows.size();
  }
  std::printf("load+list: %.3f s (best of %d), %zu rows, %d points, %d parcels\n", best, repeats,
              rows, store->max_point_no, store->parcel_count);
  return 0;
}
