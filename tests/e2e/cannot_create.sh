#!/usr/bin/env bash
# The archive cannot be created: a company folder that does not exist, or one the user may not write
# to. The error report names the archive's path and the cause, the wait window stays open behind it,
# nothing is written, exit code 1. A drive the Wine prefix has no link for fails before the wait
# window, naming the prefix and what to set.
source "$(dirname "$0")/lib.sh"
e2e_begin

chmod a-w "$DRIVE_C/lumo/firma7"
for case in 'C:\lumo\firma9|No such file or directory' 'C:\lumo\firma7|Permission denied'; do
    arg=${case%|*} cause=${case#*|}
    note "$arg: $cause"
    run_failing_backup "$arg" "Cannot create file \"$arg\\backup@STAMP@.7z\". $cause." open --no-file-override
done

note 'Q:\lumo\firma3: a drive without a link'
run_failing_backup 'Q:\lumo\firma3' "The Wine prefix \"$PREFIX\" has no drive Q: (no link \"dosdevices/q:\"): set WINEPREFIX to the prefix that holds drive Q:." none

note passed
