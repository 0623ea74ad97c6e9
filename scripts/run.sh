#!/usr/bin/env bash
# Sets everything up, builds, and starts Quelvo with its defaults.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

bash "$here/setup.sh"
bash "$here/build.sh"

export OMP_THREAD_LIMIT=1
exec bash "$here/with-display.sh" "${QVO_BUILD_DIR:-$root/build}/bin/quelvo"
