# Sourced by the picture scripts: a scratch folder that goes at exit with the virtual FP0 that
# runs its demo program there (Com1 is "$work/com1", its control channel "$work/ctl").
#   demo_work NAME     makes "$work", sets the exit trap and fail() ("NAME: ..." on stderr)
#   demo_sim SIM       starts SIM --demo in "$work" and waits until its line is there
# shellcheck shell=bash

demo_work() {
    demo_name=$1
    work=$(mktemp -d "${TMPDIR:-/tmp}/fp0-$demo_name.XXXXXX")
    sim_pid=""
    trap demo_cleanup EXIT
}

demo_cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}

fail() {
    echo "$demo_name: $*" >&2
    exit 1
}

demo_sim() {
    "$1" --demo --link "$work/com1" --control "$work/ctl" "${@:2}" </dev/null >"$work/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do [ -e "$work/com1" ] && break; sleep 0.05; done
    [ -e "$work/com1" ] || fail "fp0sim did not start: $(cat "$work/sim.log")"
}
