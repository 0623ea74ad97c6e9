#!/usr/bin/env bash
# Runs the cross-built platform_win32_tests.exe under 64-bit Wine on a private Xvfb display
# without a window manager. Usage: scripts/win32-tests.sh [EXE] [gtest arguments]
# The Wine prefix is made once (slow) and kept in the cache folder outside the repository.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=scripts/versions.sh
source "$here/versions.sh"

fail() {
    echo "[win32] $*" >&2
    exit 1
}

# Debian's wine64 package keeps its loader and server outside PATH.
find_wine_tool() {
    command -v "$1" 2>/dev/null || { [ -x "/usr/lib/wine/$1" ] && echo "/usr/lib/wine/$1"; } || true
}
wine="$(find_wine_tool wine64)"
wineserver="$(find_wine_tool wineserver)"
if [ -z "$wine" ] || [ -z "$wineserver" ]; then fail "64-bit Wine is missing (Debian package wine64)"; fi
command -v Xvfb >/dev/null || fail "Xvfb is missing (Debian package xvfb)"

exe="${1:-$root/build-win32/tests/platform_win32_tests.exe}"
[ $# -gt 0 ] && shift
[ -f "$exe" ] || fail "$exe is missing: build it with scripts/build-win32.sh"

export WINEPREFIX="${QVO_WINEPREFIX:-$QVO_CACHE_DIR/wine-prefix}"
export WINEARCH=win64 WINEDEBUG=-all
# No prompts to download the .NET and HTML engines into a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export QVO_WINDOW_MANAGER=none
mkdir -p "$(dirname "$WINEPREFIX")"

# One run per prefix at a time: the run ends by stopping the prefix's Wine server, which
# would end another run's programs too.
exec 9>"$WINEPREFIX.lock"
flock 9

run() {
    [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init
    local status=0
    "$wine" "$exe" "$@" || status=$?
    "$wineserver" -k || true
    return "$status"
}
export -f run
export wine wineserver exe
env -u DISPLAY bash "$here/with-display.sh" bash -c 'run "$@"' run "$@"
