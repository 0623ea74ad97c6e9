#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UBSan, then either
#   replay       runs every target once over its seed corpus (fuzz/corpus/<target>/): the CI mode
#   run MINUTES  fuzzes each target for MINUTES minutes, printing its coverage and any crash
# Usage: scripts/fuzz.sh replay | run MINUTES [target...]
# Build folder: $QVO_FUZZ_BUILD_DIR (default: build-fuzz in the repository). New inputs found
# while fuzzing go to $QVO_FUZZ_WORK (default: <build folder>/work), never into the seeds;
# crashing inputs are written there as crash-* files.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=scripts/versions.sh
source "$here/versions.sh"
# shellcheck source=scripts/phases.sh
source "$here/phases.sh"

mode="${1:-}"
[ $# -gt 0 ] && shift
minutes=0
if [ "$mode" = run ]; then
    minutes="${1:-}"
    [[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -gt 0 ] || { echo "usage: $0 run MINUTES [target...]" >&2; exit 2; }
    shift
elif [ "$mode" != replay ]; then
    echo "usage: $0 replay | run MINUTES [target...]" >&2
    exit 2
fi

build_dir="${QVO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
work="${QVO_FUZZ_WORK:-$build_dir/work}"
corpus_root="$root/fuzz/corpus"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ls "$corpus_root")

log() { printf '[fuzz] %s\n' "$*"; }

command -v clang++ >/dev/null || { echo "clang++ is missing (Debian packages clang, libclang-rt-14-dev)" >&2; exit 1; }
build() {
    log "building ${targets[*]} into $build_dir"
    qvo_configure_instrumented "$root" "$build_dir" -DQVO_FUZZ=ON -DQVO_SANITIZE=address,undefined \
        -DQVO_BUILD_TESTS=OFF
    cmake --build "$build_dir" -j "${QVO_JOBS:-2}" --target "${targets[@]}"
}
qvo_phase "fuzz build" build

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:suppressions=$here/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$here/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/sanitizers/ubsan.supp"

fuzz_all() {
    local failed=0 target seeds binary
    for target in "${targets[@]}"; do
        seeds="$corpus_root/$target"
        binary="$build_dir/fuzz/$target"
        mkdir -p "$work/$target/corpus"
        if [ "$mode" = replay ]; then
            log "$target: replaying $(ls "$seeds" | wc -l) seeds"
            "$binary" -runs=0 "$seeds" >"$work/$target.log" 2>&1 || { tail -n 40 "$work/$target.log"; failed=1; }
            continue
        fi
        log "$target: fuzzing for $minutes min"
        # The first folder receives new inputs; the seeds are only read.
        if "$binary" -max_total_time=$((minutes * 60)) -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/$target/" \
            "$work/$target/corpus" "$seeds" >"$work/$target.log" 2>&1; then :; else failed=1; fi
        grep -E '^#[0-9]+' "$work/$target.log" | tail -n 1 || true
        grep -E '^stat::|ERROR|invariant broken|SUMMARY' "$work/$target.log" || true
        ls "$work/$target"/crash-* 2>/dev/null || true
    done
    if [ $failed -eq 0 ]; then log "all targets clean"; else log "FAILED: see the logs in $work"; fi
    return $failed
}
if [ "$mode" = replay ]; then qvo_phase "fuzz replay" fuzz_all; else fuzz_all; fi
