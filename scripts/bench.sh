#!/usr/bin/env bash
# Benchmarks on files made by the project's own generator (bench/gen_sima.py): the largest
# district (499,999 points, 32,000 parcels) and a district at every limit of the reader
# (499,999 points, 50,000 parcels, 499,999 boundary records). Prints each figure beside its
# goal: whole processes of kelvara-cli for the list (against the time iconv needs to decode
# the same file), the export, the plot text and the area sheet PDF of every parcel; in one
# process the load, the window's load and each output; the registry map reader on the largest
# real map and a generated 100 MB map (bench/gen_regmap.py) against xmllint, its peak memory
# and map-compare. Not a test: run it on a quiet machine.
# KELVARA_BENCH_REPEATS sets how often each figure is measured (the best run counts);
# KELVARA_BENCH_BEFORE names an earlier build's kelvara-cli to measure list against.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARA_TESTS=OFF -DKELVARA_GUI=ON
cmake --build build-bench -j "$(nproc)" --target kelvara_bench viewer_bench kelvara-cli \
  kelvara-cli-full
data=build-bench/data
mkdir -p "$data"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
repeats=${KELVARA_BENCH_REPEATS:-5}
cli=build-bench/app/kelvara-cli
timing="python3 bench/timing.py"

# A file is made again when the generator has changed since.
generate() {
  local out=$1
  shift
  if [ ! -f "$out" ] || [ bench/gen_sima.py -nt "$out" ]; then
    python3 bench/gen_sima.py "$@" --out "$out"
  fi
  echo "file: $out ($(stat -c %s "$out") bytes)"
}
big="$data/max.SIM"
limits="$data/limits.SIM"
generate "$big" --points 499999 --parcels 32000 --seed 1 --quirks --undefined-refs 20
generate "$limits" --points 499999 --parcels 50000 --boundary-records 499999 --seed 2 \
  --quirks --undefined-refs 20
# The largest district with one point moved 9,000 km north (a damaged record that is still
# within the usable coordinates): a spatial index laid over the extent would spread thin.
far="$data/max-far.SIM"
if [ ! -f "$far" ] || [ "$big" -nt "$far" ]; then
  python3 - "$big" "$far" <<'EOF'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
for i in range(len(lines) - 1, -1, -1):
    fields = lines[i].split(b",")
    if fields[0].strip().upper() == b"A01" and len(fields) > 4:
        fields[3] = b"9000000.000"
        lines[i] = b",".join(fields)
        break
open(sys.argv[2], "wb").write(b"\r\n".join(lines))
EOF
fi
# Shapes that make the geometry checks work hard (bench/gen_check_shapes.py).
shapes=()
for shape in "star 201" "star 1001" "strips 1600" "circles 100 1000"; do
  out="$data/check-${shape// /-}.SIM"
  if [ ! -f "$out" ] || [ bench/gen_check_shapes.py -nt "$out" ]; then
    # shellcheck disable=SC2086  # the shape's words are the generator's arguments
    python3 bench/gen_check_shapes.py $shape "$out"
  fi
  shapes+=("$out")
done

echo
echo "whole processes, best of $repeats:"
$timing ratio 4 "kelvara-cli list, largest district" "$big" -- "$cli" list "$big"
$timing best 1.5 "kelvara-cli export --all, every limit" -- \
  "$cli" export --all --force -o "$data/export.SIM" "$limits"
$timing best 1.5 "kelvara-cli plot-text --all, every limit" -- "$cli" plot-text --all "$limits"
$timing best 6 "kelvara-cli print sheet --all --pdf, every limit" -- \
  "$cli" print sheet --all --pdf "$data/sheet.pdf" "$limits"

# Division of a lot of 1,000 corners (bench/gen_division_lot.py): one piece by area, ten equal
# parts, a cut through a corner.
lot1000="$data/division-1000.SIM"
if [ ! -f "$lot1000" ] || [ bench/gen_division_lot.py -nt "$lot1000" ]; then
  python3 bench/gen_division_lot.py 1000 "$lot1000"
