#!/usr/bin/env bash
# Runs in cron's bare environment (env -i with PATH and HOME, and the Wine prefix): no XDG_RUNTIME_DIR,
# no locale, no display. Standard error is the program's one line and nothing of Qt's: Qt's runtime
# directory is made ours beforehand (<temp>/runtime-<user>, mode 0700, kept for the next run), or,
# where that name is taken by something else, a private one removed at the end. A real Qt failure
# still shows in Qt's words. The archive's name follows LC_ALL, else LC_TIME, else LANG, as the
# manual page and the README's cron line say.
source "$(dirname "$0")/lib.sh"
e2e_begin
[[ -e ${LOCPATH:-}/pt_BR.UTF-8/LC_TIME ]] || fail "the tests' pt_BR.UTF-8 locale is missing (LOCPATH=${LOCPATH:-})"
user=$(id -un)

# bare_program VAR=VALUE...: a program file that starts the backup program in cron's environment
# plus these variables.
bare_program() {
    local wrapper=$WORK/bare.$((RUN + 1))
    {
        echo '#!/usr/bin/env bash'
        printf 'exec env -i PATH=/usr/bin:/bin HOME=%q WINEPREFIX=%q' "$HOME" "$PREFIX"
        printf ' %q' "$@" "$BACKUP_PROGRAM"
        echo ' "$@"'
    } >"$wrapper"
    chmod +x "$wrapper"
    echo "$wrapper"
}

EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"

note "the locale that names the archive (the test's date stamp read in the locale named second)"
while IFS='|' read -r variables stamp_locale; do
    note "  ${variables:-nothing}: named as in $stamp_locale"
    # shellcheck disable=SC2086 # the cases hold no blanks
    program=$(bare_program $variables)
    export LC_TIME=$stamp_locale # the test's own date_stamp
    run_windowless_backup "" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3" --program "$program"
    rm "$ARCHIVE" # the next case's archive may have the same name
done <<EOF
|C.UTF-8
LC_TIME=pt_BR.UTF-8 LOCPATH=$LOCPATH|pt_BR.UTF-8
LANG=pt_BR.UTF-8 LOCPATH=$LOCPATH|pt_BR.UTF-8
LANG=C.UTF-8 LC_TIME=pt_BR.UTF-8 LOCPATH=$LOCPATH|pt_BR.UTF-8
LC_ALL=C.UTF-8 LC_TIME=pt_BR.UTF-8 LOCPATH=$LOCPATH|C.UTF-8
LC_TIME=xx_XX.UTF-8 LOCPATH=$LOCPATH|C.UTF-8
EOF
export LC_TIME=C.UTF-8

note "Qt's runtime directory: <temp>/runtime-$user made ours, kept"
temp=$WORK/temp
mkdir "$temp"
for run in first again; do
    run_windowless_backup "" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3" --program "$(bare_program TMPDIR="$temp")"
    [[ $(stat -c '%F %U %a' "$temp/runtime-$user") == "directory $user 700" ]] ||
        fail "$run run: $temp/runtime-$user is $(stat -c '%F %U %a' "$temp/runtime-$user" 2>&1)"
    [[ $(ls -A "$temp") == "runtime-$user" ]] || fail "$run run: left in the temporary folder: $(ls -A "$temp")"
done

note "Qt's runtime directory: where that name is another's (a link here), a private one, removed at the end"
rm -r "${temp:?}/runtime-$user"
mkdir -m 0700 "$WORK/elsewhere"
ln -s "$WORK/elsewhere" "$temp/runtime-$user"
run_windowless_backup "" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3" --program "$(bare_program TMPDIR="$temp")"
[[ $(ls -A "$temp") == "runtime-$user" && $(readlink "$temp/runtime-$user") == "$WORK/elsewhere" ]] ||
    fail "the temporary folder should hold only the link as it was: $(ls -lA "$temp")"
[[ -z $(ls -A "$WORK/elsewhere") ]] || fail "written through the link: $(ls -A "$WORK/elsewhere")"

note "a Qt failure still shows in Qt's words"
before=$WORK/before.qt
tree_state "$PREFIX" >"$before"
program_start --display "" --program "$(bare_program QT_QPA_PLATFORM=no-such-platform)" 'C:\lumo\firma3'
program_wait
((EXIT_CODE != 0)) || fail "the program ended well without its Qt platform"
grep -q 'Could not find the Qt platform plugin "no-such-platform"' "$STDERR" ||
    fail "Qt's reason is not on standard error:"$'\n'"$(cat "$STDERR")"
expect_changes "$before" "$PREFIX"

note passed
