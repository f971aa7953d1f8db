#!/usr/bin/env bash
# A run ended by a signal in the middle of its save leaves nothing behind: SIGTERM and SIGKILL end it with
# the signal's usual exit status, the earlier archive of the day stays as it was, no temporary file shows
# in the company folder, and the next run writes a good archive with nothing left beside it.
source "$(dirname "$0")/lib.sh"
e2e_begin
company=$DRIVE_C/lumo/firma3
# A table that does not compress, so that the save lasts a few seconds.
head -c $((16 << 20)) /dev/urandom >"$company/grande.dbf"
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
expect_files lumo/firma3 "$company" grande.dbf

# wait_for_save: waits until the program writes its archive: it holds a descriptor of a file in the
# company folder that has no name there ("#<inode> (deleted)") or a hidden temporary one.
wait_for_save() {
    local deadline=$((SECONDS + 60)) fd target
    while ((SECONDS < deadline)); do
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended before its save"
        for fd in /proc/"$PROGRAM_PID"/fd/*; do
            target=$(readlink "$fd" 2>/dev/null) || continue
            [[ $target == "$company/#"* || $target == "$company/.backup"* ]] && return 0
        done
        sleep 0.05
    done
    fail "the program did not start writing its archive within 60s"
}

note 'a first run writes the archive of the day'
run_successful_backup 'C:\lumo\firma3' "$company"
cp -p "$ARCHIVE" "$WORK/first.7z"

for signal in TERM KILL; do
    note "a second run ended by SIG$signal while it writes: the usual status, nothing changed, nothing left"
    before=$WORK/before.$signal
    tree_state "$PREFIX" >"$before"
    program_start 'C:\lumo\firma3'
    wait_for_save
    kill -s "$signal" "$PROGRAM_PID"
    program_wait
    expected=$((128 + $(kill -l "$signal")))
    ((EXIT_CODE == expected)) || fail "exit status should be $expected (SIG$signal), is $EXIT_CODE"
    [[ -z $(program_lines) ]] || fail "the program wrote:"$'\n'"$(program_lines)"
    expect_changes "$before" "$PREFIX"
    cmp -s "$ARCHIVE" "$WORK/first.7z" || fail "the earlier archive was changed"
done

note 'the next run replaces the archive and leaves nothing beside it'
printf ' %-9s' 7 >>"$company/notas.dbf"
run_successful_backup 'C:\lumo\firma3' "$company"
! cmp -s "$ARCHIVE" "$WORK/first.7z" || fail "the archive still is the first run's"

note passed
