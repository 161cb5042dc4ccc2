#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing. Idempotent and quiet:
# nothing when all are there, one line when it installs, apt's log only when that fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log=$(mktemp "${TMPDIR:-/tmp}/fp0-deps.XXXXXX.log")
start=$SECONDS
export DEBIAN_FRONTEND=noninteractive
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; } \
    >"$log" 2>&1; then
    echo "deps: installing ${missing[*]} failed; the end of apt's log ($log):" >&2
    tail -n 20 "$log" | sed 's/^/   /' >&2
    exit 1
fi
rm -f "$log"
what="${#missing[@]} Debian packages"
[ ${#missing[@]} -eq 1 ] && what="1 Debian package"
echo "deps: installed $what in $((SECONDS - start)) s: ${missing[*]}"
