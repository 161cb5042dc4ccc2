#!/usr/bin/env bash
# ./run as a newcomer runs it, with no display: the demo's window answers as station 01 at 9600
# whatever the user's own settings say, the user's home is left exactly as it was, every
# screenshot gets a name of its own, and Ctrl+C ends it all.
#   FP0PANEL, FP0SIM   the programs (CTest gives them, so that ./run builds nothing)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/test_run.XXXXXX")
run_pid=""
finish() {
    [ -n "$run_pid" ] && kill -TERM -- "-$run_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap finish EXIT
fail() {
    echo "test_run: $*" >&2
    [ -f "$scratch/out" ] && sed 's/^/   run: /' "$scratch/out" >&2
    exit 1
}

# A user whose remembered line is another PLC's: read, it would poll station 7 at 19200 baud.
home=$scratch/home
mkdir -p "$home/.config/fp0panel" "$home/.config/other"
printf 'port=Com1\nstation=7\nbaud=19200\ntimeout=3\n' >"$home/.config/fp0panel/fp0panel.conf"
echo keep >"$home/.config/other/file"
state() { (cd "$home" && find . -printf '%p %y %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
before=$(state)

# Its own process group, as a terminal's foreground job: Ctrl+C goes to the whole group.
set -m
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$home" \
    FP0PANEL_SCREENSHOT="$scratch/shots/demo.png" "$top/run" >"$scratch/out" 2>&1 &
run_pid=$!
set +m
for _ in $(seq 300); do
    grep -q '^no display: .*screenshot: ' "$scratch/out" && break
    kill -0 "$run_pid" 2>/dev/null || fail "./run ended before its screenshot"
    sleep 0.1
done
grep -q '^no display: .*screenshot: ' "$scratch/out" || fail "no screenshot within 30 s"

grep -q "^settings: a scratch file for this run only, .* ($home/.config/fp0panel is left alone)$" "$scratch/out" ||
    fail "no line about the scratch settings file"
work=$(sed -n 's|^its control channel is \(.*\)/ctl; .*|\1|p' "$scratch/out")
[ -S "$work/ctl" ] || fail "no control channel in ./run's output"

# The demo's line, not the remembered one: frames to station 01, answered.
trace=$(echo trace | nc -NU "$work/ctl")
grep -q 'rx %01#RC' <<<"$trace" || fail "no poll to station 01 reached fp0sim: $trace"
# shellcheck disable=SC2016 # a literal $ of the reply
grep -qF 'tx %01$RC' <<<"$trace" || fail "fp0sim answered no poll: $trace"
! grep -q '%07' <<<"$trace" || fail "a frame went to the remembered station 7: $trace"

# A second screenshot beside the first, which stays as it was.
first=$scratch/shots/demo-1.png
[ -s "$first" ] || fail "the first screenshot is not $first"
sum=$(md5sum <"$first")
second=$("$work/shot") || fail "the shot command failed"
if [ "$second" != "$scratch/shots/demo-2.png" ] || [ ! -s "$second" ]; then
    fail "the second screenshot is '$second'"
fi
[ "$(md5sum <"$first")" = "$sum" ] || fail "the second screenshot changed the first"

# Ctrl+C: the window, the simulator and the scratch folder go.
kill -INT -- "-$run_pid"
for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && fail "./run still runs 10 s after Ctrl+C"
rc=0
wait "$run_pid" || rc=$?
run_pid=""
[ "$rc" -eq 0 ] || fail "./run ended with status $rc after Ctrl+C"
[ ! -e "$work" ] || fail "$work is still there"

after=$(state)
[ "$before" = "$after" ] || fail "the home folder changed:
$(diff <(echo "$before") <(echo "$after") | sed 's/^/   /')"
echo "test_run: station 01 at 9600 polled and answered; home untouched; screenshots $first and $second"
