#!/usr/bin/env bash
# Standard error as the journal: systemd names the stream it gives a unit in JOURNAL_STREAM
# ("<device>:<inode>"), and there each line starts with its syslog priority (<3> error, <4> warning,
# <6> information), so that `journalctl -p err` finds a failed night. Here standard error is a file
# whose device and inode JOURNAL_STREAM names. A JOURNAL_STREAM inherited by a run whose standard error
# went elsewhere changes nothing. Both programs (the archives program where the project builds it).
source "$(dirname "$0")/lib.sh"
e2e_begin
ARCHIVES_PROGRAM=$(dirname "$BACKUP_PROGRAM")/backup-automatico-archives

# journal_run WHERE CODE PROGRAM_START_ARGS...: a run with no display whose standard error is the file
# JOURNAL_STREAM names (WHERE=journal) or another file while the variable names a third (WHERE=elsewhere);
# it ends by itself with CODE ("any": with any code).
journal_run() {
    local where=$1 code=$2 next=$WORK/stderr.$((RUN + 1))
    shift 2
    : >"$next" # the run's standard error: the same file, truncated
    case $where in
    journal) JOURNAL_STREAM=$(stat -c '%d:%i' "$next") ;;
    elsewhere) : >"$WORK/journal"; JOURNAL_STREAM=$(stat -c '%d:%i' "$WORK/journal") ;;
    esac
    export JOURNAL_STREAM
    program_start --display "" "$@"
    program_wait
    unset JOURNAL_STREAM
    [[ $code == any ]] || ((EXIT_CODE == code)) || fail "exit code should be $code, is $EXIT_CODE:"$'\n'"$(cat "$STDERR")"
}

# expect_stderr TEXT: standard error is exactly TEXT (and a line break).
expect_stderr() {
    [[ $(cat "$STDERR") == "$1" ]] || fail "standard error should be"$'\n'"$1"$'\n'"is"$'\n'"$(cat "$STDERR")"
}

note 'the backup: information'
journal_run journal 0 'C:\lumo\firma3'
expect_stderr "<6>$PROGRAM_NAME: information: Fim da Compressão"
journal_run elsewhere 0 'C:\lumo\firma3'
expect_stderr "$PROGRAM_NAME: information: Fim da Compressão"

note 'the backup: error'
error="Cannot create file \"C:\\lumo\\firma9\\backup$(date_stamp).7z\". No such file or directory."
journal_run journal 1 'C:\lumo\firma9'
expect_stderr "<3>$PROGRAM_NAME: error: $error"
journal_run elsewhere 1 'C:\lumo\firma9'
expect_stderr "$PROGRAM_NAME: error: $error"

if [[ -x $ARCHIVES_PROGRAM ]]; then
    # Whatever it reports: each journal line is the plain line behind the priority of its kind.
    archives=$(basename "$ARCHIVES_PROGRAM")
    for arguments in 'no-such-command C:\lumo\firma3' 'list C:\lumo\firma7 --max-age 0' 'check C:\lumo\firma9'; do
        note "the archives program: $arguments"
        read -r -a arguments <<<"$arguments"
        journal_run elsewhere any --program "$ARCHIVES_PROGRAM" "${arguments[@]}"
        plain_code=$EXIT_CODE plain=$STDERR
        ((plain_code != 0)) && [[ -s $plain ]] || fail "$archives ${arguments[*]}: no report to check (exit $plain_code)"
        journal_run journal "$plain_code" --program "$ARCHIVES_PROGRAM" "${arguments[@]}"
        expected=$(sed -E -e "s/^($archives: error: )/<3>\\1/;t" -e "s/^($archives: warning: )/<4>\\1/;t" \
            -e "s/^($archives: )/<6>\\1/" "$plain")
        expect_stderr "$expected"
    done
else
    note "the archives program is not built here: $ARCHIVES_PROGRAM"
fi

note passed
