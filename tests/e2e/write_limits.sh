#!/usr/bin/env bash
# Writing the archive stops short: the file size limit (ulimit -f) and a full disk (a small tmpfs
# as the company folder). Each is an error, not a silent death: a line names the archive, the error
# report keeps the system's words, the earlier archive of the day stays as it was, no temporary is
# left, and the exit code is 1.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/libfaults.sh"
e2e_begin
company=$DRIVE_C/lumo/firma3
# A table that does not compress: the archive is larger than either limit.
head -c $((640 << 10)) /dev/urandom >"$WORK/grande.dbf"

# failing_run CAUSE PROGRAM_START_OPTION...: a run without a display that fails writing the archive
# with CAUSE, named, changing nothing.
failing_run() {
    local cause=$1 before=$WORK/before.$((RUN + 1))
    shift
    tree_state "$PREFIX" >"$before"
    program_start --display "" "$@" 'C:\lumo\firma3'
    program_wait
    ((EXIT_CODE == 1)) || fail "exit code should be 1, is $EXIT_CODE:"$'\n'"$(program_lines)"
    expect_program_lines "error: \"C:\\lumo\\firma3\\backup@STAMP@.7z\": $cause" "error: $cause."
    expect_changes "$before" "$PREFIX"
    expect_no_temporary "$company"
    expect_working_folder_empty
}

note 'an earlier archive of the day'
echo 'the earlier archive of the day' >"$company/backup$(date_stamp).7z"
cp -p "$WORK/grande.dbf" "$company/"

note 'ulimit -f 512: the write fails with EFBIG instead of SIGXFSZ ending the program'
failing_run 'File too large' --program bash -c 'ulimit -f 512 && exec "$@"' limited "$BACKUP_PROGRAM"

note 'a full disk: the company folder on a tmpfs of 1 MiB'
saved=$WORK/firma3.saved
cp -a "$company" "$saved"
if ! mount -t tmpfs -o size=1m,mode=0755 backup-e2e "$company" 2>"$WORK/mount.err"; then
    note "SKIPPED the full disk: a tmpfs cannot be mounted here ($(cat "$WORK/mount.err")); tests run as root in CI"
    note passed
    exit 0
fi
trap 'status=$?; umount "$company" 2>/dev/null; (exit $status); e2e_end' EXIT
cp -a "$saved/." "$company/"
failing_run 'No space left on device'

note passed
