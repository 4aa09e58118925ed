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
import statistics, subprocess, sys, time
cli, tiny, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def times(cmd):
    out = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
        out.append((time.perf_counter() - start) * 1000)
    return out

floor = min(times(["/bin/true"]))
t = times([cli, "list", tiny])
print(f"{'startup: kelvara-cli list, tiny file (best of %d)' % runs:58} {min(t):7.1f} ms"
      f"  goal < 15 ms; median {statistics.median(t):.1f} ms, /bin/true {floor:.1f} ms")
PY
