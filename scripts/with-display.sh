#!/usr/bin/env bash
# Runs a command with an X display. Without a working $DISPLAY it starts Xvfb (1920x1080)
# and a window manager for the duration of the command, and stops them afterwards.
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

display_number=99
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
done
export DISPLAY=":$display_number"

Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/tmp/qvo-xvfb-$display_number.log 2>&1 &
xvfb_pid=$!
cleanup() {
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "[display] Xvfb did not start" >&2; exit 1; }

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
