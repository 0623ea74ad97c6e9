#!/usr/bin/env bash
# Sets everything up, builds, and runs every test (widget tests offscreen, real-window
# tests on a private Xvfb display). Ends with the wall time of each phase.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=scripts/phases.sh
source "$here/phases.sh"
qvo_phases_start
build_dir="${QVO_BUILD_DIR:-$root/build}"

bash "$here/setup.sh"
qvo_phase "plain build" bash "$here/build.sh" -DQVO_WERROR=ON

# Tesseract's OpenMP reads this before main(); one thread each, parallelism comes from us.
export OMP_THREAD_LIMIT=1
plain_tests() {
    (cd "$build_dir" && bash "$here/with-display.sh" ctest --output-on-failure -j "${QVO_JOBS:-2}" -LE win32 "$@")
}
qvo_phase "plain tests" plain_tests "$@"
# The Windows backend of the platform layer: cross-built into a tree of its own, then its
# tests under Wine on a private X server.
qvo_phase "Windows backend" ctest --test-dir "$build_dir" --output-on-failure -L win32

# Faults that only show under instrumentation: every unit test under AddressSanitizer and
# UBSan (the end-to-end runs of the whole program stay with the plain build above), the
# thread tests under ThreadSanitizer, and every fuzz target over its seed corpus.
[ "${QVO_SKIP_SANITIZERS:-0}" = 1 ] && exit 0
bash "$here/sanitize.sh" asan
bash "$here/sanitize.sh" tsan
bash "$here/fuzz.sh" replay
