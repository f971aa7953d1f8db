# Helpers for the end-to-end tests. Each test runs the built program ($BACKUP_PROGRAM) on its own
# private X server with its own copy of the demo prefix, answers the dialogs with xdotool, and checks
# standard error, exit code, windows and the archive (read back with 7z and bsdtar). Tests run in
# parallel: everything a test touches lives in its own work folder, removed after a pass (kept after
# a failure, or always with E2E_KEEP=1).
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=libwork.sh
source "$E2E_DIR/libwork.sh"
# shellcheck source=libxvfb.sh
source "$E2E_DIR/libxvfb.sh"

: "${BACKUP_PROGRAM:?BACKUP_PROGRAM must name the built backup-automatico}"
PROGRAM_NAME=$(basename "$BACKUP_PROGRAM")
INFO_TITLE=Information
WAIT_TITLE=Aguarde
DIALOG_SECONDS=20 # a dialog that follows the work
EXIT_SECONDS=20   # from the last answer to the program's end

# The error report's caption: the program file's name up to its first ".", the rest in lower case.
report_title_of() {
    local name=${1%%.*}
    local rest=${name:1}
    echo "${name:0:1}${rest,,}"
}
REPORT_TITLE=$(report_title_of "$PROGRAM_NAME")

# e2e_begin: the work folder, environment and prefix copy of libwork.sh, and a private X server.
e2e_begin() {
    work_begin e2e_end
    xvfb_start "$WORK"
    PROGRAM_PID=""
}

e2e_end() {
    local status=$?
    if [[ -n ${PROGRAM_PID:-} ]] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
        kill "$PROGRAM_PID" 2>/dev/null || true
        wait "$PROGRAM_PID" 2>/dev/null || true
    fi
    xvfb_stop
    work_end "$status"
}

# The date stamp the program is expected to use: the locale's short date with every "/" and "\" removed.
date_stamp() { date +%x | tr -d '/\\'; }

# program_start [--program PATH] [--no-file-override] [--display DISPLAY] [--cwd DIR] ARG...: starts
# the program in the background in an empty working folder; its standard error goes to $STDERR.
# --no-file-override: run it without the power to bypass file permissions (root drops the capabilities).
# --display DISPLAY: with that DISPLAY instead of the test's X server; "" for none at all (no Wayland either).
# --cwd DIR: started in DIR (the working folder is still checked to stay empty).
program_start() {
    local program=$BACKUP_PROGRAM wrapper=() display=() cwd=$WORK/cwd
    while (($#)); do
        case $1 in
        --program) program=$2; shift 2 ;;
        --no-file-override) wrapper=("${UNPRIVILEGED[@]}"); shift ;;
        --display)
            display=(env -u WAYLAND_DISPLAY -u DISPLAY)
            [[ -z $2 ]] || display+=("DISPLAY=$2")
            shift 2 ;;
        --cwd) cwd=$2; shift 2 ;;
        *) break ;;
        esac
    done
    RUN=$((RUN + 1))
    STDERR=$WORK/stderr.$RUN
    STAMP_BEFORE=$(date_stamp)
    (cd "$cwd" && exec "${display[@]}" "${wrapper[@]}" "$program" "$@") >"$WORK/stdout.$RUN" 2>"$STDERR" &
    PROGRAM_PID=$!
}

# Root reads any file whatever its mode; without these two capabilities it obeys the mode bits.
if (($(id -u) == 0)); then
    UNPRIVILEGED=(setpriv --bounding-set=-dac_override,-dac_read_search --)
else
    UNPRIVILEGED=()
fi

# program_wait: waits for the program's end; its exit code in EXIT_CODE.
program_wait() {
    local deadline=$((SECONDS + EXIT_SECONDS))
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        if ((SECONDS >= deadline)); then
            note "windows still open: $(window_titles | paste -sd '|')"
            fail "the program did not end within ${EXIT_SECONDS}s"
        fi
        sleep 0.05
    done
    EXIT_CODE=0
    wait "$PROGRAM_PID" || EXIT_CODE=$?
    PROGRAM_PID=""
}

