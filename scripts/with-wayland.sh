#!/usr/bin/env bash
# Runs a command in a Wayland session as new Linux installs start one: a headless weston
# (software rendering) with Xwayland. DISPLAY is Xwayland's, WAYLAND_DISPLAY the compositor's;
# both stop with the command.
set -euo pipefail

runtime="$(mktemp -d /tmp/qvo-wayland-XXXXXX)"
# Xwayland binds its socket there; a fresh machine may not have the folder yet.
mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
export XDG_RUNTIME_DIR="$runtime"
export WAYLAND_DISPLAY="qvo-wayland-$$"
weston --backend=headless-backend.so --xwayland --socket="$WAYLAND_DISPLAY" --width=1920 --height=1080 \
    --use-pixman --log="$runtime/weston.log" &
weston_pid=$!
cleanup() {
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
    display="$(sed -n 's/.*xserver listening on display \([^ ]*\).*/\1/p' "$runtime/weston.log" 2>/dev/null | head -1 || true)"
    [ -n "$display" ] && break
    sleep 0.1
done
[ -n "${display:-}" ] || { echo "[wayland] weston did not start Xwayland; its log:" >&2; cat "$runtime/weston.log" >&2; exit 1; }
export DISPLAY="$display"
"$@"
