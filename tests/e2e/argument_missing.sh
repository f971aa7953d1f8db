#!/usr/bin/env bash
# Without an argument, or with an empty one, the only thing shown is "Favor informar o diretório":
# no wait window, no file written, exit code 2.
source "$(dirname "$0")/lib.sh"
e2e_begin

for case in none empty; do
    note "argument: $case"
    tree_state "$PREFIX" >"$WORK/before"
    if [[ $case == none ]]; then program_start; else program_start ''; fi
    dialog_expect "$INFO_TITLE" information "Favor informar o diretório"
    expect_windows "$INFO_TITLE"
    dialog_answer "$DIALOG_ID"
    expect_exit 2
    expect_changes "$WORK/before" "$PREFIX"
    expect_working_folder_empty
done

note passed
