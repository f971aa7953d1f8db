#!/usr/bin/env bash
# Which Wine prefix a run goes through. A host path inside a prefix takes that prefix for the whole
# run, whatever WINEPREFIX says (unset with no ~/.wine, or naming another prefix): the plan's shared
# folders (C:\lumo, C:\ruk\RDBF) come from it. A drive path whose prefix is missing, has no drive
# links or no link for its drive fails at once, naming the prefix looked at and what to set.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/libfaults.sh"
e2e_begin
company=$DRIVE_C/lumo/firma3
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
other=$WORK/other-prefix
prefix_copy "$SOURCE_DIR" "$other"
echo 'a table of another prefix' >"$other/drive_c/lumo/outra.dbf"

note 'a host path in the prefix, with WINEPREFIX unset and no ~/.wine'
[[ ! -e $HOME/.wine ]] || fail "the test's home holds a .wine"
run_windowless_backup "" "$company" "$company" --program env -u WINEPREFIX "$BACKUP_PROGRAM"
rm "$ARCHIVE"

note 'a host path in the prefix, with WINEPREFIX naming another prefix'
tree_state "$other" >"$WORK/other.before"
run_windowless_backup "" "$company/" "$company" --program env WINEPREFIX="$other" "$BACKUP_PROGRAM"
expect_changes "$WORK/other.before" "$other"

# prefix_failure ARG TEXT ENV_ARGUMENT...: a run without a display under `env ENV_ARGUMENT...` that
# fails with the one error line TEXT and exit code 1, changing nothing.
prefix_failure() {
    local arg=$1 text=$2 before=$WORK/before.$((RUN + 1))
    shift 2
    tree_state "$PREFIX" >"$before"
    windowless_run "" 1 error "$text" --program env "$@" "$BACKUP_PROGRAM" "$arg"
    expect_changes "$before" "$PREFIX"
    expect_working_folder_empty
}
advice='set WINEPREFIX to the prefix that holds drive'
mkdir "$WORK/bare"

note 'C:\lumo\firma3 with WINEPREFIX unset and no ~/.wine'
prefix_failure 'C:\lumo\firma3' "No Wine prefix at \"$HOME/.wine\": $advice C:." -u WINEPREFIX
note 'C:\lumo\firma3 with WINEPREFIX naming nothing'
prefix_failure 'C:\lumo\firma3' "No Wine prefix at \"$WORK/nothing\": $advice C:." WINEPREFIX="$WORK/nothing"
note 'C:\lumo\firma3 with WINEPREFIX naming a folder without drive links'
prefix_failure 'C:\lumo\firma3' \
    "The Wine prefix \"$WORK/bare\" has no drive links (no folder \"dosdevices\"): $advice C:." WINEPREFIX="$WORK/bare/"
note 'd:\lumo\firma3 in a prefix with C: only'
prefix_failure 'd:\lumo\firma3' \
    "The Wine prefix \"$PREFIX\" has no drive D: (no link \"dosdevices/d:\"): $advice D:." WINEPREFIX="$PREFIX"

note passed