# The program's own lines on standard error (Qt's warnings left out).
program_lines() { grep -a "^$PROGRAM_NAME: " "$STDERR" || true; }

# dialog_expect TITLE KIND TEXT: waits for the dialog TITLE ($DIALOG_ID) and checks that the program
# has written exactly one line, "<program>: KIND: TEXT", for it. @STAMP@ in TEXT stands for the date
# stamp of the run's start (or of now, should the date have turned meanwhile).
dialog_expect() {
    local title=$1 kind=$2 text=$3 lines
    if ! DIALOG_ID=$(window_wait "$title" "$DIALOG_SECONDS"); then
        note "visible windows: $(window_titles | paste -sd '|')"
        note "standard error:"
        cat "$STDERR" >&2
        fail "no window \"$title\" within ${DIALOG_SECONDS}s"
    fi
    expect_trace_line "$(program_lines)" "$kind" "$text"
}

# expect_trace_line LINES KIND TEXT: LINES is the one line "<program>: KIND: TEXT" (@STAMP@ as for
# dialog_expect); kept in DIALOG_LINES.
expect_trace_line() {
    local lines=$1 kind=$2 text=$3
    [[ $text != *@STAMP@* || $lines == *"backup$STAMP_BEFORE.7z"* ]] || STAMP_BEFORE=$(date_stamp)
    text=${text//@STAMP@/$STAMP_BEFORE}
    [[ $lines == "$PROGRAM_NAME: $kind: $text" ]] ||
        fail "standard error should be the one line '$PROGRAM_NAME: $kind: $text', is:"$'\n'"$lines"
    DIALOG_LINES=$lines
}

# expect_windows TITLE...: the visible top-level windows are exactly these.
expect_windows() {
    local expected actual
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(window_titles)
    [[ $actual == "$expected" ]] ||
        fail "visible windows should be [$(paste -sd '|' <<<"$expected")], are [$(paste -sd '|' <<<"$actual")]"
}

# expect_exit CODE: the program ends with CODE, having written nothing more since its dialog.
expect_exit() {
    program_wait
    ((EXIT_CODE == $1)) || fail "exit code should be $1, is $EXIT_CODE"
    [[ $(program_lines) == "$DIALOG_LINES" ]] ||
        fail "standard error after the dialog:"$'\n'"$(program_lines)"
}

# tree_state DIR: one line per entry: path, type, mode, and for files size and modification time.
tree_state() {
    (cd "$1" && find . -mindepth 1 \( -type d -printf '%P\td\t%m\n' \) -o \( -type l -printf '%P\tl\t%l\n' \) \
        -o -printf '%P\t%y\t%m\t%s\t%T@\n') | LC_ALL=C sort
}

# tree_changes BEFORE_FILE DIR: what changed in DIR since the state BEFORE_FILE, one path a line:
# "+path" new, "-path" gone, "~path" changed.
tree_changes() {
    tree_state "$2" | awk -F '\t' -v before="$1" '
        BEGIN { while ((getline line < before) > 0) { split(line, f, "\t"); old[f[1]] = line } }
        { path = $1
          if (!(path in old)) print "+" path; else if (old[path] != $0) print "~" path
          seen[path] = 1 }
        END { for (path in old) if (!(path in seen)) print "-" path }' | LC_ALL=C sort
}

# expect_changes BEFORE_FILE DIR CHANGE...: exactly these changes (none when no CHANGE is given).
expect_changes() {
    local before=$1 dir=$2 expected actual
    shift 2
    expected=$(printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort -u)
    actual=$(tree_changes "$before" "$dir")
    [[ $actual == "$expected" ]] ||
        fail "files in $dir: expected changes [$(paste -sd ' ' <<<"$expected")], found [$(paste -sd ' ' <<<"$actual")]"
}

# archive_of HOSTDIR: the archive a run started at STAMP_BEFORE writes in HOSTDIR (the date may have
# turned while it ran).
archive_of() {
    local dir=$1 stamp
    for stamp in "$STAMP_BEFORE" "$(date_stamp)"; do
        if [[ -f $dir/backup$stamp.7z ]]; then
            echo "$dir/backup$stamp.7z"
            return 0
        fi
    done
    fail "no archive backup$STAMP_BEFORE.7z in $dir; there: $(ls -A "$dir" | paste -sd ' ')"
}

# ---- expected archive contents ----------------------------------------------------------------

EXPECTED=() # "path in the archive<TAB>host file", one per item

# expect_files FOLDER HOSTDIR NAME...: items FOLDER/NAME from HOSTDIR/NAME.
expect_files() {
    local folder=$1 dir=$2 name
    shift 2
    for name in "$@"; do
        [[ -f $dir/$name ]] || fail "fixture file missing: $dir/$name"
        EXPECTED+=("$folder/$name"$'\t'"$dir/$name")
    done
}

# names_of DIR GLOB COUNT: the names in DIR matching GLOB, checked to be COUNT many.
names_of() {
    local names
    names=$(cd "$1" && compgen -G "$2" | LC_ALL=C sort) || true
    (($(grep -c . <<<"$names") == $3)) || fail "fixture: expected $3 files $2 in $1, found: $names"
    echo "$names"
}

# expect_xml FOLDER HOSTDIR COUNT: the COUNT *.xml files of HOSTDIR as items of FOLDER.
expect_xml() {
    local names
    names=$(names_of "$2" '*.xml' "$3")
    # shellcheck disable=SC2086 # the names hold no blanks
    expect_files "$1" "$2" $names
}

# What the plans collect from the demo prefix's drive (a drive_c folder or a copy of it).
expect_lumo_shared() {
    expect_files lumo "$1/lumo" produtos.dbf ESTADOS.DBF cfop.dbf .usuarios.dbf rukrel.cfg RUKREL.IDX siuser.dat
}
expect_tandel_shared() {
    expect_files tandel "$1/tandel" clientes.dbf produtos.dbf rukrel.cfg RUKREL.MEM siuser.dat TANDEL.DAT
    expect_files tandel/firma0 "$1/tandel/firma0" cidades.dbf ESTADOS.DBF
}
expect_report_templates() {
    expect_files ruk/RDBF "$1/ruk/RDBF" nota.fr3 etiqueta.fr3 PEDIDO.FR3 boleto.frx boleto.frt
}
# The tables of lumo\firma3 (FOLDER: where the plan stores them).
expect_firma3_tables() {
    expect_files "$1" "$2/lumo/firma3" notas.dbf ITENS.DBF clientes.dbf parametros.dbf
}
# A whole backup of C:\lumo\firma3 from the drive $1.
expect_lumo_firma3() {
    local folder count
    expect_lumo_shared "$1"
    expect_report_templates "$1"
    expect_firma3_tables lumo/firma3 "$1"
    for folder in nfe:3 envio:2 contig:1 inutilizadas:1 cancel:2; do
        count=${folder#*:} folder=${folder%:*}
        expect_xml "lumo/firma3/$folder" "$1/lumo/firma3/$folder" "$count"
    done
}

# 7z's text for a FILETIME written from a Unix time "seconds.nanoseconds": local time, 100 ns.
filetime_text() {
    local seconds=${1%.*} fraction=${1#*.}
    printf '%s.%s\n' "$(date -d "@$seconds" '+%Y-%m-%d %H:%M:%S')" "${fraction:0:7}"
}

# item_record PATH FILE: what `7z l -slt` should show for FILE stored as PATH: path, size, attributes
# (read-only for a file its owner may not write, hidden for a dot name, archive, then the mode),
# modification and creation times (birth, or the inode change when the file system has none).
item_record() {
    local path=$1 file=$2 size mtime btime ctime mode letters=""
    read -r size mtime btime ctime mode < <(LC_ALL=C stat -c '%s %.9Y %.9W %.9Z %A' "$file")
    [[ ${mode:2:1} == w ]] || letters+=R
    [[ $(basename "$file") == .* ]] && letters+=H
    letters+=A
    [[ ${btime%.*} == 0 ]] && btime=$ctime
    printf '%s\t%s\t%s\t%s\t%s\n' "$path" "$size" "$letters $mode" "$(filetime_text "$mtime")" "$(filetime_text "$btime")"
}

expected_records() {
    local entry
    for entry in "${EXPECTED[@]}"; do
        item_record "${entry%%$'\t'*}" "${entry#*$'\t'}"
    done | LC_ALL=C sort
}

# archive_records ARCHIVE: path, size, attributes, modified, created of each item, as 7z lists them.
archive_records() {
    7z l -slt "$1" | awk '
        /^----------$/ { body = 1; next }
        !body { next }
        /^Path = / { path = substr($0, 8) }
        /^Size = / { size = substr($0, 8) }
        /^Modified = / { modified = substr($0, 12) }
        /^Created = / { created = substr($0, 11) }
        /^Attributes = / { attributes = substr($0, 14) }
        /^$/ { flush() }
        END { flush() }
        function flush() {
            if (path != "") print path "\t" size "\t" attributes "\t" modified "\t" created
            path = size = attributes = modified = created = ""
        }' | LC_ALL=C sort
}

# unicode_name PATH: the name 7-Zip gives a file name: each byte that is not part of valid UTF-8 becomes
# U+EF00 + byte (7z x turns it back into the byte; bsdtar writes the character).
unicode_name() {
    perl -MEncode -e 'print Encode::encode("UTF-8", Encode::decode("UTF-8", $ARGV[0], sub { chr(0xEF00 + shift) }))' "$1"
}

# check_archive ARCHIVE: the archive holds exactly the EXPECTED items with their sizes, attributes and
# times, passes `7z t`, and both 7z and bsdtar extract every item byte for byte equal to its source.
check_archive() {
    local archive=$1 differences entry path file reader out names=$WORK/names
    differences=$(diff <(expected_records) <(archive_records "$archive")) ||
        fail "archive items differ from the expected (< expected, > archive):"$'\n'"$differences"
    7z t "$archive" >"$WORK/7z-test.log" 2>&1 || { cat "$WORK/7z-test.log" >&2; fail "7z t $archive failed"; }
    grep -q '^Everything is Ok' "$WORK/7z-test.log" || fail "7z t did not report Everything is Ok"
    for reader in 7z bsdtar; do
        out=$WORK/extract-$reader.$RUN
        rm -rf "$out" && mkdir -p "$out"
        case $reader in
        7z) 7z x -bso0 -bsp0 -o"$out" "$archive" ;;
        bsdtar) bsdtar -xf "$archive" -C "$out" ;;
        esac || fail "$reader could not extract $archive"
        : >"$names"
        for entry in "${EXPECTED[@]}"; do
            path=${entry%%$'\t'*} file=${entry#*$'\t'}
            [[ $reader == 7z ]] || path=$(unicode_name "$path")
            echo "$path" >>"$names"
            cmp -s "$file" "$out/$path" || fail "$reader: $path differs from its source $file"
        done
        differences=$(diff <(LC_ALL=C sort "$names") <(cd "$out" && find . -type f -printf '%P\n' | LC_ALL=C sort)) ||
            fail "$reader extracted other files than expected:"$'\n'"$differences"
    done
}

# ---- whole runs --------------------------------------------------------------------------------

# run_successful_backup ARG HOSTDIR [program_start options]: a run that ends with "Fim da Compressão":
# the wait window is open behind the message and only then; the message is answered; exit code 0;
# the only change in the prefix is the archive in HOSTDIR ($ARCHIVE), holding exactly the EXPECTED items.
run_successful_backup() {
    local arg=$1 dir=$2 before=$WORK/before.$((RUN + 1)) wait_id
    shift 2
    tree_state "$PREFIX" >"$before"
    program_start "$@" "$arg"
    dialog_expect "$INFO_TITLE" information "Fim da Compressão"
    expect_windows "$WAIT_TITLE" "$INFO_TITLE"
    wait_id=$(window_wait "$WAIT_TITLE" 1)
    dialog_answer "$DIALOG_ID"
    window_gone "$wait_id" "$EXIT_SECONDS" || fail "the wait window stayed open after the final message"
    expect_exit 0
    expect_archive_written "$before" "$dir"
}

# expect_archive_written BEFORE_FILE HOSTDIR: since the state BEFORE_FILE, the only change in the
# prefix is the archive in HOSTDIR ($ARCHIVE), holding exactly the EXPECTED items; nothing was
# written to the working folder.
expect_archive_written() {
    local before=$1 archive path change
    archive=$(archive_of "$2")
    path=${archive#"$PREFIX"/}
    # New, or replacing an earlier archive of the same name.
    if grep -qF "$path"$'\t' "$before"; then change="~$path"; else change="+$path"; fi
    expect_changes "$before" "$PREFIX" "$change"
    check_archive "$archive"
    expect_working_folder_empty
    ARCHIVE=$archive
}

# expect_working_folder_empty: the program wrote nothing where it was started.
expect_working_folder_empty() {
    [[ -z $(ls -A "$WORK/cwd") ]] || fail "files written to the working folder: $(ls -A "$WORK/cwd")"
}

# run_failing_backup ARG REPORT_TEXT WAIT_WINDOW(open|none) [program_start options]: a run that ends
# with the error report REPORT_TEXT, with or without the wait window behind it, and exit code 1,
# having changed nothing in the prefix and written nothing to the working folder.
run_failing_backup() {
    local arg=$1 text=$2 wait_window=$3 before=$WORK/before.$((RUN + 1))
    shift 3
    tree_state "$PREFIX" >"$before"
    program_start "$@" "$arg"
    dialog_expect "$REPORT_TITLE" error "$text"
    case $wait_window in
    open) expect_windows "$WAIT_TITLE" "$REPORT_TITLE" ;;
    none) expect_windows "$REPORT_TITLE" ;;
    esac
    dialog_answer "$DIALOG_ID"
    expect_exit 1
    expect_changes "$before" "$PREFIX"
    expect_working_folder_empty
}

# ---- runs without a display ----------------------------------------------------------------------

# windowless_run DISPLAY CODE KIND TEXT [program_start options] ARG: a run with DISPLAY ("" for no
# display at all) that ends by itself, no dialog waiting for an answer, with exit code CODE; its
# standard error is exactly the line "<program>: KIND: TEXT" (@STAMP@ as for dialog_expect).
# The run's time from start to end in RUN_MS.
windowless_run() {
    local display=$1 code=$2 kind=$3 text=$4 started
    shift 4
    started=$(date +%s%N)
    program_start --display "$display" "$@"
    program_wait
    RUN_MS=$((($(date +%s%N) - started) / 1000000))
    ((EXIT_CODE == code)) || fail "exit code should be $code, is $EXIT_CODE; standard error:"$'\n'"$(cat "$STDERR")"
    expect_trace_line "$(cat "$STDERR")" "$kind" "$text"
}

# run_windowless_backup DISPLAY ARG HOSTDIR [program_start options]: a successful run without a
# display: exit code 0, the one line "Fim da Compressão", and the archive as run_successful_backup
# checks it.
run_windowless_backup() {
    local display=$1 arg=$2 dir=$3 before=$WORK/before.$((RUN + 1))
    shift 3
    tree_state "$PREFIX" >"$before"
    windowless_run "$display" 0 information "Fim da Compressão" "$@" "$arg"
    expect_archive_written "$before" "$dir"
}

# run_windowless_failure DISPLAY ARG CODE KIND TEXT: a run without a display that ends with CODE and
# the one line "<program>: KIND: TEXT", having changed nothing in the prefix or the working folder.
run_windowless_failure() {
    local display=$1 arg=$2 code=$3 kind=$4 text=$5 before=$WORK/before.$((RUN + 1))
    tree_state "$PREFIX" >"$before"
    if [[ -n $arg ]]; then
        windowless_run "$display" "$code" "$kind" "$text" "$arg"
    else
        windowless_run "$display" "$code" "$kind" "$text"
    fi
    expect_changes "$before" "$PREFIX"
    expect_working_folder_empty
}