fi
$timing best 0.5 "kelvara-cli divide --area, lot of 1,000 corners" -- \
  "$cli" divide --lot 500 --area 3000 --parallel B1,B2 --force -o "$data/divided.SIM" "$lot1000"
$timing best 1 "kelvara-cli divide --parts 10, lot of 1,000 corners" -- \
  "$cli" divide --lot 500 --parts 10 --perpendicular B1,B251 --force -o "$data/divided.SIM" \
  "$lot1000"
$timing best 0.5 "kelvara-cli divide --through, lot of 1,000 corners" -- \
  "$cli" divide --lot 500 --area 3000 --through B1 --toward B2 --force -o "$data/divided.SIM" \
  "$lot1000"
# kelvara-cli list against an earlier build of it (KELVARA_BENCH_BEFORE names its kelvara-cli,
# for instance the main branch's): the same bytes out, both timed, and the instructions each
# runs as callgrind counts them (a figure a busy machine does not disturb).
before=${KELVARA_BENCH_BEFORE:-}
if [ -n "$before" ] && [ -x "$before" ]; then
  echo
  echo "kelvara-cli list against $before:"
  cmp -s <("$before" list "$big") <("$cli" list "$big") ||
    echo "kelvara-cli list: the output differs from the earlier build's"
  $timing versus 1 "kelvara-cli list, largest district" "earlier build" -- \
    "$before" list "$big" -- "$cli" list "$big"
  if command -v valgrind >/dev/null; then
    for program in "$before" "$cli"; do
      instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" list \
        "$big" 2>&1 >/dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p')
      echo "instructions, $program list: $instructions"
    done
  fi
fi

# The registry map: a generated map of 100 MB (about 20,000 lots) and a survey of 1,000 of its
# lots; the XML parse alone (xmllint --stream) is the floor of map-list.
map="$data/map-100mb.xml"
map_survey="$data/map-survey.SIM"
if [ ! -f "$map" ] || [ bench/gen_regmap.py -nt "$map" ]; then
  python3 bench/gen_regmap.py --megabytes 100 --seed 1 --out "$map" --survey "$map_survey" \
    --survey-parcels 1000
fi
echo "file: $map ($(stat -c %s "$map") bytes)"
real_map=../shared/realdata/46505-3411-102.xml
echo
echo "registry map, whole processes, best of $repeats:"
if [ -f "$real_map" ]; then
  $timing versus 1 "kelvara-cli map-list, largest real map (3.4 MB)" \
    "floor: xmllint --noout --stream" -- xmllint --noout --stream "$real_map" -- \
    "$cli" map-list "$real_map"
else
  echo "skipped: the largest real map ($real_map) is not beside this working copy"
fi
$timing versus 1 "kelvara-cli map-list, 100 MB map" "floor: xmllint --noout --stream" -- \
  xmllint --noout --stream "$map" -- "$cli" map-list "$map"
$timing memory 1.5 "kelvara-cli map-list, 100 MB map" "$map" -- "$cli" map-list "$map"
$timing best 2 "kelvara-cli map-compare, 1,000 parcels against 100 MB" -- \
  "$cli" map-compare "$map_survey" "$map"
# The map fitted onto the survey before the comparison: a first transform from the lots'
# centroids, the boundary points paired through R-trees, the least squares with each point
# judged against the fit without it; time and peak memory.
$timing best 2.5 "kelvara-cli map-compare --fit helmert, 1,000 parcels against 100 MB" -- \
  "$cli" map-compare --fit helmert "$map_survey" "$map"
$timing memory 1.5 "kelvara-cli map-compare --fit helmert, 100 MB map" "$map" -- \
  "$cli" map-compare --fit helmert "$map_survey" "$map"


