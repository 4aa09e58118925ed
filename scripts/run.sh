#!/usr/bin/env bash
# Installs what is missing, builds Kelvara and starts the desktop program.
# The program needs a display: it uses $DISPLAY (or Wayland) when set, and otherwise starts
# inside a virtual X server (xvfb-run), where it runs but cannot be seen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kelvara tolvexmini  # the plot button starts the viewer
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec build/app/gui/kelvara
fi
echo "No display is set (DISPLAY): starting Kelvara inside a virtual X server." >&2
exec xvfb-run -a build/app/gui/kelvara
