#!/usr/bin/env bash
# The save under strace: the order of its steps on the disk, and faults injected where nothing else
# can make them. The new archive is flushed to the disk and dropped from the page cache before the
# check reads it back, and put in place only after the check; the directory is flushed after the
# rename. A source that cannot be read is named on standard error before the error report, and
# nothing is written. A directory flush that fails leaves the archive in place with a warning
# naming it, and exit code 3.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/libfaults.sh"
require_strace
e2e_begin
company=$DRIVE_C/lumo/firma3
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"

# line_of PATTERN: the number of the first line of the trace matching the extended regular
# expression PATTERN.
line_of() {
    local number
    number=$(grep -n -m1 -E "$1" "$trace" | cut -d: -f1)
    [[ -n $number ]] || fail "no call in the trace matches: $1"$'\n'"$(grep -E 'fsync|fadvise|rename|link' "$trace")"
    echo "$number"
}

note 'the steps of a save: write, flush, drop the cached pages, read back, rename, flush the directory'
trace=$WORK/trace.order
before=$WORK/before.order
tree_state "$PREFIX" >"$before"
traced_start "$trace" -y -e trace=write,fsync,fdatasync,fadvise64,read,pread64,preadv,rename,renameat,renameat2 \
    -- 'C:\lumo\firma3'
program_wait
((EXIT_CODE == 0)) || fail "exit code should be 0, is $EXIT_CODE:"$'\n'"$(program_lines)"
expect_program_lines 'information: Fim da Compressão'
expect_archive_written "$before" "$company"
# The temporary's descriptor, unnamed ("#<inode>>(deleted)") or a hidden name.
temporary="<$company/(#[0-9]+>\\(deleted\\)|\\.backup[^/>]*\\.tmp>)"
last_write=$(grep -n -E "^[0-9]+ +write\\([0-9]+$temporary" "$trace" | tail -1 | cut -d: -f1)
[[ -n $last_write ]] || fail "the archive was not written through a temporary"
flushed=$(line_of "^[0-9]+ +f(data)?sync\\([0-9]+$temporary\\) = 0")
dropped=$(line_of "^[0-9]+ +fadvise64\\([0-9]+$temporary, 0, 0, POSIX_FADV_DONTNEED\\) = 0")
read_back=$(line_of "^[0-9]+ +(pread64|read|preadv)\\([0-9]+$temporary")
renamed=$(line_of "^[0-9]+ +rename(at2?)?\\(.*\\.backup[^/\"]*\\.tmp\".*/backup$STAMP_BEFORE\\.7z\"")
directory=$(line_of "^[0-9]+ +f(data)?sync\\([0-9]+<$company>\\) = 0")
note "lines: last write $last_write, flush $flushed, drop $dropped, first read $read_back, rename $renamed, directory $directory"
((last_write < flushed && flushed < dropped && dropped < read_back && read_back < renamed && renamed < directory)) ||
    fail "the steps ran out of order"

note 'a source that cannot be read: named, then the error report; nothing written'
tree_state "$PREFIX" >"$before"
traced_start "$WORK/trace.read" -P "$company/notas.dbf" -e trace=read -e inject=read:error=EIO -- 'C:\lumo\firma3'
program_wait
((EXIT_CODE == 1)) || fail "exit code should be 1, is $EXIT_CODE:"$'\n'"$(program_lines)"
expect_program_lines 'error: "C:\lumo\firma3\notas.dbf": Input/output error' 'error: Input/output error.'
expect_changes "$before" "$PREFIX"
expect_working_folder_empty

note 'the directory cannot be flushed after the rename: the archive is in place, a warning, exit code 3'
tree_state "$PREFIX" >"$before"
traced_start "$WORK/trace.directory" -P "$company" -e trace=fsync -e inject=fsync:error=EIO -- 'C:\lumo\firma3'
program_wait
((EXIT_CODE == 3)) || fail "exit code should be 3, is $EXIT_CODE:"$'\n'"$(program_lines)"
expect_program_lines \
    'warning: "C:\lumo\firma3\backup@STAMP@.7z" is in place, but its folder could not be flushed to the disk (Input/output error): a power cut may still lose it' \
    'information: Fim da Compressão'
grep -q -E "fsync\\([0-9]+\\) += -1 EIO \\(Input/output error\\) \\(INJECTED\\)" "$WORK/trace.directory" ||
    fail "no directory flush failed in the trace:"$'\n'"$(cat "$WORK/trace.directory")"
expect_archive_written "$before" "$company"
expect_no_temporary "$company"

note passed
