#!/usr/bin/env bash
# Kelvara on Windows, tried under Wine from this machine.
#
#   scripts/windows-check.sh [ctest options, e.g. -R Cp932]
# builds the toolkit-free code (core, the outputs, kelvara-cli) and its tests as 64-bit Windows
# programs with MinGW-w64 and runs the tests under Wine: reading, writing and replacing files
# (Japanese names too), the load and every output, as a surveyor's Windows machine runs them.
# The GIS export and the geometry checks are left out of that build (KELVARA_GIS=OFF).
# It installs what it needs (MinGW-w64, Wine, GoogleTest's sources) and builds GoogleTest for
# Windows once. Slow (Wine starts for every test program), so CI does not run it.
#
#   scripts/windows-check.sh installer
# makes the installer (scripts/windows-package.sh: the first time on a machine that builds Qt
# and the GIS libraries, an hour and more) and uses it as a person would, in a fresh Wine
# prefix on a virtual display (Xvfb, display :31 or KELVARA_CHECK_DISPLAY, with openbox):
# a silent install into a folder with Japanese characters; kelvara-cli.exe list and map-list
# give the same bytes as the Linux build; gis-export writes a GeoPackage that Linux's GDAL reads with the
# same areas as the Linux build's; print sheet --pdf writes a PDF whose text has the lot names;
# kelvara.exe FILE.SIM shows a window titled with the file's name and tolvexmini.exe shows the
# plot (screenshots in build-windows/check/); the uninstaller removes every file, entry and
# folder. Each check says what it found; the script stops at the first that fails, status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
toolchain=$root/cmake/mingw-w64-x86_64.cmake

# ---- The installer, used as a person would ------------------------------------------------

check() { echo "windows-check: $*"; }
fail() { echo "windows-check: FAILED: $*" >&2; exit 1; }

