#!/usr/bin/env bash
# Builds the toolkit-free code (core, the outputs, kelvara-cli) and its tests as 64-bit Windows
# programs with MinGW-w64 and runs the tests under Wine: reading, writing and replacing files
# (Japanese names too), the load and every output, as a surveyor's Windows machine runs them.
# The GIS export and the geometry checks are left out (KELVARA_GIS=OFF): Debian has no Windows
# builds of GDAL and GEOS.
# It installs what it needs (MinGW-w64, Wine, GoogleTest's sources) and builds GoogleTest for
# Windows once. Slow (Wine starts for every test program), so CI does not run it.
#   scripts/windows-check.sh [ctest options, e.g. -R Cp932]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
toolchain=$root/cmake/mingw-w64-x86_64.cmake

scripts/install-deps.sh g++-mingw-w64-x86-64 wine64 googletest

# GoogleTest for Windows, from Debian's copy of its sources.
gtest=$out/googletest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$gtest"
  cmake --build "$out/googletest-build" -j "$(nproc)"
  cmake --install "$out/googletest-build" >/dev/null
fi

# A Wine prefix of our own, quiet, made before the build (the build lists each test program's
# tests by running it).
export WINEPREFIX=$out/wine WINEDEBUG=-all
if [ ! -d "$WINEPREFIX" ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver64 -w || true
fi

cmake -S . -B "$out/kelvara" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DKELVARA_GUI=OFF -DKELVARA_GIS=OFF -DKELVARA_BENCH=OFF \
  -DGTest_DIR="$gtest/lib/cmake/GTest"
cmake --build "$out/kelvara" -j "$(nproc)"
ctest --test-dir "$out/kelvara" --output-on-failure -j "$(nproc)" "$@"
echo "Windows check passed: $(cd "$out/kelvara/app" && printf '%s ' *.exe)"
