# What every end-to-end test sets up alike: its work folder and environment, a copy of the demo prefix,
# and how it reports. Sourced by lib.sh (tests on a private X server) and libarchives.sh (no display).
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOURCE_DIR=${BACKUP_SOURCE_DIR:-$(cd "$E2E_DIR/../.." && pwd)}
# shellcheck source=libprefix.sh
source "$E2E_DIR/libprefix.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() { echo "-- $*"; }

# work_begin END: a work folder of the test's own ($WORK, END trapped on exit) with runtime/ as
# XDG_RUNTIME_DIR, home/ as HOME and an empty cwd/; a fixed time zone, not UTC, so that an archive
# holding local times instead of UTC shows; dates as in Brazil where the tests compiled that locale,
# system messages in English; no library path that could lead the loader to the engine; then a copy
# of the demo prefix as WINEPREFIX ($PREFIX, drive C: at $DRIVE_C).
work_begin() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/e2e-$(basename "$0" .sh).XXXXXX")
    # shellcheck disable=SC2064 # the end function is named now
    trap "$1" EXIT
    mkdir -m 0700 "$WORK/runtime"
    mkdir "$WORK/home" "$WORK/cwd"
    export XDG_RUNTIME_DIR=$WORK/runtime HOME=$WORK/home TZ=America/Sao_Paulo LANG=C.UTF-8
    unset LC_ALL LANGUAGE QT_QPA_PLATFORM LD_LIBRARY_PATH
    if [[ -n ${LOCPATH:-} && -e $LOCPATH/pt_BR.UTF-8/LC_TIME ]]; then
        export LC_TIME=pt_BR.UTF-8
    else
        export LC_TIME=C.UTF-8
    fi
    PREFIX=$WORK/prefix
    prefix_copy "$SOURCE_DIR" "$PREFIX"
    DRIVE_C=$PREFIX/drive_c
    export WINEPREFIX=$PREFIX
    RUN=0
}

# work_end STATUS: after a pass the work folder goes (unless E2E_KEEP is set); after a failure it stays.
work_end() {
    if (($1 == 0)); then
        [[ -n ${E2E_KEEP:-} ]] || rm -rf "$WORK"
    else
        echo "work folder kept: $WORK" >&2
    fi
}
