#!/usr/bin/env bash
# Makes the trend window's picture of the README: fp0panel with --trend and a watch list, on a
# virtual X display of its own, against fp0sim's demo program, after some seconds of cycles.
#   scripts/trendshot.sh                 docs/trend.png (English) and docs/trend-zh.png (Chinese)
#   scripts/trendshot.sh OUT.png [LANG]  one, in LANG (zh, the default, or en)
# It builds fp0panel and fp0sim in build/ unless FP0PANEL and FP0SIM name them (as CTest does).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
    "$0" "$top/docs/trend-zh.png" zh
    exec "$0" "$top/docs/trend.png" en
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
demo_work trendshot
demo_sim "$sim"
# Something to watch beside the demo's DT0: two registers the demo leaves alone.
for line in 'set DT100 40' 'set DT101 -15'; do
    printf '%s\n' "$line" | timeout 5 nc -U -N "$work/ctl" >/dev/null || fail "fp0sim's control channel refused '$line'"
done

export FP0PANEL_COM1=$work/com1
mkdir -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
title=趋势
[ "$lang" = en ] && title=Trend
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
    set -e
    panel=$1 work=$2 lang=$3 title=$4 seconds=$5
    QT_QPA_PLATFORM=xcb "$panel" --lang "$lang" --trend --watch DT100,DT101 >"$work/panel.log" 2>&1 & pid=$!
    id=$(timeout 10 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    xdotool windowsize "$id" 900 560
    sleep "$seconds"
    import -window "$id" "$work/trend.png"
    kill $pid; wait $pid 2>/dev/null || true' \
    _ "$panel" "$work" "$lang" "$title" "$seconds" ||
    fail "the trend window did not show: $(cat "$work/panel.log" 2>/dev/null)"
mkdir -p "$(dirname "$out")"
cp "$work/trend.png" "$out"
echo "trendshot: $out ($(identify -format '%wx%h' "$out"))"