# The drawing for the registry of the real district's largest lot (1,130 corners: 21 sheets),
# beside an information file made here.
real_survey=../shared/realdata/sample-district.SIM
echo
echo "drawing for the registry, whole processes, best of $repeats:"
if [ -f "$real_survey" ]; then
  cp "$real_survey" "$data/real.SIM"
  printf '%s\n' 'district = "試験"' 'zone = 1' 'surveyed = 2026-11-20' 'drawn = 2026-11-25' \
    'applicant = "申請人"' 'author = "作成者"' '[land_category]' '"野田第５" = "田"' \
    >"$data/real.drawing.toml"
  for kind in pdf tiff; do
    goal=2
    [ "$kind" = tiff ] && goal=5  # 21 pages of 23 million pixels, each coded in Group 4
    $timing best "$goal" "kelvara-cli drawing --$kind, largest real lot" -- \
      "$cli" drawing --lot 野田第５ --force --"$kind" "$data/real-drawing.$kind" "$data/real.SIM"
    $timing peak 150 "kelvara-cli drawing --$kind, largest real lot" -- \
      "$cli" drawing --lot 野田第５ --force --"$kind" "$data/real-drawing.$kind" "$data/real.SIM"
  done
else
  echo "skipped: the real survey ($real_survey) is not beside this working copy"
fi
# Registry maps whose shapes work the reader hard (bench/gen_hard_maps.py): the SIMA of one
# parcel with 20,000 courtyards, and a survey lot of 10,000 points against a map parcel of
# 1,000,000 (152 MB, so most of that figure is the parse of map-list beside it).
holes_map="$data/map-holes-20000.xml"
ring_map="$data/map-ring-1000000.xml"
ring_survey="$data/map-ring-10000.SIM"
if [ ! -f "$holes_map" ] || [ bench/gen_hard_maps.py -nt "$holes_map" ]; then
  python3 bench/gen_hard_maps.py holes --holes 20000 --out "$holes_map"
  python3 bench/gen_hard_maps.py ring --points 1000000 --out "$ring_map" \
    --survey "$ring_survey" --survey-points 10000
fi
$timing best 3 "kelvara-cli map-export --format sima, 20,000 courtyards" -- \
  "$cli" map-export --force --format sima -o "$data/map-holes.SIM" "$holes_map"
$timing best 20 "kelvara-cli map-list, 1,000,000-point parcel" -- "$cli" map-list "$ring_map"
$timing best 20 "kelvara-cli map-compare, 10,000 points against 1,000,000" -- \
  "$cli" map-compare "$ring_survey" "$ring_map"
# The drawing of a lot of 10,000 corners (the survey lot above, a circle of 1 km): every label
# is placed through the figure's index, so the time grows with the labels, not their square.
printf '%s\n' 'district = "試験"' 'zone = 1' 'surveyed = 2026-11-20' 'drawn = 2026-11-25' \
  'applicant = "申請人"' 'author = "作成者"' '[land_category]' '"1" = "宅地"' '[neighbours]' \
  '"2" = "1"' >"${ring_survey%.SIM}.drawing.toml"
for kind in pdf tiff; do
  $timing best 2 "kelvara-cli drawing --$kind, 10,000 corners" -- \
    "$cli" drawing --lot 1 --force --"$kind" "$data/ring-drawing.$kind" "$ring_survey"
done

echo
echo "in one process, largest district, best of $repeats:"
for scenario in load window range export list-pdf tally gis-gpkg check viewer-index; do
  build-bench/bench/kelvara_bench "$scenario" "$big" "$repeats" 2>/dev/null ||
    echo "$scenario: failed"
done
echo
echo "the viewer's spatial index with one point 9,000 km away:"
build-bench/bench/kelvara_bench viewer-index "$far" "$repeats" 2>/dev/null || echo "viewer-index: failed"
echo
echo "geometry checks of shapes that make them work hard, best of $repeats:"
for shape in "${shapes[@]}"; do
  echo "$(basename "$shape"):"
  build-bench/bench/kelvara_bench check "$shape" "$repeats" 2>/dev/null || echo "check: failed"
done
# The plot viewer: open + first drawing of the whole survey, and frame times.
build-bench/bench/viewer_bench "$big" 3 2>/dev/null || echo "viewer: failed"
scripts/bench-startup.sh build-bench
