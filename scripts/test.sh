#!/usr/bin/env bash
# Installs what is missing, checks the changed files (formatting, cppcheck, shellcheck), builds
# Kelvara with warnings as errors and runs every test: once in an ordinary build, then the
# desktop walk, and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang-format cppcheck shellcheck git
scripts/check-changed.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARA_WERROR=ON
cmake --build build -j "$jobs"
# No test may hang the run: one that takes longer than this fails.
timeout=900
ctest --test-dir build --output-on-failure --timeout "$timeout" -j "$jobs"

# The build flavours the ordinary build does not compile: without GIS (its tests too), without
# the registry map, without fontconfig. Compiled only, with the compiler cache when there is one.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
for flavour in "KELVARA_GIS=OFF" "KELVARA_MAP=OFF -DKELVARA_TESTS=OFF" \
  "KELVARA_FONTCONFIG=OFF -DKELVARA_TESTS=OFF"; do
  folder="build-flavour-${flavour%%=*}"
  # shellcheck disable=SC2086 # the flavour's options are words of their own
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARA_WERROR=ON \
    -DKELVARA_BENCH=OFF "${launcher[@]}" -D$flavour
  cmake --build "$folder" -j "$jobs"
done

# The desktop as a person drives it: the real programs and dialogs on a virtual X server.
scripts/desktop-walk.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARA_SANITIZE=ON -DKELVARA_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout "$timeout" -j "$jobs"
