#!/usr/bin/env bash
# Makes the trend window's picture of the README: fp0panel with --trend and a watch list, on a
# virtual X display of its own, against fp0sim's demo program, after some seconds of cycles.
#   scripts/trendshot.sh                 docs/trend.png (English) and docs/trend-zh.png (Chinese)
#   scripts/trendshot.sh OUT.png [LANG]  one, in LANG (zh, the default, or en)
# With FP0_SHOT_WINDOW=monitor (scripts/monitorshot.sh) the monitor table's instead, over a list
# of every kind of area: docs/monitor.png and docs/monitor-zh.png. With FP0_SHOT_WINDOW=record the
# trend window opened on a day's record (scripts/dayrecord.py) with its cursors A and B placed:
# docs/record.png and docs/record-zh.png.
# It builds fp0panel and fp0sim in build/ unless FP0PANEL and FP0SIM name them (as CTest does).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
window=${FP0_SHOT_WINDOW:-trend}
case $window in trend | monitor | record) ;; *) echo "trendshot: FP0_SHOT_WINDOW is trend, monitor or record, not '$window'" >&2; exit 2 ;; esac
if [ $# -eq 0 ]; then
    "$0" "$top/docs/$window-zh.png" zh
    exec "$0" "$top/docs/$window.png" en
fi
out=$1
lang=${2:-zh}
case $lang in zh | en) ;; *) echo "trendshot: the language is zh or en, not '$lang'" >&2; exit 2 ;; esac
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
seconds=${FP0_TRENDSHOT_SECONDS:-12}

if [ -n "${FP0PANEL:-}" ] && [ -n "${FP0SIM:-}" ]; then
    panel=$FP0PANEL sim=$FP0SIM
else
    log=$top/build/trendshot-build.log
    mkdir -p "$top/build"
    FP0_BUILD_TARGETS="fp0panel fp0sim" "$top/scripts/build.sh" build >"$log" 2>&1 ||
        { echo "trendshot: the build failed; its log: $log" >&2; exit 1; }
    panel=$top/build/app/fp0panel sim=$top/build/sim/fp0sim
fi

# shellcheck source=scripts/demosim.sh
. "$top/scripts/demosim.sh"
demo_work "${window}shot"
demo_sim "$sim" --model C32
# Something to watch beside the demo's DT0: two registers the demo leaves alone.
for line in 'set DT100 40' 'set DT101 -15' 'set DT102 0xBEEF' 'set DDT104 0x40600000' 'set WR1 0x0105'; do
    printf '%s\n' "$line" | timeout 5 nc -U -N "$work/ctl" >/dev/null || fail "fp0sim's control channel refused '$line'"
done

export FP0PANEL_COM1=$work/com1
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
clicks=
if [ "$window" = trend ]; then
    title=趋势 args="--trend --watch DT100,DT101" size="900 560"
    [ "$lang" = en ] && title=Trend
elif [ "$window" = record ]; then
    python3 "$top/scripts/dayrecord.py" "$work/day.csv" "${FP0_SHOT_ROWS:-260000}"
    title="趋势 — day.csv" args="--open $work/day.csv" size="1000 640" clicks="400 700"
    [ "$lang" = en ] && title="Trend — day.csv"
    seconds=${FP0_TRENDSHOT_SECONDS:-4}
else
    title=监控表 args="--monitor --watch DT100,DT101,DT102:h,DT104:f,WR1:b,SV0,EV0,T0,C100,R9010" size="560 440"
    [ "$lang" = en ] && title=Monitor
fi
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
    set -e
    panel=$1 work=$2 lang=$3 title=$4 seconds=$5 args=$6 size=$7 clicks=$8
    # shellcheck disable=SC2086 # the options are words
    QT_QPA_PLATFORM=xcb "$panel" --lang "$lang" $args >"$work/panel.log" 2>&1 & pid=$!
    id=$(timeout 10 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    # shellcheck disable=SC2086
    xdotool windowmove "$id" 0 0 windowsize "$id" $size
    sleep "$seconds"
    if [ -n "$clicks" ]; then
        # Cursor A at the first x of the plot, shift+click B at the second, halfway down.
        read -r a b <<<"$clicks"
        xdotool mousemove --window "$id" "$a" 300 click 1
        xdotool mousemove --window "$id" "$b" 300 keydown shift click 1 keyup shift
        xdotool mousemove --window "$id" 5 5
        sleep 1
    fi
    import -window "$id" "$work/shot.png"
    kill $pid; wait $pid 2>/dev/null || true' \
    _ "$panel" "$work" "$lang" "$title" "$seconds" "$args" "$size" "$clicks" ||
    fail "the $window window did not show: $(cat "$work/panel.log" 2>/dev/null)"
mkdir -p "$(dirname "$out")"
cp "$work/shot.png" "$out"
echo "trendshot: $out ($(identify -format '%wx%h' "$out"))"
