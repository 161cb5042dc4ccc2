#!/usr/bin/env bash
# Makes the pictures of the READMEs: the real window, on a virtual X display of its own, against
# fp0sim's demo program, with its controls numbered as in the READMEs' tables.
#   scripts/screenshot.sh                both: docs/window.png (Chinese), docs/window-en.png
#   scripts/screenshot.sh OUT.png [LANG] one, in LANG (zh, the default, or en)
# It builds fp0panel, fp0sim and control_places in build/, unless FP0PANEL, FP0SIM and
# FP0_CONTROL_PLACES name the programs (as CTest does). Any QT_QPA_PLATFORMTHEME or
# QT_STYLE_OVERRIDE set goes to the window, to see it under another theme.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
    "$0" "$top/docs/window.png" zh
    exec "$0" "$top/docs/window-en.png" en
fi
out=$1
lang=${2:-zh}
case $lang in zh | en) ;; *) echo "screenshot: the language is zh or en, not '$lang'" >&2; exit 2 ;; esac
case $out in /*) ;; *) out=$(pwd)/$out ;; esac

# The numbers of the README's table: number, control (by its objectName), where the marker
# sits: L, R, T or B just outside the control's left, right, top or bottom side, l, r, t or b
# on that side (at mid-height or mid-width).
markers=(
    "1 Picture1_0 T" "2 Picture1_1 T" "3 Command1 T" "4 Command2 T" "5 Label6 T"
    "6 Frame2 l" "7 Frame1 l" "8 Frame3 l"
    "9 Combo1 t" "10 Combo2 t" "11 Label2 T" "12 Shape4 R"
    "13 Text8 L" "14 Text6 R" "15 Frame10 l"
    "16 Frame5 l" "17 Frame7 l" "18 Text1 b" "19 Text2 b" "20 Command5_0 B" "21 Command5_1 B"
    "22 Option8 L" "23 Text3 b" "24 Shape8 L" "25 Command8 B" "26 Command7 B" "27 Command9 B"
)
margin=16 # room around the window for the markers beyond its edges
radius=8

if [ -n "${FP0PANEL:-}" ] && [ -n "${FP0SIM:-}" ] && [ -n "${FP0_CONTROL_PLACES:-}" ]; then
    panel=$FP0PANEL sim=$FP0SIM places=$FP0_CONTROL_PLACES
else
    log=$top/build/screenshot-build.log
    mkdir -p "$top/build"
    FP0_BUILD_TARGETS="fp0panel fp0sim control_places" "$top/scripts/build.sh" build >"$log" 2>&1 ||
        { echo "screenshot: the build failed; its log: $log" >&2; exit 1; }
    panel=$top/build/app/fp0panel sim=$top/build/sim/fp0sim
    places=$top/build/tests/screenshot/control_places
fi
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei:bold')

# shellcheck source=scripts/demosim.sh
. "$top/scripts/demosim.sh"
demo_work screenshot
demo_sim "$sim"

# The window shows the demo for a few seconds (lamps lit, registers counting), then its own
# X window is taken (there is no window manager, hence no title bar).
names=()
for m in "${markers[@]}"; do
    read -r _ name _ <<<"$m"
    names+=("$name")
done
export FP0PANEL_COM1=$work/com1
# No settings file: the window as it starts by default, whatever the user's file says.
mkdir -m 700 "$work/config"
export XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
# The places are read on the same display, so that the captions are sized by the same fonts.
xvfb-run -a -s "-noreset -screen 0 800x600x24" bash -c '
    set -e
    panel=$1 places=$2 work=$3 lang=$4
    shift 4
    QT_QPA_PLATFORM=xcb "$panel" --lang "$lang" >"$work/panel.log" 2>&1 & pid=$!
    id=$(timeout 10 xdotool search --sync --onlyvisible --pid $pid | head -n 1)
    sleep 3
    xdotool getwindowgeometry --shell "$id" >"$work/geometry"
    import -window "$id" "$work/window.png"
    kill $pid; wait $pid 2>/dev/null || true
    QT_QPA_PLATFORM=xcb "$places" --lang "$lang" "$@" >"$work/places" 2>"$work/places.err"' \
    _ "$panel" "$places" "$work" "$lang" "${names[@]}" ||
    fail "the window did not show, or its places were not read: $(cat "$work/panel.log" "$work/places.err" 2>/dev/null)"
read -r _ width height < <(head -n 1 "$work/places")
# shellcheck disable=SC1091
. "$work/geometry"
[ "$WIDTH" = "$width" ] && [ "$HEIGHT" = "$height" ] ||
    fail "the window is ${WIDTH}x${HEIGHT}, its layout ${width}x${height}"

draw=()
for m in "${markers[@]}"; do
    read -r number name anchor <<<"$m"
    read -r _ x y w h < <(grep -m 1 "^$name " "$work/places")
    off=$((radius + 2))
    case $anchor in
    L) cx=$((x - off)) cy=$((y + h / 2)) ;;
    R) cx=$((x + w + off)) cy=$((y + h / 2)) ;;
    T) cx=$((x + w / 2)) cy=$((y - off)) ;;
    B) cx=$((x + w / 2)) cy=$((y + h + off)) ;;
    l) cx=$x cy=$((y + h / 2)) ;;
    r) cx=$((x + w)) cy=$((y + h / 2)) ;;
    t) cx=$((x + w / 2)) cy=$y ;;
    b) cx=$((x + w / 2)) cy=$((y + h)) ;;
    *) fail "marker $number: no side $anchor" ;;
    esac
    cx=$((cx + margin)) cy=$((cy + margin))
    # Digits of this font at 11 points are about 6 pixels wide and 8 high.
    tx=$((cx - 3 * ${#number})) ty=$((cy + 4))
    draw+=(-fill "#1f4e9c" -stroke white -strokewidth 1.5
        -draw "circle $cx,$cy $((cx + radius)),$cy"
        -fill white -stroke none -draw "text $tx,$ty '$number'")
done
mkdir -p "$(dirname "$out")"
convert "$work/window.png" -bordercolor white -border "$margin" -font "$font" -pointsize 11 \
    "${draw[@]}" "$out" 2>"$work/convert.err" || fail "convert: $(cat "$work/convert.err")"
size=$(identify -format '%wx%h' "$out")
[ "$size" = "$((width + 2 * margin))x$((height + 2 * margin))" ] || fail "$out is $size"
echo "screenshot: $out ($size)"
