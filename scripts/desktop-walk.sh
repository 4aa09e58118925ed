#!/usr/bin/env bash
# The desktop walk: the real programs on a virtual X server with a window manager, driven by
# keyboard and mouse at a person's pace through Qt's own dialogs, with a fresh settings folder.
# Each step checks what it made (a file and the text inside it, a window's title, the
# clipboard) and leaves a screenshot. A step that fails names itself and its last screenshot.
#
#   scripts/desktop-walk.sh [BUILD_DIR]        (default: build)
#
# KELVARA_WALK_SHOTS names the screenshot folder (default BUILD_DIR/desktop-walk);
# KELVARA_WALK_PACE is the pause between a person's actions in seconds (default 1);
# KELVARA_WALK_SIZE is the screen (default 1366x768).
# It needs Xvfb, openbox, xdotool, xclip, ImageMagick (import), poppler-utils (pdftotext) and,
# for the GeoPackage step, gdal-bin (ogrinfo), for the drawing's TIFF libtiff-tools (tiffinfo);
# scripts/install-deps.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
shots=${KELVARA_WALK_SHOTS:-$build/desktop-walk}
pace=${KELVARA_WALK_PACE:-1}
size=${KELVARA_WALK_SIZE:-1366x768}
kelvara=$build/app/gui/kelvara
viewer=$build/app/gui/tolvexmini

for tool in Xvfb openbox xdotool xclip import pdftotext iconv; do
  if ! command -v "$tool" >/dev/null; then
    echo "desktop-walk: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
