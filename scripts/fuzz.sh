#!/usr/bin/env bash
# Fuzzes with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options]
#     the SIMA load, every output and kelvara-cli's options and file outputs;
#   scripts/fuzz.sh font [SECONDS] [extra libFuzzer options]
#     the font input of the PDF writer (reading, subsetting, a document in the font), starting
#     from the installed faces of both outline kinds;
#   scripts/fuzz.sh map [SECONDS] [extra libFuzzer options]
#     the registry map reader (map XML, zips within zips; its corpus is tests/fuzz/map-corpus).
# New corpus entries go to build-fuzz/corpus (build-fuzz/font-corpus); merge the useful ones
# into tests/fuzz/corpus with -merge=1. An input that fails is written to build-fuzz/ and
# belongs in tests/fuzz/regressions (tests/fuzz/font-regressions).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=sima
if [ "${1:-}" = font ] || [ "${1:-}" = map ]; then
  mode=$1
  shift
fi
seconds=${1:-600}
shift || true
command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVARA_FUZZ=ON -DKELVARA_SANITIZE=ON -DKELVARA_GUI=OFF
# Absolute paths: the target works in a folder of its own (its batch runs write files there).
root=$(pwd)
if [ "$mode" = map ]; then
  cmake --build build-fuzz -j "$(nproc)" --target fuzz_map
  mkdir -p build-fuzz/map-corpus
  exec build-fuzz/tests/fuzz/fuzz_map -max_total_time="$seconds" -max_len=40000 -timeout=20 \
    -rss_limit_mb=4096 -artifact_prefix="$root/build-fuzz/" "$@" "$root/build-fuzz/map-corpus" \
    "$root/tests/fuzz/map-corpus"
fi
if [ "$mode" = font ]; then
  cmake --build build-fuzz -j "$(nproc)" --target fuzz_font
  mkdir -p build-fuzz/font-corpus build-fuzz/font-seeds
  for f in /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf \
    /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf; do
    [ -f "$f" ] && cp "$f" build-fuzz/font-seeds/
  done
  build-fuzz/tests/fuzz/fuzz_font -max_total_time="$seconds" -max_len=400000 -timeout=20 \
    -rss_limit_mb=4096 -artifact_prefix="$root/build-fuzz/" "$@" \
    "$root/build-fuzz/font-corpus" "$root/build-fuzz/font-seeds" "$root/tests/fuzz/font-regressions"
  exit 0
fi
cmake --build build-fuzz -j "$(nproc)" --target fuzz_load
mkdir -p build-fuzz/corpus
build-fuzz/tests/fuzz/fuzz_load -max_total_time="$seconds" -max_len=20000 -timeout=20 \
  -rss_limit_mb=4096 -dict="$root/tests/fuzz/sima.dict" -artifact_prefix="$root/build-fuzz/" \
  "$@" "$root/build-fuzz/corpus" "$root/tests/fuzz/corpus"
