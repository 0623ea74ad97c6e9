#!/usr/bin/env bash
# Builds Quelvo with sanitizers and runs the tests under them:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer, the whole unit-test suite (every label)
#   tsan  ThreadSanitizer, the tests that exercise threads (QVO_TSAN_TESTS, a ctest -R regex)
# Usage: scripts/sanitize.sh [asan|tsan|all] [extra ctest arguments]   (default: all)
# Build folders: $QVO_SANITIZE_ROOT/build-asan and build-tsan (default: the repository).
# Run scripts/setup.sh first; two build jobs unless QVO_JOBS says otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=scripts/versions.sh
source "$here/versions.sh"

mode="${1:-all}"
[ $# -gt 0 ] && shift
build_root="${QVO_SANITIZE_ROOT:-$root}"
supp="$here/sanitizers"
# Tests that run code on more than one thread, and the test programs holding them; extend
# both when adding such tests.
tsan_tests="${QVO_TSAN_TESTS:-Concurrent|Gate|WhileA|DroppingTheInstance|TranslatorThreads|Worker|RunController}"
tsan_targets="${QVO_TSAN_TARGETS:-core_tests log_tests grammar_tests ocr_tests overlay_tests translation_tests robustness_tests pipeline_tests cycle_tests app_tests editor_model_tests solver_tests}"

log() { printf '[sanitize] %s\n' "$*"; }

# build DIR SANITIZERS [TARGET...]
build() {
    local dir="$1" sanitizers="$2"
    shift 2
    log "building with -fsanitize=$sanitizers into $dir"
    qvo_use_ccache "$root"
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$dir" -G Ninja $QVO_LAUNCHER \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_PREFIX_PATH="$LLAMA_PREFIX" \
        -DQVO_OCR_MODELS_DIR="$OCR_MODELS_DIR" \
        -DQVO_SANITIZE="$sanitizers" -DQVO_BUILD_BENCH=OFF >/dev/null
    if [ $# -gt 0 ]; then
        cmake --build "$dir" -j "${QVO_JOBS:-2}" --target "$@"
    else
        cmake --build "$dir" -j "${QVO_JOBS:-2}"
    fi
}

run_tests() {
    local dir="$1"
    shift
    # Tesseract's OpenMP reads this before main(); see scripts/test.sh.
    (cd "$dir" && OMP_THREAD_LIMIT=1 bash "$here/with-display.sh" ctest --output-on-failure "$@")
}

run_asan() {
    local dir="$build_root/build-asan" start=$SECONDS
    build "$dir" address,undefined
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1:suppressions=$supp/asan.supp"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
    run_tests "$dir" -j "${QVO_JOBS:-2}" "$@"
    log "asan: done in $((SECONDS - start)) s"
}

run_tsan() {
    local dir="$build_root/build-tsan" start=$SECONDS
    # shellcheck disable=SC2086
    build "$dir" thread $tsan_targets
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
    run_tests "$dir" -R "$tsan_tests" "$@"
    log "tsan: done in $((SECONDS - start)) s"
}

case "$mode" in
    asan) run_asan "$@" ;;
    tsan) run_tsan "$@" ;;
    all) run_asan "$@" && run_tsan "$@" ;;
    *) echo "usage: $0 [asan|tsan|all] [ctest arguments]" >&2; exit 2 ;;
esac
