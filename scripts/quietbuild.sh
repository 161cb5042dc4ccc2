#!/usr/bin/env bash
# One build tree built through scripts/build.sh, told in one line: its output goes to a log, a
# terminal sees the percentage on that line as it goes, and the line ends with the time taken.
# A failed build prints its errors and the log's path on stderr and exits 1.
#   scripts/quietbuild.sh <what is built> <log> <build dir> [cmake options...]
#   FP0_BUILD_TARGETS="a b"   passed on to scripts/build.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
what=$1
log=$2
shift 2
mkdir -p "$(dirname "$log")"
: >"$log"

progress() {
    local line shown=""
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        if [ -t 1 ] && [[ $line =~ ^\[\ *([0-9]+)%\] ]] && [ "${BASH_REMATCH[1]}" != "$shown" ]; then
            shown=${BASH_REMATCH[1]}
            printf '\rbuilding %s: %3d%%' "$what" "$shown"
        fi
    done
}

start=$SECONDS
if ! "$top/scripts/build.sh" "$@" 2>&1 | progress; then
    if [ -t 1 ]; then printf '\n'; fi
    echo "the build of $what failed (the whole log: $log):" >&2
    # The compiler's and CMake's errors with a little context, or else the log's end.
    if grep -q -E 'error|Error' "$log"; then
        grep -E -A3 'error|Error' "$log" | head -n 60 | sed 's/^/   /' >&2
    else
        tail -n 30 "$log" | sed 's/^/   /' >&2
    fi
    exit 1
fi
if [ -t 1 ]; then printf '\r\033[K'; fi
echo "built $what in $((SECONDS - start)) s (log: $log)"
