#!/usr/bin/env bash
# A company folder that does not exist: its requests add nothing and the archive cannot be created;
# the error report names the archive's path, the wait window stays open behind it, exit code 1.
source "$(dirname "$0")/lib.sh"
e2e_begin

for arg in 'C:\lumo\firma9' 'Q:\lumo\firma3'; do
    note "$arg"
    tree_state "$PREFIX" >"$WORK/before"
    run_failing_backup "$arg" "Cannot create file \"$arg\\backup@STAMP@.7z\". No such file or directory." open
    expect_changes "$WORK/before" "$PREFIX"
done

note passed
