# Helpers for the end-to-end tests of backup-automatico-archives: a copy of the demo prefix and the
# built programs, no display at all (the archives program never needs one; the backup runs windowless).
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=libwork.sh
source "$E2E_DIR/libwork.sh"
: "${BACKUP_PROGRAM:?BACKUP_PROGRAM must name the built backup-automatico}"
ARCHIVES_PROGRAM=${ARCHIVES_PROGRAM:-$(dirname "$BACKUP_PROGRAM")/backup-automatico-archives}

# archives_begin: the work folder, environment and prefix copy of libwork.sh, and no display.
archives_begin() {
    work_begin archives_end
    unset DISPLAY WAYLAND_DISPLAY
}

archives_end() { work_end $?; }

# The stamp of the day N days before today, as the backup names its archive.
stamp_days_ago() { date -d "$1 days ago 12:00" +%x | tr -d '/\\'; }

# backup COMPANY: a windowless run of the backup program that must succeed.
backup() {
    "$BACKUP_PROGRAM" "$1" >"$WORK/backup.out" 2>"$WORK/backup.err" ||
        fail "backup of $1 failed ($?): $(cat "$WORK/backup.err")"
}

# archives ARG...: runs the archives program; its output in $OUT, its standard error in $ERR, its exit
# code in $CODE.
archives() {
    RUN=$((RUN + 1))
    OUT=$WORK/out.$RUN
    ERR=$WORK/err.$RUN
    CODE=0
    "$ARCHIVES_PROGRAM" "$@" >"$OUT" 2>"$ERR" || CODE=$?
}

# expect_code N: the last run ended with N.
expect_code() {
    ((CODE == $1)) || fail "exit code should be $1, is $CODE; stdout:"$'\n'"$(cat "$OUT")"$'\n'"stderr:"$'\n'"$(cat "$ERR")"
}

# expect_stderr_lines N: the last run wrote exactly N lines on standard error, each one of its own.
expect_stderr_lines() {
    local count
    count=$(wc -l <"$ERR")
    ((count == $1)) || fail "expected $1 lines on stderr, got $count:"$'\n'"$(cat "$ERR")"
    if (($1 > 0)); then
        ! grep -qv '^backup-automatico-archives: ' "$ERR" || fail "a stderr line not of the program's own:"$'\n'"$(cat "$ERR")"
    fi
}

# tree_digest DIR: every entry below DIR with its type, size, link target and content hash.
tree_digest() {
    (cd "$1" && find . -printf '%y %s %l %p\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}

# flip_byte FILE OFFSET: changes the byte at OFFSET (negative: from the end).
flip_byte() {
    python3 - "$1" "$2" <<'PY'
import sys
path, offset = sys.argv[1], int(sys.argv[2])
with open(path, 'r+b') as f:
    f.seek(offset, 0 if offset >= 0 else 2)
    b = f.read(1)
    f.seek(-1, 1)
    f.write(bytes([b[0] ^ 0x55]))
PY
}
