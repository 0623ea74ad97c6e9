#!/usr/bin/env bash
# Runs a command with an X display. Without a working $DISPLAY it starts Xvfb (1920x1080)
# and a window manager for the duration of the command, and stops them afterwards.
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

# Xvfb picks a free display itself and reports its number: several runs may start at once.
number_file="$(mktemp "${TMPDIR:-/tmp}/qvo-display.XXXXXX")"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >"$number_file.log" 2>&1 &
xvfb_pid=$!
cleanup() {
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    rm -f "$number_file" "$number_file.log"
}
trap cleanup EXIT

# A loaded machine can take seconds to start it.
for _ in $(seq 1 300); do
    [ -s "$number_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
display_number="$(tr -dc '0-9' <"$number_file")"
[ -n "$display_number" ] || { echo "[display] Xvfb did not start:" >&2; cat "$number_file.log" >&2; exit 1; }
export DISPLAY=":$display_number"
xdpyinfo >/dev/null 2>&1 || { echo "[display] Xvfb did not answer on $DISPLAY" >&2; exit 1; }

if [ "${QVO_WINDOW_MANAGER:-openbox}" != "none" ]; then
    openbox >/tmp/qvo-openbox-$display_number.log 2>&1 &
    wm_pid=$!
    # Windows mapped before the manager owns the screen can be left unmanaged; wait for it.
    for _ in $(seq 1 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
fi
"$@"
