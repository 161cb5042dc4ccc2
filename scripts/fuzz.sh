#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of its seed
# corpus: scripts/fuzz.sh [seconds per target, default 30]. Prints the figures of every run and
# exits non-zero when any target finds a crash, a sanitizer report, a broken invariant, a slow
# input or runs out of memory. Nothing is written into the source tree; the inputs that failed
# are kept in a temporary directory whose path is printed.
#   FP0_FUZZ_BUILD  build tree (default build-fuzz)
#   FP0_FUZZ_JOBS   targets run at once (default: the number of CPUs, at most 4)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
case $seconds in
'' | *[!0-9]*)
    echo "usage: $0 [seconds per target]" >&2
    exit 2
    ;;
esac
build=${FP0_FUZZ_BUILD:-$top/build-fuzz}
targets=(numtext replies commands responder)
cpus=$(nproc 2>/dev/null || echo 2)
parallel=${FP0_FUZZ_JOBS:-$((cpus < 4 ? cpus : 4))}

echo "== build fuzz targets ($build)"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFP0_FUZZ=ON -DFP0_TESTS=OFF -DFP0_WERROR=ON >/dev/null
cmake --build "$build" -j"$cpus" --target "${targets[@]/#/fuzz_}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/fp0-fuzz.XXXXXX")
keep=0
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# One target: its own directory with the corpus copy, the artifacts and the log.
run_target() {
    local name=$1 dir=$work/$1
    mkdir -p "$dir/corpus" "$dir/artifacts"
    cp -r "$top/fuzz/corpus/$name/." "$dir/corpus/"
    local rc=0
    # A smaller quarantine than ASan's 256 MB still holds every recent free of these short
    # inputs, and keeps four targets side by side well inside a CI machine's memory.
    (cd "$dir" && ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
        UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" "$build/fuzz/fuzz_$name" \
        -max_total_time="$seconds" -timeout=5 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" corpus) >"$dir/log" 2>&1 || rc=$?
    echo "$rc" >"$dir/rc"
}

echo "== run each target for ${seconds} s"
running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
for t in "${targets[@]}"; do
    dir=$work/$t
    rc=$(cat "$dir/rc")
    # The last status line: "#<execs> DONE cov: <n> ft: <n> corp: <units>/<size> ...".
    status=$(grep -E '^#[0-9]+' "$dir/log" | tail -n 1 || true)
    execs=$(grep -oE 'stat::number_of_executed_units:[[:space:]]+[0-9]+' "$dir/log" | grep -oE '[0-9]+$' || true)
    rss=$(grep -oE 'stat::peak_rss_mb:[[:space:]]+[0-9]+' "$dir/log" | grep -oE '[0-9]+$' || true)
    cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")
    ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$status")
    corp=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$status")
    artifacts=$(find "$dir/artifacts" -type f | wc -l)
    printf '%-16s execs %-9s cov %-5s ft %-6s corpus %-5s peak rss %s MB\n' "fuzz_$t" \
        "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${rss:-?}"
    if [ "$rc" != 0 ] || [ "$artifacts" != 0 ]; then
        failed=1
        echo "!! fuzz_$t failed (exit $rc); its log ends:"
        grep -vE '^#[0-9]+ ' "$dir/log" | tail -n 40 | sed 's/^/   /'
        find "$dir/artifacts" -type f | sed 's/^/   input: /'
    fi
done

if [ "$failed" = 1 ]; then
    keep=1
    echo "== fuzzing found a failure; logs and inputs are in $work"
    echo "   replay one with: $build/fuzz/fuzz_<name> <input>"
    exit 1
fi
echo "== fuzzing found nothing"
