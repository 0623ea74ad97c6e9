#!/usr/bin/env bash
# Cross-compiles the Windows backend of the platform layer and its tests with Debian's
# mingw-w64 into build-win32/ (platform_win32_tests.exe). Arguments go to CMake.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=scripts/versions.sh
source "$here/versions.sh"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "[win32] the cross compiler x86_64-w64-mingw32-g++-posix is missing (Debian package g++-mingw-w64-x86-64)" >&2
    exit 1
fi
if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
    echo "[win32] GoogleTest sources are missing in /usr/src/googletest (Debian package googletest)" >&2
    exit 1
fi

build_dir="${QVO_WIN32_BUILD_DIR:-$root/build-win32}"
qvo_use_ccache "$root"
# shellcheck disable=SC2086
CMAKE_GENERATOR="$(qvo_generator)" cmake -S "$root/cmake/win32" -B "$build_dir" $QVO_LAUNCHER \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE="${QVO_BUILD_TYPE:-RelWithDebInfo}" \
    "$@" >/dev/null
cmake --build "$build_dir" -j "${QVO_JOBS:-2}" --target platform_win32_tests
