#!/usr/bin/env bash
# Start-up benchmark: kelvara-cli list on a tiny file (the project's 18-point fixture), as whole
# processes, best and median of N runs, beside the goal and beside the floor of starting any
# program (/bin/true). Called by scripts/bench.sh; alone: scripts/bench-startup.sh [BUILD_DIR] [N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-50}
if [ ! -x "$build/app/kelvara-cli" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc)" --target kelvara-cli >/dev/null
python3 - "$build/app/kelvara-cli" tests/data/field-district.SIM "$runs" <<'PY'
import os, statistics, subprocess, sys, time
cli, tiny, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def times(cmd):
    """Wall and processor (user + system) milliseconds of each run."""
    wall, cpu = [], []
    for _ in range(runs):
        start = time.perf_counter()
        child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall.append((time.perf_counter() - start) * 1000)
        cpu.append((usage.ru_utime + usage.ru_stime) * 1000)
        if status != 0:
            sys.exit(f"{cmd} failed")
    return wall, cpu

floor, _ = times(["/bin/true"])
wall, cpu = times([cli, "list", tiny])
print(f"{'startup: kelvara-cli list, tiny file (best of %d)' % runs:58} {min(wall):7.1f} ms"
      f"  goal < 15 ms; median {statistics.median(wall):.1f} ms, processor {min(cpu):.1f} ms,"
      f" /bin/true {min(floor):.1f} ms")
PY
