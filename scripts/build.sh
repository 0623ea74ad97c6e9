#!/usr/bin/env bash
# Configures and builds Quelvo into build/ (two jobs; the machine has two cores).
# QVO_BUILD_TARGETS (space-separated) builds only those targets.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=scripts/versions.sh
source "$here/versions.sh"

build_dir="${QVO_BUILD_DIR:-$root/build}"
qvo_use_ccache "$root"
# shellcheck disable=SC2086
CMAKE_GENERATOR="$(qvo_generator)" cmake -S "$root" -B "$build_dir" $QVO_LAUNCHER \
    -DCMAKE_BUILD_TYPE="${QVO_BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_PREFIX_PATH="$LLAMA_PREFIX" \
    -DQVO_OCR_MODELS_DIR="$OCR_MODELS_DIR" \
    "$@" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "${QVO_JOBS:-2}" ${QVO_BUILD_TARGETS:+--target $QVO_BUILD_TARGETS}
