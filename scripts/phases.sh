# Wall time of each phase of a run (set-up, builds, test passes), sourced by the other
# scripts. The outermost script calls qvo_phases_start; every script, nested or not, runs
# its phases through qvo_phase, which appends "name<TAB>seconds<TAB>ok|failed" to the file
# named by QVO_PHASE_FILE. Without that file (a script started on its own) nothing is recorded.

# qvo_phase NAME COMMAND...: runs COMMAND as a plain command, so `set -e` still stops the
# script inside it; a phase cut short that way is recorded as failed by the exit trap.
qvo_phase() {
    QVO_PHASE_NAME="$1"
    QVO_PHASE_BEGAN=$SECONDS
    shift
    "$@"
    qvo_phase_record ok
}

qvo_phase_record() {
    [ -n "${QVO_PHASE_NAME:-}" ] || return 0
    [ -n "${QVO_PHASE_FILE:-}" ] &&
        printf '%s\t%s\t%s\n' "$QVO_PHASE_NAME" "$((SECONDS - QVO_PHASE_BEGAN))" "$1" >>"$QVO_PHASE_FILE"
    QVO_PHASE_NAME=""
}

# Every script that runs phases records an unfinished one when it exits early.
trap 'qvo_phase_record failed' EXIT

# For the outermost script: a fresh record, and the table printed when it exits, however.
qvo_phases_start() {
    QVO_PHASE_FILE="$(mktemp "${TMPDIR:-/tmp}/qvo-phases.XXXXXX")"
    export QVO_PHASE_FILE
    QVO_RUN_BEGAN=$SECONDS
    trap 'status=$?; qvo_phase_record failed; qvo_phases_report; exit $status' EXIT
}

qvo_phases_report() {
    local total=$((SECONDS - QVO_RUN_BEGAN))
    printf '\n[phases] wall time of each phase\n'
    awk -F'\t' '{ printf "[phases] %-16s %4d:%02d  %s\n", $1, $2 / 60, $2 % 60, ($3 == "ok" ? "" : $3) }' "$QVO_PHASE_FILE"
    printf '[phases] %-16s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
    rm -f "$QVO_PHASE_FILE"
}
