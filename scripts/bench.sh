#!/usr/bin/env bash
# Generates a SIMA file at the limits and times the load and list beside the decode floor.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_TESTS=OFF -DKELVARA_GUI=OFF
cmake --build build-bench -j "$(nproc)" --target kelvara_bench
data=build-bench/data
mkdir -p "$data"
big="$data/max.SIM"
[ -f "$big" ] || python3 ../shared/tools/gen_sima.py --points 499999 --parcels 32000 --seed 1 \
  --quirks --undefined-refs 20 --out "$big"
echo "file: $big ($(stat -c %s "$big") bytes)"
decode_best=999
for _ in 1 2 3 4 5; do
  s=$(date +%s.%N); iconv -f CP932 -t UTF-8 "$big" > /dev/null; e=$(date +%s.%N)
  decode_best=$(python3 -c "print(min($decode_best, $e - $s))")
done
printf 'decode floor (iconv -f CP932 -t UTF-8): %.3f s (best of 5)\n' "$decode_best"
build-bench/bench/kelvara_bench "$big" 5
