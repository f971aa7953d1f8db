# Helpers for the end-to-end tests that make the machine fail under the program: strace's fault
# injection for a read or an fsync that fails, a small tmpfs for a full disk. Sourced after lib.sh.

# e2e_skip REASON: ends the test as skipped (ctest's SKIP_RETURN_CODE), saying why.
e2e_skip() {
    echo "SKIPPED: $*"
    exit 77
}

# require_strace: skips the test where strace is missing or may not trace (no ptrace in a container).
require_strace() {
    command -v strace >/dev/null || e2e_skip "strace is not installed (scripts/setup installs it)"
    strace -f -qq -o /dev/null true 2>/dev/null || e2e_skip "strace may not trace processes here (ptrace not permitted)"
}

# traced_start TRACE STRACE_OPTION... -- ARG...: starts the program without a display under
# `strace -f`, its trace in TRACE; then as program_start (PROGRAM_PID is strace's, which ends as the
# program ends and with its status).
traced_start() {
    local trace=$1 options=()
    shift
    while [[ $1 != -- ]]; do
        options+=("$1")
        shift
    done
    shift
    program_start --display "" --program strace -f -qq -e signal=none -o "$trace" "${options[@]}" -- \
        "$BACKUP_PROGRAM" "$@"
}

# expect_program_lines LINE...: the program's standard error is exactly these lines (without the
# program's name), @STAMP@ standing for the run's date stamp.
expect_program_lines() {
    local expected="" line
    for line in "$@"; do
        expected+="$PROGRAM_NAME: ${line//@STAMP@/$STAMP_BEFORE}"$'\n'
    done
    [[ $(program_lines) == "${expected%$'\n'}" ]] ||
        fail "standard error should be:"$'\n'"${expected%$'\n'}"$'\n'"is:"$'\n'"$(program_lines)"
}

# expect_no_temporary DIR: no file of a save is left in DIR.
expect_no_temporary() {
    local left
    left=$(cd "$1" && compgen -G '.backup*.tmp' || true)
    [[ -z $left ]] || fail "temporaries left in $1: $left"
}
