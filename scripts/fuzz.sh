#!/usr/bin/env bash
# Fuzzes the SIMA load, every output and kelvara-cli's options and file outputs with libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer; KELVARA_FUZZ_TARGET=map fuzzes the
# registry map reader instead (its corpus is tests/fuzz/map-corpus).
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options]
# New corpus entries go to build-fuzz/corpus (merge the useful ones into tests/fuzz/corpus with
# -merge=1); an input that fails is written to build-fuzz/ and belongs in tests/fuzz/regressions.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVARA_FUZZ=ON -DKELVARA_SANITIZE=ON -DKELVARA_GUI=OFF
if [ "${KELVARA_FUZZ_TARGET:-load}" = map ]; then
  cmake --build build-fuzz -j "$(nproc)" --target fuzz_map
  mkdir -p build-fuzz/map-corpus
  root=$(pwd)
  exec build-fuzz/tests/fuzz/fuzz_map -max_total_time="$seconds" -max_len=40000 -timeout=20 \
    -rss_limit_mb=4096 -artifact_prefix="$root/build-fuzz/" "$@" "$root/build-fuzz/map-corpus" \
    "$root/tests/fuzz/map-corpus"
fi
cmake --build build-fuzz -j "$(nproc)" --target fuzz_load
mkdir -p build-fuzz/corpus
# Absolute paths: the target works in a folder of its own (its batch runs write files there).
root=$(pwd)
build-fuzz/tests/fuzz/fuzz_load -max_total_time="$seconds" -max_len=20000 -timeout=20 \
  -rss_limit_mb=4096 -dict="$root/tests/fuzz/sima.dict" -artifact_prefix="$root/build-fuzz/" \
  "$@" "$root/build-fuzz/corpus" "$root/tests/fuzz/corpus"
