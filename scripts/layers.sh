#!/usr/bin/env bash
# The product's folders and what they include of each other: fails when two folders include each
# other, directly or round a circle, or when a product file is over 500 lines (split it along its
# seams), and prints each folder's share of the product's lines.
#   scripts/layers.sh          the check (./test runs it)
#   scripts/layers.sh --graph  also the edges, "from -> to"
set -euo pipefail
cd "$(dirname "$0")/.."
# A product folder is a top-level folder with a CMakeLists.txt that is not the tests' or tools',
# and panel/ui, a library of its own inside panel/.
folders=()
for d in */; do
    d=${d%/}
    case "$d" in build* | tests | bench | fuzz | soak | cmake | scripts | docs | man | translations) continue ;; esac
    [ -f "$d/CMakeLists.txt" ] && folders+=("$d")
done
[ -f panel/ui/CMakeLists.txt ] && folders+=(panel/ui)

folder_of() { # the product folder a path inside the repo belongs to
    case "$1" in panel/ui/*) echo panel/ui ;; *) echo "${1%%/*}" ;; esac
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
total=0
long=()
declare -A lines
for f in "${folders[@]}"; do
    n=0
    while IFS= read -r -d '' file; do
        [ "$f" = panel ] && [[ $file == panel/ui/* ]] && continue
        count=$(wc -l <"$file")
        n=$((n + count))
        [ "$count" -gt 500 ] && long+=("$file ($count lines)")
        while IFS= read -r inc; do
            to=$(folder_of "$inc")
            [ "$to" != "$f" ] && printf '%s %s\n' "$f" "$to" >>"$edges"
        done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
    done < <(find "$f" \( -name '*.cpp' -o -name '*.h' \) -print0)
    lines[$f]=$n
    total=$((total + n))
done
sort -u -o "$edges" "$edges"
[ "${1:-}" = --graph ] && sed 's/ / -> /' "$edges"
for f in "${folders[@]}"; do
    printf '%-10s %6d lines %5.1f %%\n' "$f" "${lines[$f]}" "$(awk -v n="${lines[$f]}" -v t="$total" 'BEGIN { printf "%.1f", 100 * n / t }')"
done
if ! tsort "$edges" >/dev/null 2>"$edges.err"; then
    echo "layers: folders include each other round a circle:" >&2
    grep -v 'input contains a loop' "$edges.err" | sed 's/^tsort: /  /' >&2
    rm -f "$edges.err"
    exit 1
fi
rm -f "$edges.err"
if [ ${#long[@]} -gt 0 ]; then
    echo "layers: product files over 500 lines: ${long[*]}" >&2
    exit 1
fi