for program in "$kelvara" "$viewer"; do
  [ -x "$program" ] || { echo "desktop-walk: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kwalk.XXXXXX)
rm -rf "$shots"
mkdir -p "$shots" "$work/in" "$work/out" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh user: nothing remembered from another run or from the machine's own user.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS WAYLAND_DISPLAY

cp tests/data/district-600.SIM "$work/in/district.SIM"
cp tests/data/field-district.SIM "$work/in/field.SIM"
# A survey and the registry map of its lots in an arbitrary local frame, turned and shifted.
cp tests/data/registry-survey-fit.SIM "$work/in/fit-survey.SIM"
cp tests/data/registry-map-local.xml "$work/in/local-map.xml"

# A display of its own: Xvfb picks a free number (or takes KELVARA_WALK_DISPLAY) and says which.
if [ -n "${KELVARA_WALK_DISPLAY:-}" ]; then
  Xvfb ":${KELVARA_WALK_DISPLAY#:}" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  echo "${KELVARA_WALK_DISPLAY#:}" >"$work/display"
else
  Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
fi
for _ in $(seq 80); do
  [ -s "$work/display" ] && break
  sleep 0.25
done
display_number=$(head -n 1 "$work/display" 2>/dev/null || true)
[ -n "$display_number" ] || { echo "desktop-walk: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display_number
for _ in $(seq 80); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.25
done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

step_no=0
step_name=""
last_shot=""
log() { printf '%s %s\n' "$(date +%T)" "$*"; }
shot() {
  last_shot=$(printf '%s/%02d-%s.png' "$shots" "$step_no" "$1")
  import -window root "$last_shot" 2>/dev/null || true
}
fail() {
  shot "failed"
  cp -r "$work/out" "$shots/out" 2>/dev/null || true
  echo "desktop-walk: step $step_no 「$step_name」 failed: $*" >&2
  echo "desktop-walk: last screenshot: $last_shot" >&2
  for f in "$work"/*.log; do
    [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}
step() {
  step_no=$((step_no + 1))
  step_name=$1
  log "step $step_no: $1"
}
pause() { sleep "$pace"; }
# Polls the command until it succeeds, for at most timeout seconds; otherwise the step fails
# with the message: a slow machine gets the time it needs, a fast one is not held up.
wait_until() {
  local timeout=$1 message=$2
  shift 2
  local end=$((SECONDS + timeout))
  while [ $SECONDS -lt $end ]; do
    "$@" && return 0
    sleep 0.25
  done
  fail "$message"
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
hidden() { ! visible "$1"; }
# Waits until a visible window whose title matches the pattern is there; prints its id.
wait_window() {
  local pattern=$1 timeout=${2:-30}
  wait_until "$timeout" "no window 「$pattern」 within ${timeout} s" visible "$pattern"
  xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -n 1
}
# Waits until no visible window's title matches the pattern.
wait_gone() {
  wait_until "${2:-60}" "the window 「$1」 is still there after ${2:-60} s" hidden "$1"
}
wait_file() {
  wait_until "${2:-60}" "no file $1 within ${2:-60} s" test -s "$1"
  sleep 0.5
}
activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }
# A person's typing and key presses, into whatever has the focus.
type_text() { xdotool type --delay 100 -- "$1"; pause; }
key() { xdotool key --delay 150 "$@"; pause; }
expect_pdf_text() {
  local pdf=$1 text=$2
  wait_file "$pdf"
  # Read whole first: grep -q stops early, and a writer cut off by it fails the pipe.
  local content
  content=$(pdftotext -layout "$pdf" - 2>/dev/null || true)
  grep -q -- "$text" <<<"$content" || fail "$pdf does not hold 「$text」"
}
expect_cp932_text() {
  local file=$1 text=$2
  wait_file "$file"
  local content
  content=$(iconv -f CP932 -t UTF-8 "$file" 2>/dev/null || true)
  grep -q -- "$text" <<<"$content" || fail "$file does not hold 「$text」"
}
# The save or open dialog that has come up: the file's name typed into its name box, then
# Enter; with no name, Enter alone takes the name the dialog offers.
answer_file_dialog() {
  local title=$1 path=$2
  local id
  id=$(wait_window "$title")
  activate "$id"
  pause
  shot "$3"
  if [ -n "$path" ]; then
    key ctrl+a
    type_text "$path"
  fi
  key Return
  wait_gone "$title"
}
# Menu of the main window by its mnemonic, then the item's.
menu() {
  activate "$main"
  xdotool key --delay 200 "alt+$1"
  sleep 0.5
  xdotool key --delay 200 "$2"
  pause
}
# The report's print dialog: the PDF entry is the last of the printers; Tab moves to ＯＫ past
# プロパティー, Enter on it prints; then the PDF file's save dialog.
print_to_pdf() {
  local pdf=$1 name=$2
  local id
  id=$(wait_window '^印刷$')
  activate "$id"
  pause
  xdotool key --delay 150 Down Down Down Down Down Down Down Down
  pause
  shot "$name-print-dialog"
  key Tab Tab
  key Return
  answer_file_dialog 'PDF ファイルに保存' "$pdf" "$name-save-dialog"
  info_box "$name-saved"
}
info_box() {
  local id
  id=$(wait_window '^お知らせ - Kelvara$')
  activate "$id"
  shot "$1"
  key Return
  wait_gone '^お知らせ - Kelvara$'
}

step "the program opens"
"$kelvara" >"$work/kelvara.log" 2>&1 &
pids+=($!)
main=$(wait_window '^Kelvara v' 60)
pause
shot "started"

step "load through the open dialog"
activate "$main"
key ctrl+o
answer_file_dialog '^開く$' "$work/in/district.SIM" "open-dialog"
wait_window '^district.SIM - Kelvara$' 30 >/dev/null
pause
shot "loaded"

step "select two parcels"
activate "$main"
key Home shift+Down
shot "selected"

step "area calculation sheet into a PDF file"
menu o 1
print_to_pdf "$work/out/sheet.pdf" "sheet"
expect_pdf_text "$work/out/sheet.pdf" "面"
shot "sheet-done"

step "coordinates in range into a PDF file"
menu o 2
print_to_pdf "$work/out/range.pdf" "range"
expect_pdf_text "$work/out/range.pdf" "[0-9]\.[0-9][0-9][0-9]"
shot "range-done"

step "area list into a PDF file"
menu o 3
print_to_pdf "$work/out/list.pdf" "list"
expect_pdf_text "$work/out/list.pdf" "合"
shot "list-done"

step "area list file"
menu f a
answer_file_dialog '^テキスト登録$' "$work/out/areas.txt" "areas-save-dialog"
info_box "areas-confirmed"
expect_cp932_text "$work/out/areas.txt" "^1,"

step "clipboard copy, read back"
menu s c
info_box "copy-confirmed"
clip=$(xclip -o -selection clipboard 2>/dev/null || true)
grep -q '[0-9]\.[0-9]' <<<"$clip" || fail "the clipboard holds no areas: 「$clip」"
[ "$(grep -c . <<<"$clip")" -eq 2 ] || fail "the clipboard does not hold two rows: 「$clip」"

step "SIMA export with its options"
menu o k
options=$(wait_window '^SIMA オプション$')
activate "$options"
pause
key space
key Tab ctrl+a
type_text "1001"
key Tab ctrl+a
type_text "5"
shot "sima-options"
key Tab Return
wait_gone '^SIMA オプション$'
menu o s
answer_file_dialog '^名前を付けて保存$' "$work/out/export.SIM" "sima-save-dialog"
info_box "sima-registered"
expect_cp932_text "$work/out/export.SIM" "^A01,1001,"
expect_cp932_text "$work/out/export.SIM" "^D00,5,"

step "lot drawing: the dialog filled in, its preview, PDF and TIFF"
# The two parcels still selected (堤1 and 272-1) on one sheet. Japanese goes in as a person
# pastes it, through the clipboard; the first field (地番区域) has the focus.
paste_text() { printf '%s' "$1" | xclip -selection clipboard; key ctrl+v; }
menu o z
drawing=$(wait_window '^地積測量図$')
activate "$drawing"
pause
shot "drawing-dialog"
paste_text "加津佐町字野田"
key Tab Down Down                 # 座標系: 第Ⅱ系
key Tab
type_text "2026-11-20"            # 測量年月日; 作成年月日 keeps today's date
key Tab Tab
paste_text "山田太郎"             # 申請人
key Tab
paste_text "土地家屋調査士 鈴木一郎"
key Tab Down Down Down            # 地目 of 堤1: 宅地
key Tab Down Down Down            # 地目 of 272-1: 宅地
key Tab Down Tab Down             # the first two corners: コンクリート杭
shot "drawing-filled"
# The save dialog offers the survey's folder and name: accepted as it stands.
key alt+p
save=$(wait_window '^地積測量図を PDF に保存$')
activate "$save"
pause
shot "drawing-pdf-save"
key Return
wait_gone '^地積測量図を PDF に保存$'
info_box "drawing-pdf-done"
drawing_pdf=$work/in/district_地積測量図.pdf
expect_pdf_text "$drawing_pdf" "地積測量図"
expect_pdf_text "$drawing_pdf" "K47 *-44258\.901 *5949\.819"
expect_pdf_text "$drawing_pdf" "土地家屋調査士 鈴木一郎"
grep -q '鈴木一郎' "$work/in/district.drawing.toml" || fail "the information file does not hold the author"
activate "$drawing"
key alt+t
answer_file_dialog '^地積測量図を TIFF に保存$' "$work/out/drawing.tif" "drawing-tiff-save"
info_box "drawing-tiff-done"
wait_file "$work/out/drawing.tif"
if command -v tiffinfo >/dev/null; then
  tags=$(tiffinfo "$work/out/drawing.tif" 2>/dev/null || true)
  grep -Eq 'Image Width: (5732 Image Length: 4047|4047 Image Length: 5732)' <<<"$tags" \
    || fail "the TIFF is not a B4 page at 400 dpi: $tags"
  grep -q 'Resolution: 400, 400 pixels/inch' <<<"$tags" || fail "the TIFF is not 400 dpi: $tags"
  grep -q 'Bits/Sample: 1$' <<<"$tags" || fail "the TIFF is not 1 bit: $tags"
  grep -q 'CCITT Group 4' <<<"$tags" || fail "the TIFF is not CCITT Group 4: $tags"
fi
activate "$drawing"
key Escape
wait_gone '^地積測量図$'

step "plot: the viewer opens"
menu o p
plot=$(wait_window 'tolvexmini' 60)
pause
shot "viewer-plot"

step "viewer: open a file"
activate "$plot"
key ctrl+o
answer_file_dialog '^SIMA ファイルを開く$' "$work/in/field.SIM" "viewer-open-dialog"
wait_window 'field.SIM.*tolvexmini' 30 >/dev/null
pause
shot "viewer-opened"

step "viewer: export a GeoPackage"
activate "$plot"
xdotool key --delay 300 alt+f e Return
export_dialog=$(wait_window '^エクスポート（GIS・CAD）$')
activate "$export_dialog"
pause
shot "viewer-export-dialog"
key Return
answer_file_dialog '^エクスポート$' "$work/out/field.gpkg" "viewer-export-save"
wait_file "$work/out/field.gpkg"
if command -v ogrinfo >/dev/null; then
  layers=$(ogrinfo -so "$work/out/field.gpkg" 2>/dev/null || true)
  grep -q parcels <<<"$layers" || fail "the GeoPackage has no layer parcels"
fi
# The export's message.
message=$(wait_window 'Kelvara$|tolvexmini$' 10)
pause
shot "viewer-exported"
key Return

step "viewer: PDF at 1/500"
activate "$plot"
key ctrl+p
sheet=$(wait_window '^印刷・PDF$')
activate "$sheet"
pause
# The form's first box (paper) has the focus; two tabs reach the scale, whose fourth entry is
# 1/500 (after 用紙に合わせる, 1/100 and 1/250).
key Tab Tab Home Down Down Down
shot "viewer-sheet-dialog"
key alt+s
answer_file_dialog '^PDF に保存$' "$work/out/sheet-500.pdf" "viewer-pdf-save"
expect_pdf_text "$work/out/sheet-500.pdf" "1/500"
pause
shot "viewer-pdf-saved"

step "viewer: divide a lot (分筆) by the 地積 of 宅地"
activate "$plot"
# The lot 東原第1 clicked on the map (the survey fitted to the window as opened), then
# ツール > 分筆….
xdotool mousemove --window "$plot" 561 240 click 1
pause
xdotool key --delay 300 alt+t d
division=$(wait_window '^分筆 — 画地')
activate "$division"
pause
# P1, P2, then past the area's radio button into the area.
type_text "TH1001"
key Tab
type_text "TH1002"
key Tab Tab
type_text "500"
# On past the parts, the names and the prefix to the 地目, and down to 宅地 (after 指定なし, 田,
# 畑): the piece is then cut to the 地積 500.00 ㎡, not to the area 500 m².
key Tab Tab Tab Tab Down Down Down
pause
shot "viewer-division"
key alt+s
answer_file_dialog '^名前を付けて保存$' "$work/out/divided.SIM" "viewer-division-save"
expect_cp932_text "$work/out/divided.SIM" "^D00,[0-9]*,②,"
# The piece's drawing (a draft: the district, dates and people are not filled in) states the
# 地積 asked, from the information file the save recorded beside the divided survey.
grep -q '宅地' "$work/out/divided.drawing.toml" ||
  fail "the division's information file does not hold the land category"
"$build/app/kelvara-cli" drawing "$work/out/divided.SIM" --lot 東原第1 --draft \
  --pdf "$work/out/divided.pdf" >/dev/null 2>&1 || fail "the divided piece could not be drawn"
expect_pdf_text "$work/out/divided.pdf" "地積（宅地） *500\.00"
# Open the divided survey: OK is left of the default ｷｬﾝｾﾙ.
question=$(wait_window '^確認 - Kelvara$' 10)
activate "$question"
shot "viewer-division-saved"
key shift+Tab space
wait_window 'divided.SIM.*tolvexmini' 30 >/dev/null
pause
shot "viewer-divided-opened"

step "viewer: fit a registry map in its own frame onto the survey (地図を合わせる)"
activate "$plot"
key ctrl+o
answer_file_dialog '^SIMA ファイルを開く$' "$work/in/fit-survey.SIM" "viewer-fit-open"
wait_window 'fit-survey.SIM.*tolvexmini' 30 >/dev/null
activate "$plot"
xdotool key --delay 300 alt+f m
answer_file_dialog '^登記所備付地図を開く$' "$work/in/local-map.xml" "viewer-fit-map-open"
pause
shot "viewer-fit-map-apart"
# ファイル > 地図を合わせる > the second model, ヘルマート変換で合わせる.
activate "$plot"
xdotool key --delay 300 alt+f g
sleep 0.5
shot "viewer-fit-menu"
key Down Return
pause
shot "viewer-fit-done"
# The fit's figures in 情報 (the lower panel on the right), selected and copied as a person
# would, read back from the clipboard.
printf '' | xclip -selection clipboard
eval "$(xdotool getwindowgeometry --shell "$plot")"
xdotool mousemove --window "$plot" $((WIDTH - 140)) $((HEIGHT - 260)) click 1
pause
key ctrl+a ctrl+c
fit_text() { xclip -selection clipboard -o 2>/dev/null | grep -q '最大残差'; }
wait_until 10 "the information panel holds no residuals of the fit" fit_text
fit_info=$(xclip -selection clipboard -o 2>/dev/null)
for fact in 地図の合わせ込み ヘルマート変換 除外点数 回転角 最大残差; do
  grep -q -- "$fact" <<<"$fit_info" || fail "the fit's figures have no 「$fact」"
done
grep -Eq '最大残差.*[0-9]+\.[0-9]{3} m' <<<"$(tr '\n\t' '  ' <<<"$fit_info")" ||
  fail "the largest residual is not a figure in metres"
shot "viewer-fit-info"

step "viewer: fit again (アフィン, then 剛体): each fit starts from the map as read"
# The menu opens on its first model: アフィン is two down, 剛体 the first.
for keys in "Down Down Return" "Return"; do
  activate "$plot"
  xdotool key --delay 300 alt+f g
  sleep 0.5
  # shellcheck disable=SC2086 # the keys are words of their own
  key $keys
  pause
done
printf '' | xclip -selection clipboard
xdotool mousemove --window "$plot" $((WIDTH - 140)) $((HEIGHT - 260)) click 1
pause
key ctrl+a ctrl+c
rigid_text() { xclip -selection clipboard -o 2>/dev/null | grep -q '剛体変換'; }
wait_until 10 "the information panel does not show the rigid fit" rigid_text
refit_info=$(xclip -selection clipboard -o 2>/dev/null)
shot "viewer-refit-info"
# The same figures as the command line's rigid fit of the map as read.
cli_fit=$("$build/app/kelvara-cli" map-compare --fit rigid --format tsv \
  "$work/in/fit-survey.SIM" "$work/in/local-map.xml")
for figure in 回転角 移動X 移動Y; do
  want=$(awk -F'\t' -v k="$figure" '$1 == k { print $2 }' <<<"$cli_fit")
  [ -n "$want" ] || fail "map-compare --fit rigid gives no $figure"
  grep -Eq -- "$figure +$want" <<<"$(tr '\n\t' '  ' <<<"$refit_info")" ||
    fail "the viewer's second fit gives another $figure than map-compare --fit rigid ($want)"
done
# 地図を元の座標に戻す, the last entry of the menu: the map is apart from the survey again.
activate "$plot"
xdotool key --delay 300 alt+f g
sleep 0.5
key Down Down Down Return
pause
shot "viewer-fit-undone"

activate "$plot"
key ctrl+q
wait_gone 'tolvexmini' 30

step "precision table after loading a second file"
activate "$main"
key ctrl+o
answer_file_dialog '^開く$' "$work/in/field.SIM" "open-second"
wait_window '^field.SIM - Kelvara$' 30 >/dev/null
pause
shot "second-loaded"
menu o 4
settings=$(wait_window '^帳票配置$')
activate "$settings"
pause
shot "precision-settings"
key Down Down Down Down   # this year
key Tab Down              # 市
key Tab ctrl+a
type_text "Higashihara"
key Tab Down Down Down Down   # today
key Tab Down Tab Down     # writer and checker left empty
shot "precision-settings-filled"
key Return
print_to_pdf "$work/out/precision.pdf" "precision"
expect_pdf_text "$work/out/precision.pdf" "Higashihara"
# The outer area is the second file's total: the difference is nought.
difference=$(pdftotext -layout "$work/out/precision.pdf" - | grep '較差' || true)
grep -q ' 0\.0*$\| 0$' <<<"$difference" || fail "the difference is not nought: $difference"
shot "precision-done"

# Two jobs in two folders: each survey's save dialogs start in its own folder, under a name made
# from the survey and the output; one Enter saves there, never in the other job's folder.
mkdir -p "$work/job1" "$work/job2"
cp tests/data/district-600.SIM "$work/job1/first-district.SIM"
cp tests/data/field-district.SIM "$work/job2/sample-district.SIM"

step "two jobs: the first job's sheet with one Enter"
activate "$main"
key ctrl+o
answer_file_dialog '^開く$' "$work/job1/first-district.SIM" "job1-open"
wait_window '^first-district.SIM - Kelvara$' 30 >/dev/null
activate "$main"
key Home shift+Down
menu o 1
print_to_pdf "" "job1-sheet"
expect_pdf_text "$work/job1/first-district_面積計算書.pdf" "面"

step "two jobs: the second job's sheet and area list with one Enter each"
activate "$main"
key ctrl+o
answer_file_dialog '^開く$' "$work/job2/sample-district.SIM" "job2-open"
wait_window '^sample-district.SIM - Kelvara$' 30 >/dev/null
activate "$main"
key Home shift+Down
menu o 1
print_to_pdf "" "job2-sheet"
expect_pdf_text "$work/job2/sample-district_面積計算書.pdf" "面"
menu f a
answer_file_dialog '^テキスト登録$' "" "job2-areas-save-dialog"
info_box "job2-areas-confirmed"
expect_cp932_text "$work/job2/sample-district_面積一覧.txt" "^1,"
[ -z "$(find "$work/job1" -newer "$work/job2/sample-district.SIM" -name 'sample-district*')" ] ||
  fail "the second job's files went into the first job's folder"
shot "two-jobs-done"

step "the program closes"
activate "$main"
key ctrl+q
wait_gone ' - Kelvara$' 30
log "desktop walk passed: $step_no steps; screenshots in $shots"
