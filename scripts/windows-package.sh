#!/usr/bin/env bash
# The build steps are functions that the step runner calls by name (shellcheck sees them as
# unreachable), and the pkg-config files and NSIS lists are written with their ${...} and $
# left for pkg-config and NSIS to expand, so those notes are silenced for this file.
# shellcheck disable=SC2317,SC2016,SC2015,SC2012
# Makes the Windows installer of Kelvara, dist/kelvara-VERSION-setup.exe, on this Debian machine.
#
# Debian has no Windows builds of Qt, GDAL and the libraries under them, so the script builds them
# once per machine from Debian's own source packages with MinGW-w64 and keeps them in a cache
# (~/.cache/kelvara-windows, or KELVARA_WINDOWS_CACHE), one folder per library and Debian version:
#   qtbase (Core, Gui, Widgets, PrintSupport, Concurrent), GEOS, SQLite, PROJ with proj.db,
#   GDAL (GeoPackage, Shapefile and GeoJSON drivers only), libdeflate, HarfBuzz (with its subsetter),
#   for the registry map reader zlib, libxml2 and libzip, and for the drawing's TIFF libtiff
#   (toml++, a header library, comes from the build machine's Debian package).
# Each library is built in a temporary folder and moved into the cache only when it is complete, so
# an interrupted or failed build is never used; a second run reuses what is there (an interrupted
# build resumes where it stopped). The first run takes about an hour and a half on two cores,
# most of it Qt.
# Then it cross-builds kelvara.exe, kelvara-cli.exe, kelvara-cli-full.exe and tolvexmini.exe
# against the cache, gathers beside them the DLLs and plugins they load (read from the programs'
# import tables), the PROJ data and Qt's Japanese translations, and makes the NSIS installer.
#   scripts/windows-package.sh           # everything: caches, programs, installer
#   scripts/windows-package.sh caches    # only the library caches
#   scripts/windows-package.sh dlls FILE.exe...   # the DLLs those programs load, from the caches
# A failing step names itself and its log and the script stops with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
script=$root/scripts/windows-package.sh
cache=${KELVARA_WINDOWS_CACHE:-$HOME/.cache/kelvara-windows}
logs=$cache/logs
toolchain=$root/cmake/mingw-w64-x86_64-dlls.cmake
triplet=x86_64-w64-mingw32
jobs=${KELVARA_WINDOWS_JOBS:-$(nproc)}
# The libraries in the order they are built (each needs only those before it).
libraries=(qtbase geos sqlite proj gdal libdeflate harfbuzz zlib libxml2 libzip tiff)

say() { echo "windows-package: $*" >&2; }
chain_log() { mkdir -p "$logs"; echo "$(date -u +%FT%TZ) $*" >>"$logs/chain.log"; }

# The Debian source package each library comes from.
source_package() {
  case $1 in
    qtbase) echo qt6-base ;; sqlite) echo sqlite3 ;; *) echo "$1" ;;
  esac
}

