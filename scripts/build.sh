#!/usr/bin/env bash
# Configures and builds one build tree, warnings as errors: scripts/build.sh <dir> [cmake options...]
#   FP0_BUILD_TARGETS="a b"   build only these targets (default: all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
targets=()
[ -n "${FP0_BUILD_TARGETS:-}" ] && read -ra targets <<<"--target $FP0_BUILD_TARGETS"
cmake -S "$top" -B "$top/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFP0_WERROR=ON "$@" >/dev/null
cmake --build "$top/$dir" -j"$jobs" "${targets[@]}"