installer_checks() {
  local started=$SECONDS
  scripts/install-deps.sh wine64 xvfb openbox xdotool imagemagick poppler-utils gdal-bin
  local package_started=$SECONDS
  scripts/windows-package.sh
  local package_seconds=$((SECONDS - package_started))
  local version setup
  version=$(sed -n 's/^project(Kelvara VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  setup=$root/dist/kelvara-$version-setup.exe
  [ -f "$setup" ] || fail "no installer $setup"

  # The Linux build the Windows programs are compared with: the batch programs only.
  local linux=$out/linux-reference
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_GUI=OFF -DKELVARA_GIS=ON \
    -DKELVARA_TESTS=OFF -DKELVARA_BENCH=OFF >/dev/null
  cmake --build "$linux" -j "$(nproc)" --target kelvara-cli kelvara-cli-full >/dev/null

  local check_dir=$out/check
  rm -rf "$check_dir"
  mkdir -p "$check_dir"
  export WINEPREFIX=$check_dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
  local display=${KELVARA_CHECK_DISPLAY:-:31}
  Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  # shellcheck disable=SC2064
  trap "kill $xvfb 2>/dev/null; $wineserver -k 2>/dev/null || true" EXIT
  export DISPLAY=$display
  sleep 2
  openbox >/dev/null 2>&1 &
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
  local c=$WINEPREFIX/drive_c

  # Install, silently, into a folder with Japanese characters and a blank (the command line as
  # cmd passes it on: NSIS takes the rest of the line after /D= as the folder).
  cp "$setup" "$c/kelvara-setup.exe"
  local install_started=$SECONDS
  "$wine" cmd /c 'C:\kelvara-setup.exe /S /D=C:\測量 ツール\Kelvara' || fail "the silent install ended with status $?"
  "$wineserver" -w
  local home="$c/測量 ツール/Kelvara"
  local program
  for program in kelvara kelvara-cli kelvara-cli-full tolvexmini; do
    [ -f "$home/bin/$program.exe" ] || fail "the install has no bin/$program.exe"
  done
  [ -f "$home/share/proj/proj.db" ] || fail "the install has no PROJ database"
  [ -f "$home/plugins/platforms/qwindows.dll" ] || fail "the install has no Windows platform plugin"
  local menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvara"
  if ! [ -f "$menu/Kelvara.lnk" ] || ! [ -f "$menu/tolvexmini（プロットビューアー）.lnk" ]; then
    fail "the Start menu entries are missing"
  fi
  grep -qa '^\[Software\\\\Classes\\\\.SIM\]' "$WINEPREFIX/system.reg" || fail "no .SIM file type"
  check "installed silently in $((SECONDS - install_started)) s: $(find "$home" -type f | wc -l) files, $(du -sm "$home" | cut -f1) MB, Start menu entries, .SIM file type"

  # A Japanese face of fixed pitch in the fonts folder, as a user without the MS faces installs
  # one (the IPA faces; Wine's own fonts folder holds no Japanese face), for the PDF writer.
  cp /usr/share/fonts/opentype/ipafont-mincho/ipam.ttf /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf \
    "$c/windows/Fonts/"

  # The survey file in a folder with Japanese characters.
  mkdir -p "$c/測量 ツール/東原地区"
  cp tests/data/field-district.SIM "$c/測量 ツール/東原地区/field-district.SIM"
  local sim='C:\測量 ツール\東原地区\field-district.SIM'
  local cli="C:\\測量 ツール\\Kelvara\\bin\\kelvara-cli.exe"

  "$wine" "$cli" list "$sim" >"$check_dir/list-windows.txt" || fail "kelvara-cli.exe list: status $?"
  "$linux/app/kelvara-cli" list tests/data/field-district.SIM >"$check_dir/list-linux.txt"
  cmp "$check_dir/list-windows.txt" "$check_dir/list-linux.txt" \
    || fail "kelvara-cli.exe list differs from the Linux build's (build-windows/check/list-*.txt)"
  check "kelvara-cli.exe list: the same $(wc -c <"$check_dir/list-linux.txt") bytes as on Linux"

  # The registry map reader: a zipped map in the Japanese folder, the same rows as on Linux.
  cp tests/data/registry-map.zip "$c/測量 ツール/東原地区/地図.zip"
  "$wine" "$cli" map-list --format tsv 'C:\測量 ツール\東原地区\地図.zip' >"$check_dir/map-windows.txt" \
    || fail "kelvara-cli.exe map-list: status $?"
  "$linux/app/kelvara-cli" map-list --format tsv tests/data/registry-map.zip >"$check_dir/map-linux.txt"
  cmp "$check_dir/map-windows.txt" "$check_dir/map-linux.txt" \
    || fail "kelvara-cli.exe map-list differs from the Linux build's (build-windows/check/map-*.txt)"
  check "kelvara-cli.exe map-list of a zipped map: the same $(wc -l <"$check_dir/map-linux.txt") lines as on Linux"

  "$wine" "$cli" gis-export --all --format gpkg -o 'C:\測量 ツール\東原地区\成果.gpkg' "$sim" \
    2>"$check_dir/gis-export.txt" || fail "kelvara-cli.exe gis-export: status $? ($(cat "$check_dir/gis-export.txt"))"
  "$linux/app/kelvara-cli" gis-export --all --format gpkg -o "$check_dir/linux.gpkg" \
    tests/data/field-district.SIM 2>/dev/null
  # OGR_GEOM_AREA is OGR's own SQL (a GeoPackage would otherwise take the query as SQLite's).
  local query='SELECT regno, label, area_text, area_m2, OGR_GEOM_AREA FROM parcels ORDER BY regno'
  ogrinfo -ro -q -geom=NO -dialect OGRSQL -sql "$query" "$c/測量 ツール/東原地区/成果.gpkg" | grep ' = ' >"$check_dir/areas-windows.txt" \
    || fail "Linux's GDAL cannot read the GeoPackage written on Windows"
  ogrinfo -ro -q -geom=NO -dialect OGRSQL -sql "$query" "$check_dir/linux.gpkg" | grep ' = ' >"$check_dir/areas-linux.txt"
  cmp "$check_dir/areas-windows.txt" "$check_dir/areas-linux.txt" \
    || fail "the GeoPackage's areas differ from the Linux build's (build-windows/check/areas-*.txt)"
  check "gis-export: a GeoPackage in a Japanese folder, read by Linux's GDAL with the same $(grep -c area_text "$check_dir/areas-linux.txt") parcels and areas"

  "$wine" "$cli" print sheet --all --pdf 'C:\測量 ツール\東原地区\面積計算書.pdf' "$sim" \
    2>"$check_dir/print.txt" || fail "kelvara-cli.exe print sheet --pdf: status $? ($(cat "$check_dir/print.txt"))"
  pdftotext "$c/測量 ツール/東原地区/面積計算書.pdf" "$check_dir/sheet.txt"
  # The list shows a lot as the file spells it (東原第１), the sheet prints its narrow form
  # (東原第1): the names are compared in Unicode's compatibility form.
  local missing
  missing=$(python3 -c 'import sys, unicodedata
nf = lambda s: unicodedata.normalize("NFKC", s)
sheet = nf(open(sys.argv[2], encoding="utf-8").read())
for line in open(sys.argv[1], encoding="utf-8"):
    parts = line.split()
    if len(parts) == 3 and parts[0].isdigit():
        name = nf(parts[1].rstrip("\u3000"))
        if name not in sheet: print(name)' "$check_dir/list-linux.txt" "$check_dir/sheet.txt")
  [ -z "$missing" ] || fail "the PDF's text lacks the lot names: $missing"
  check "print sheet --pdf: $(pdfinfo "$c/測量 ツール/東原地区/面積計算書.pdf" | sed -n 's/^Pages: *//p') pages whose text has every lot name"

  # The window with the file, and the viewer, as a double click and the Start menu start them.
  "$wine" "C:\\測量 ツール\\Kelvara\\bin\\kelvara.exe" "$sim" >/dev/null 2>&1 &
  xdotool search --sync --name 'field-district' >/dev/null &
  local searching=$!
  ( sleep 120; kill $searching 2>/dev/null ) &
  wait $searching || fail "no Kelvara window titled with field-district.SIM within 120 s"
  sleep 3
  check "kelvara.exe FILE.SIM: a window titled '$(xdotool search --name 'field-district' getwindowname | head -n1)'"
  import -window root "$check_dir/kelvara.png"
  "$wine" "C:\\測量 ツール\\Kelvara\\bin\\tolvexmini.exe" "$sim" >/dev/null 2>&1 &
  xdotool search --sync --name 'tolvexmini' >/dev/null &
  searching=$!
  ( sleep 120; kill $searching 2>/dev/null ) &
  wait $searching || fail "no tolvexmini window within 120 s"
  sleep 3
  import -window root "$check_dir/tolvexmini.png"
  check "screenshots: build-windows/check/kelvara.png and tolvexmini.png"

  # The installer refuses while Kelvara runs; then the programs end and the uninstaller runs.
  local status=0
  "$wine" cmd /c 'C:\kelvara-setup.exe /S' || status=$?
  [ "$status" -eq 3 ] || fail "the installer did not refuse while Kelvara runs (status $status)"
  check "the installer refuses while Kelvara runs (status 3)"
  "$wineserver" -k || true
  "$wine" "C:\\測量 ツール\\Kelvara\\uninstall.exe" /S
  "$wineserver" -w
  [ ! -e "$c/測量 ツール/Kelvara" ] || fail "the uninstaller left $(find "$c/測量 ツール/Kelvara" | head -n3 | tr '\n' ' ')"
  [ ! -e "$menu" ] || fail "the uninstaller left the Start menu folder"
  ! grep -qa 'Kelvara' "$WINEPREFIX/system.reg" || fail "the uninstaller left registry entries"
  [ ! -e "$c/users/${USER:-$(id -un)}/AppData/Roaming/Kelvara" ] || fail "the uninstaller left the settings"
  check "uninstalled: no file, folder, Start menu entry, registry entry or settings left"
  check "passed in $((SECONDS - started)) s (windows-package.sh: $package_seconds s)"
}

if [ "${1:-}" = installer ]; then
  installer_checks
  exit 0
fi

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
export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -d "$WINEPREFIX" ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver64 -w || true
fi

cmake -S . -B "$out/kelvara" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DKELVARA_GUI=OFF -DKELVARA_GIS=OFF -DKELVARA_BENCH=OFF \
  -DGTest_DIR="$gtest/lib/cmake/GTest"
cmake --build "$out/kelvara" -j "$(nproc)"
ctest --test-dir "$out/kelvara" --output-on-failure -j "$(nproc)" "$@"

# kelvara-cli in a console, as a surveyor runs it in a command prompt: Wine gives a program
# started on a terminal a console, so `script` supplies one. The lot names must come out as
# text and the program must end with its own status (a console stream that outlived its buffer
# crashed every run on its way out, after the work was done).
console_out=$out/console-list.txt
scripts/install-deps.sh bsdutils
console_status=0
script -qec "/usr/lib/wine/wine64 '$out/kelvara/app/kelvara-cli.exe' list tests/data/field-district.SIM" \
  /dev/null >"$console_out" 2>&1 || console_status=$?
[ "$console_status" -eq 0 ] ||
  { echo "windows-check: FAILED: kelvara-cli.exe list in a console ended with status $console_status ($console_out)" >&2; exit 1; }
grep -q '北浦南部圃場整備地区' "$console_out" ||
  { echo "windows-check: FAILED: the console did not show the lot names ($console_out)" >&2; exit 1; }
echo "windows-check: kelvara-cli.exe in a console: lot names shown, status 0"
echo "Windows check passed: $(cd "$out/kelvara/app" && printf '%s ' *.exe)"