# The version of a source package that is built: the newest the configured archives offer
# whose files can be had (an archive's index may name a version its pool no longer holds), fetched
# once into the cache and remembered there, so that every later run names the same folder.
source_version() {
  local package=$1 dl=$cache/sources/$1 version
  if [ -s "$dl/.version" ]; then cat "$dl/.version"; return; fi
  mkdir -p "$dl"
  while read -r version; do
    rm -f "$dl"/*.dsc
    if (cd "$dl" && apt-get source --download-only "$package=$version" >&2); then
      echo "$version" >"$dl/.version"
      echo "$version"
      return
    fi
    say "$package $version could not be fetched; trying the next older version"
  done < <(apt-cache showsrc "$package" 2>/dev/null | awk '/^Version:/{print $2}' | sort -uVr)
  return 1
}

# The cache folder of a library: its name and Debian version (no ':' epochs in a folder name).
prefix_of() {
  local version
  version=$(source_version "$(source_package "$1")")
  [ -n "$version" ] || { say "no source package $(source_package "$1") (is the deb-src entry there?)"; return 1; }
  echo "$cache/$1-${version//:/_}"
}

# The cache folders of the libraries built before this one, for the toolchain file.
prefixes_before() {
  local lib list=()
  for lib in "${libraries[@]}"; do
    [ "$lib" = "$1" ] && break
    list+=("$(prefix_of "$lib")")
  done
  (IFS=';'; echo "${list[*]}")
}

# Packages: the cross compilers, Wine, NSIS, Qt's host tools of the same version as the Qt built
# here, the host sqlite3 that PROJ's build uses to make proj.db, Tcl that SQLite's build uses to
# make its single-file source, and Debian's Qt translations (data, the same for every system).
install_packages() {
  scripts/install-deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 nsis \
    qt6-base-dev-tools dpkg-dev sqlite3 tcl qt6-translations-l10n icoutils xvfb openbox xdotool \
    imagemagick poppler-utils gdal-bin
}

# Debian's source packages: a deb-src entry beside the archive's deb entry, when there is none.
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then return; fi
  local sources=/etc/apt/sources.list.d/debian.sources
  [ -f "$sources" ] || { say "no $sources to copy a deb-src entry from"; return 1; }
  local sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  say "adding a deb-src entry: /etc/apt/sources.list.d/kelvara-deb-src.sources"
  sed 's/^Types: deb$/Types: deb-src/' "$sources" \
    | $sudo_cmd tee /etc/apt/sources.list.d/kelvara-deb-src.sources >/dev/null
  $sudo_cmd apt-get update -qq
}

# Unpacks a library's Debian source (with Debian's patches) into $work/src, once per build folder.
unpack_source() {
  local work=$1 package=$2
  [ -f "$work/src/.unpacked" ] && return
  local dl=$cache/sources/$package
  mkdir -p "$dl"
  source_version "$package" >/dev/null
  rm -rf "$work/src"
  dpkg-source --no-check -x "$(ls "$dl"/*.dsc | sort -V | tail -n1)" "$work/src"
  touch "$work/src/.unpacked"
}

# CMake configure (once per build folder: an interrupted build resumes), build and staged install.
cmake_build() {
  local work=$1 final=$2 srcdir=$3; shift 3
  if [ ! -f "$work/build/build.ninja" ]; then
    stage configure
    cmake -S "$srcdir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$final" -DBUILD_SHARED_LIBS=ON "$@"
  fi
  stage build
  cmake --build "$work/build" -j "$jobs"
  stage install
  rm -rf "$work/stage"
  DESTDIR="$work/stage" cmake --install "$work/build"
}

stage() { echo "$1" >"$work/.stage"; echo "=== $(date -u +%FT%TZ) $1"; }

build_qtbase() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" qt6-base
  # Host tools (moc, rcc, uic) come from Debian's qt6-base-dev-tools of the same version.
  # Debian's source leaves out the bundled SQLite and the tablet headers; the modules the
  # programs do not use (SQL, network, XML, D-Bus, Qt Test) are not built.
  PKG_CONFIG_LIBDIR=/nonexistent cmake_build "$work" "$final" "$work/src" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_openssl=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_sql=OFF -DFEATURE_sql_sqlite=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
}

build_geos() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" geos
  cmake_build "$work" "$final" "$work/src" -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
    -DBUILD_DOCUMENTATION=OFF -DBUILD_GEOSOP=OFF
}

# SQLite's source tree makes its single-file form (sqlite3.c) with host tools; that file is
# compiled as a DLL, with the R*Tree index and the column metadata GeoPackage files need.
build_sqlite() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" sqlite3
  stage amalgamation
  mkdir -p "$work/host"
  (cd "$work/host" && [ -f sqlite3.c ] || { "$work/src/configure" --disable-tcl >/dev/null && make sqlite3.c; })
  stage build
  local out=$work/stage$final
  mkdir -p "$out/bin" "$out/lib/pkgconfig" "$out/include"
  "$triplet"-gcc-posix -O2 -shared -o "$out/bin/sqlite3.dll" "$work/host/sqlite3.c" \
    -DSQLITE_ENABLE_RTREE=1 -DSQLITE_ENABLE_COLUMN_METADATA=1 -DSQLITE_THREADSAFE=1 \
    -DSQLITE_ENABLE_FTS3=1 -DSQLITE_ENABLE_MATH_FUNCTIONS=1 \
    -Wl,--out-implib,"$out/lib/libsqlite3.dll.a"
  cp "$work/host/sqlite3.h" "$work/src/src/sqlite3ext.h" "$out/include/" 2>/dev/null \
    || cp "$work/host/sqlite3.h" "$work/host/sqlite3ext.h" "$out/include/"
  local version
  version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$work/host/sqlite3.h")
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: SQLite\nDescription: SQL database engine\nVersion: %s\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' \
    "$final" "$version" >"$out/lib/pkgconfig/sqlite3.pc"
}

build_proj() {
  local work=$1 final=$2 sqlite
  sqlite=$(prefix_of sqlite)
  stage unpack; unpack_source "$work" proj
  # proj.db is made by the host's sqlite3 program from the SQL in the source.
  cmake_build "$work" "$final" "$work/src" -DBUILD_TESTING=OFF -DBUILD_APPS=OFF \
    -DENABLE_TIFF=OFF -DENABLE_CURL=OFF -DBUILD_PROJSYNC=OFF \
    -DEXE_SQLITE3=/usr/bin/sqlite3 -DSQLITE3_INCLUDE_DIR="$sqlite/include" \
    -DSQLITE3_LIBRARY="$sqlite/lib/libsqlite3.dll.a"
}

build_gdal() {
  local work=$1 final=$2 sqlite proj geos
  sqlite=$(prefix_of sqlite); proj=$(prefix_of proj); geos=$(prefix_of geos)
  stage unpack; unpack_source "$work" gdal
  # Only the formats the GIS export writes and reads back; no optional outside library but
  # SQLite (GeoPackage), GEOS and PROJ; GDAL's own copies of zlib, libtiff and json-c.
  cmake_build "$work" "$final" "$work/src" -DBUILD_TESTING=OFF -DBUILD_APPS=OFF \
    -DBUILD_PYTHON_BINDINGS=OFF -DBUILD_JAVA_BINDINGS=OFF -DBUILD_CSHARP_BINDINGS=OFF \
    -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_SQLITE3=ON -DGDAL_USE_GEOS=ON \
    -DGDAL_USE_ZLIB_INTERNAL=ON -DGDAL_USE_TIFF_INTERNAL=ON -DGDAL_USE_GEOTIFF_INTERNAL=ON \
    -DGDAL_USE_JSONC_INTERNAL=ON \
    -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF \
    -DOGR_ENABLE_DRIVER_GPKG=ON -DOGR_ENABLE_DRIVER_SQLITE=ON -DOGR_ENABLE_DRIVER_SHAPE=ON \
    -DOGR_ENABLE_DRIVER_GEOJSON=ON \
    -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.dll.a" \
    -DPROJ_DIR="$proj/lib/cmake/proj" -DGEOS_DIR="$geos/lib/cmake/GEOS"
}

# libdeflate's own Makefile knows MinGW; the PDF writer links its static library.
build_libdeflate() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" libdeflate
  stage build
  make -C "$work/src" -j "$jobs" CC="$triplet"-gcc-posix AR="$triplet"-ar libdeflatestatic.lib
  stage install
  local out=$work/stage$final
  mkdir -p "$out/lib/pkgconfig" "$out/include"
  cp "$work/src/libdeflate.h" "$out/include/"
  cp "$work/src/libdeflatestatic.lib" "$out/lib/libdeflate.a"
  local version
  version=$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)"/\1/p' "$work/src/libdeflate.h")
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: libdeflate\nDescription: DEFLATE, zlib and gzip compression\nVersion: %s\nLibs: -L${libdir} -ldeflate\nCflags: -I${includedir}\n' \
    "$final" "$version" >"$out/lib/pkgconfig/libdeflate.pc"
}

build_harfbuzz() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" harfbuzz
  cmake_build "$work" "$final" "$work/src" -DHB_BUILD_SUBSET=ON -DHB_HAVE_FREETYPE=OFF \
    -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF \
    -DHB_BUILD_TESTS=OFF
  # HarfBuzz's install puts the subsetter's DLL in place only with its utilities; its import
  # library is installed, so the DLL goes beside the shaper's.
  cp "$work/build/libharfbuzz-subset.dll" "$work/stage$final/bin/"
}

# zlib for libzip (GDAL and Qt carry their own copies).
build_zlib() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" zlib
  # Debian's source leaves out zlib's win32 folder, whose resource file (the DLL's version
  # information) the CMake build names; a bare version block serves.
  if ! grep -q VERSIONINFO "$work/src/win32/zlib1.rc" 2>/dev/null; then
    mkdir -p "$work/src/win32"
    printf '1 VERSIONINFO\nFILEVERSION 1,2,13,0\nBEGIN\nEND\n' >"$work/src/win32/zlib1.rc"
  fi
  cmake_build "$work" "$final" "$work/src"
}

# libxml2 reads the map files (UTF-8 by definition, so no iconv) and never fetches anything
# from the network: HTTP and FTP are left out of the library, not only switched off.
build_libxml2() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" libxml2
  cmake_build "$work" "$final" "$work/src" -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF \
    -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_HTTP=OFF \
    -DLIBXML2_WITH_FTP=OFF
}

# libzip reads the distribution zips of the map; only deflate (zlib), no encryption libraries.
build_libzip() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" libzip
  cmake_build "$work" "$final" "$work/src" -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

# libtiff writes the drawing's image for filing online: CCITT Group 4 needs no outside library;
# zlib (built above) is the only codec library taken, no JPEG, WebP, zstd, LZMA, JBIG or LERC.
build_tiff() {
  local work=$1 final=$2
  stage unpack; unpack_source "$work" tiff
  cmake_build "$work" "$final" "$work/src" -Dzlib=ON -Dlibdeflate=OFF -Dpixarlog=OFF \
    -Djpeg=OFF -Dold-jpeg=OFF -Djpeg12=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF \
    -Dwebp=OFF -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dtiff-opengl=OFF
}

# One library: skipped when its cache folder is there; otherwise built in $cache/tmp and moved
# into place when complete.
build_library() {
  local lib=$1 final name
  final=$(prefix_of "$lib")
  name=$(basename "$final")
  if [ -d "$final" ]; then say "$name: in the cache"; return; fi
  work=$cache/tmp/$name
  local log=$logs/$name.log
  mkdir -p "$work" "$logs"
  say "$name: building (log: $log)"
  chain_log "start $name"
  local started=$SECONDS
  export KELVARA_WINDOWS_PREFIXES
  KELVARA_WINDOWS_PREFIXES=$(prefixes_before "$lib")
  # A shell of its own, so that the first failing command stops the build.
  if ! bash "$script" build-one "$lib" "$work" "$final" >>"$log" 2>&1; then
    local failed
    failed=$(cat "$work/.stage" 2>/dev/null || echo start)
    say "step '$name: $failed' failed; log: $log"
    chain_log "FAILED $name at $failed (log: $log)"
    return 1
  fi
  [ -d "$work/stage$final" ] || { say "step '$name: install' left nothing in $work/stage$final"; return 1; }
  mv "$work/stage$final" "$final"
  rm -rf "$work"
  chain_log "done $name in $((SECONDS - started)) s"
  say "$name: done in $((SECONDS - started)) s"
}

build_caches() {
  local lib
  for lib in "${libraries[@]}"; do
    # Each library in a fresh shell reading this script, so a recipe corrected while an earlier
    # library builds is the one used.
    bash "$script" library "$lib"
  done
}

# ---- The programs and the installer ---------------------------------------------------------

# The folders that hold DLLs a program may load: the libraries' caches, then MinGW's runtime.
dll_folders() {
  local lib
  for lib in "${libraries[@]}"; do echo "$(prefix_of "$lib")/bin"; done
  dirname "$($triplet-g++-posix -print-file-name=libstdc++-6.dll)"
  echo /usr/$triplet/lib
}

# The DLLs that the given programs and plugins load, read from their import tables and followed
# through the DLLs found, one path a line. DLLs found in none of dll_folders belong to Windows.
needed_dlls() {
  local -a queue=("$@") folders
  local -A seen=()
  mapfile -t folders < <(dll_folders)
  while [ ${#queue[@]} -gt 0 ]; do
    local file=${queue[0]}
    queue=("${queue[@]:1}")
    local name
    while read -r name; do
      local key=${name,,}
      [ -n "${seen[$key]:-}" ] && continue
      seen[$key]=1
      local folder found=""
      for folder in "${folders[@]}"; do
        [ -d "$folder" ] || continue
        found=$(find "$folder" -maxdepth 1 -iname "$name" -print -quit)
        [ -n "$found" ] && break
      done
      if [ -n "$found" ]; then
        echo "$found"
        queue+=("$found")
      fi
    done < <($triplet-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done
}

build_programs() {
  local lib
  for lib in "${libraries[@]}"; do
    [ -d "$(prefix_of "$lib")" ] || { say "$lib is not in the cache yet: run scripts/windows-package.sh"; return 1; }
  done
  local qt proj libdeflate harfbuzz libzip tiff out=$root/build-windows
  qt=$(prefix_of qtbase); proj=$(prefix_of proj)
  libdeflate=$(prefix_of libdeflate); harfbuzz=$(prefix_of harfbuzz); libzip=$(prefix_of libzip)
  tiff=$(prefix_of tiff)
  export KELVARA_WINDOWS_PREFIXES
  KELVARA_WINDOWS_PREFIXES=$(prefixes_before none)
  mkdir -p "$logs"
  local log=$logs/programs.log
  : >"$log"
  step() {
    local name=$1; shift
    echo "=== $(date -u +%FT%TZ) $name" >>"$log"
    if ! "$@" >>"$log" 2>&1; then say "step '$name' failed; log: $log"; exit 1; fi
  }
  say "building the Windows programs (log: $log)"
  step "configure the programs" env PKG_CONFIG_LIBDIR="$libdeflate/lib/pkgconfig:$harfbuzz/lib/pkgconfig:$libzip/lib/pkgconfig:$tiff/lib/pkgconfig" \
    cmake -S "$root" -B "$out/programs" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DKELVARA_GUI=ON -DKELVARA_GIS=ON -DKELVARA_TESTS=OFF \
    -DKELVARA_BENCH=OFF -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_PREFIX_PATH="$KELVARA_WINDOWS_PREFIXES"
  step "build the programs" cmake --build "$out/programs" -j "$jobs"

  # The installed tree: bin\ (programs, DLLs, qt.conf), plugins\, translations\, share\proj\.
  local stage=$out/stage
  rm -rf "$stage"
  mkdir -p "$stage/bin" "$stage/plugins/platforms" "$stage/plugins/styles" \
    "$stage/translations" "$stage/share/proj"
  local program
  for program in kelvara kelvara-cli kelvara-cli-full tolvexmini; do
    cp "$(find "$out/programs/app" -name "$program.exe" -print -quit)" "$stage/bin/"
  done
  # Qt loads these plugins by name, not through an import table: the Windows platform (without
  # it no window opens) and the Windows style (the system's look of buttons and lists).
  cp "$qt/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/plugins/styles/"
  local dll
  while read -r dll; do cp -n "$dll" "$stage/bin/"; done < <(needed_dlls "$stage"/bin/*.exe "$stage"/plugins/*/*.dll | sort -u)
  printf '[Paths]\nPrefix = ..\n' >"$stage/bin/qt.conf"
  cp /usr/share/qt6/translations/qtbase_ja.qm "$stage/translations/"
  cp "$proj/share/proj/proj.db" "$stage/share/proj/"
  step "strip the programs and DLLs" $triplet-strip --strip-unneeded "$stage"/bin/*.exe "$stage"/bin/*.dll "$stage"/plugins/*/*.dll

  # The installer; the uninstaller's list of files is made from the same tree.
  local version uninstall_list=$out/uninstall-files.nsh
  version=$(sed -n 's/^project(Kelvara VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  (cd "$stage" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|\$|$$|g; s|.*|  Delete "$INSTDIR\\&"|'
   cd "$stage" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|\$|$$|g; s|.*|  RMDir "$INSTDIR\\&"|') >"$uninstall_list"
  local quad=$version
  while [ "$(tr -cd . <<<"$quad" | wc -c)" -lt 3 ]; do quad=$quad.0; done
  mkdir -p "$root/dist"
  local setup=$root/dist/kelvara-$version-setup.exe
  step "make the installer" makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION_QUAD="$quad" \
    -DSTAGE="$stage" -DICON="$out/programs/packaging/windows/kelvara.ico" -DUNINSTALL_LIST="$uninstall_list" \
    -DOUTFILE="$setup" "$root/packaging/windows/kelvara.nsi"
  say "$setup ($(stat -c %s "$setup") bytes; installs $(find "$stage" -type f | wc -l) files, $(du -sm "$stage" | cut -f1) MB)"
}

main() {
  case ${1:-all} in
    library) build_library "$2" ;;
    build-one) work=$3; "build_$2" "$3" "$4" ;;
    caches) install_packages; ensure_deb_src; build_caches ;;
    all) install_packages; ensure_deb_src; build_caches; bash "$script" programs ;;
    programs) build_programs ;;
    dlls) shift; needed_dlls "$@" ;;
    *) say "usage: scripts/windows-package.sh [caches]"; return 2 ;;
  esac
}

main "$@"; exit $?
