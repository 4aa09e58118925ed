#!/usr/bin/env bash
# Builds the Debian package of Kelvara (kelvara, kelvara-cli, the viewer when it is built, the
# desktop entry, icon, SIMA file type and manual pages) and leaves it in dist/. The package's
# library dependencies are found by dpkg-shlibdeps; install it with
#   sudo apt install ./dist/kelvara_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
# Beyond the build: dpkg-shlibdeps (dpkg-dev) and file, which CPack uses to find the programs
# whose libraries it asks for, and lintian, which checks the package against Debian's policy.
scripts/install-deps.sh dpkg-dev file lintian

build="build-package"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_TESTS=OFF -DKELVARA_BENCH=OFF \
  -DKELVARA_WERROR=OFF
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB -B "$PWD/cpack")
mkdir -p dist
rm -f dist/kelvara_*.deb
mv "$build"/cpack/kelvara_*.deb dist/
for deb in dist/kelvara_*.deb; do
  echo "$deb ($(stat -c %s "$deb") bytes)"
  dpkg-deb --field "$deb" Package Version Architecture Depends
  # Every finding is shown; an error fails the build of the package.
  lintian --fail-on error --info "$deb"
done
