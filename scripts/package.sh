#!/usr/bin/env bash
# Makes the Debian package of a build tree and checks it as a user gets it: unpacked into a
# scratch root, it holds exactly the programs, the desktop entry, the icons, the manual pages,
# the copyright file, the changelog and the lintian override; the installed programs answer
# --version and --help with no display; the desktop entry validates, the pages render without
# a warning, and lintian finds neither an error nor a warning.
#   scripts/package.sh <build dir>     the package is left in <build dir>/package
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
case $1 in
/*) dir=$1 ;;
*) dir=$top/$1 ;;
esac
out=$dir/package
work=$(mktemp -d "${TMPDIR:-/tmp}/fp0-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package: $*" >&2
    exit 1
}

rm -rf "$out"
if ! (cd "$dir" && cpack -G DEB -B "$out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
fi
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $out, found: ${debs[*]}"
deb=${debs[0]}
root=$work/root
dpkg-deb -x "$deb" "$root"

expected=(usr/bin/fp0panel usr/bin/fp0sim usr/bin/fp0ctl usr/share/applications/fp0panel.desktop
    usr/share/man/man1/fp0panel.1.gz usr/share/man/man1/fp0sim.1.gz usr/share/man/man1/fp0ctl.1.gz
    usr/share/doc/fp0panel/copyright usr/share/doc/fp0panel/changelog.Debian.gz
    usr/share/lintian/overrides/fp0panel)
for size in 16 32 48 64; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/fp0panel.png")
done
found=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$found" != "$wanted" ]; then
    diff <(echo "$wanted") <(echo "$found") | sed 's/^/   /' >&2 || true
    fail "the package's files differ from the expected ones (< missing, > extra)"
fi

version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*} # without the Debian revision
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks the Qt libraries: '$depends'"
grep -q 'qt6-translations-l10n' <<<"$depends" || fail "Depends lacks Qt's translations: '$depends'"

# No display at all, and a platform that would need one: --version must not open it.
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/fp0panel" --version 2>&1) ||
    fail "installed fp0panel --version failed: $answer"
[ "$answer" = "fp0panel $upstream" ] || fail "installed fp0panel --version says '$answer', not 'fp0panel $upstream'"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/fp0panel" --help >"$work/help" 2>&1 ||
    fail "installed fp0panel --help failed: $(cat "$work/help")"
grep -q -- '--lang <zh|en>' "$work/help" || fail "installed fp0panel --help does not list --lang"
"$root/usr/bin/fp0sim" --help >"$work/simhelp" 2>&1 || fail "installed fp0sim --help failed: $(cat "$work/simhelp")"
grep -q '^usage: fp0sim' "$work/simhelp" || fail "installed fp0sim --help printed no usage"
# fp0ctl needs no display at all: it links no widgets.
"$root/usr/bin/fp0ctl" --help >"$work/ctlhelp" 2>&1 || fail "installed fp0ctl --help failed: $(cat "$work/ctlhelp")"
grep -q 'fp0ctl' "$work/ctlhelp" || fail "installed fp0ctl --help printed no usage"

validate=$(desktop-file-validate "$root/usr/share/applications/fp0panel.desktop" 2>&1) || true
[ -z "$validate" ] || fail "desktop-file-validate: $validate"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -k -man -ww -z -Tutf8 2>&1) || true
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
# lintian's own notice about root is no finding of the package.
if ! lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
    grep -v 'running with root privileges' "$work/lintian" | sed 's/^/   /' >&2
    fail "lintian found errors or warnings"
fi
grep -v 'running with root privileges' "$work/lintian" | sed 's/^/   lintian: /' || true
echo "package: $deb, ${#expected[@]} files, Depends: $depends"
