#!/usr/bin/env bash
# Builds Quelvo with sanitizers and runs the tests under them:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer: every test except the end-to-end
#         ones, which run the whole program and stay with the plain build
#   tsan  ThreadSanitizer, the tests that exercise threads (QVO_TSAN_TESTS, a ctest -R regex)
# Usage: scripts/sanitize.sh [asan|tsan|all] [extra ctest arguments]   (default: all)
# Build folders: $QVO_SANITIZE_ROOT/build-asan and build-tsan (default: the repository).
# Each tree builds only the test programs it runs (see qvo_configure_instrumented).
# Run scripts/setup.sh first; two build jobs unless QVO_JOBS says otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=scripts/versions.sh
source "$here/versions.sh"
# shellcheck source=scripts/phases.sh
source "$here/phases.sh"

mode="${1:-all}"
[ $# -gt 0 ] && shift
build_root="${QVO_SANITIZE_ROOT:-$root}"
supp="$here/sanitizers"
# Tests that run code on more than one thread, and the test programs holding them; extend
# both when adding such tests.
tsan_tests="${QVO_TSAN_TESTS:-Concurrent|Gate|WhileA|DroppingTheInstance|TranslatorThreads|Worker|RunController}"
tsan_targets="${QVO_TSAN_TARGETS:-core_tests log_tests grammar_tests ocr_tests overlay_tests translation_tests robustness_tests pipeline_tests app_tests editor_tests solver_tests}"

log() { printf '[sanitize] %s\n' "$*"; }

# build DIR SANITIZERS TARGET...
build() {
    local dir="$1" sanitizers="$2"
    shift 2
    log "building with -fsanitize=$sanitizers into $dir"
    qvo_configure_instrumented "$root" "$dir" -DQVO_OCR_MODELS_DIR="$OCR_MODELS_DIR" \
        -DQVO_SANITIZE="$sanitizers" -DQVO_PROGRAM_TESTS=OFF
    cmake --build "$dir" -j "${QVO_JOBS:-2}" --target "$@"
}

run_tests() {
    local dir="$1"
    shift
    # Tesseract's OpenMP reads this before main(); see scripts/test.sh.
    (cd "$dir" && OMP_THREAD_LIMIT=1 bash "$here/with-display.sh" ctest --output-on-failure "$@")
}

run_asan() {
    local dir="$build_root/build-asan"
    # Every test program; the trees leave out the ones that start the whole program.
    qvo_phase "ASan build" build "$dir" address,undefined test_programs
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1:suppressions=$supp/asan.supp"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
    qvo_phase "ASan tests" run_tests "$dir" -j "${QVO_JOBS:-2}" -LE e2e "$@"
}

run_tsan() {
    local dir="$build_root/build-tsan"
    # shellcheck disable=SC2086
    qvo_phase "TSan build" build "$dir" thread $tsan_targets
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
    qvo_phase "TSan tests" run_tests "$dir" -R "$tsan_tests" "$@"
}

case "$mode" in
    asan) run_asan "$@" ;;
    tsan) run_tsan "$@" ;;
    all) run_asan "$@" && run_tsan "$@" ;;
    *) echo "usage: $0 [asan|tsan|all] [ctest arguments]" >&2; exit 2 ;;
esac
