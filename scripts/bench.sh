#!/usr/bin/env bash
# Benchmarks on a file at the limits (499,999 points, 32,000 parcels) generated with the
# project's generator: the load and list, each output, and the time iconv needs to decode the
# same file, the floor to compare the load with. Not a test: run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_TESTS=OFF -DKELVARA_GUI=ON
cmake --build build-bench -j "$(nproc)" --target kelvara_bench viewer_bench
data=build-bench/data
mkdir -p "$data"
big="$data/max.SIM"
[ -f "$big" ] || python3 ../shared/tools/gen_sima.py --points 499999 --parcels 32000 --seed 1 \
  --quirks --undefined-refs 20 --out "$big"
echo "file: $big ($(stat -c %s "$big") bytes)"
floor=$(python3 - "$big" <<'PY'
import subprocess, sys, time
best = 1e9
for _ in range(5):
    start = time.perf_counter()
    subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8", sys.argv[1]], stdout=subprocess.DEVNULL, check=True)
    best = min(best, time.perf_counter() - start)
print(f"{best:.3f}")
PY
)
printf '%-58s %7s s\n' "decode floor: iconv -f CP932 -t UTF-8 (best of 5)" "$floor"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for scenario in load range export list-pdf tally gis-gpkg check; do
  build-bench/bench/kelvara_bench "$scenario" "$big" 5 2>/dev/null || echo "$scenario: failed"
done
# The plot viewer: open + first drawing of the whole survey, and frame times.
build-bench/bench/viewer_bench "$big" 3 2>/dev/null || echo "viewer: failed"
