#!/usr/bin/env bash
# The 7-Zip library cannot be used (missing, foreign, incomplete, truncated): the error report names it,
# the wait window never opens, no archive is written, exit code 1. Each case runs a copy of the program
# from a folder of its own.
source "$(dirname "$0")/lib.sh"
e2e_begin

# Beside the program there is no 7z.so; the dynamic loader's search must not find one either.
if ldconfig -p | grep -q '[[:space:]]7z\.so[[:space:]]'; then
    fail "the dynamic loader knows a 7z.so: this test needs a system where only the program's folder has it"
fi
# A library the program loads anyway, without the engine's entry points.
other_library=$(ldd "$BACKUP_PROGRAM" | awk '$1 ~ /^libz\.so/ { print $3; exit }')
[[ -n $other_library ]] || other_library=$(ldd "$BACKUP_PROGRAM" | awk '$1 ~ /^libm\.so/ { print $3; exit }')
[[ -f $other_library ]] || fail "no library found to stand in for a foreign 7z.so"

for case in missing foreign incomplete truncated; do
    dir=$WORK/program-$case
    mkdir "$dir"
    cp "$BACKUP_PROGRAM" "$dir/"
    case $case in
    missing) text="Error loading library 7z.so." ;;
    foreign)
        ln -s "$other_library" "$dir/7z.so"
        text="7z.so is not a 7z library."
        ;;
    incomplete)
        # CreateObject but no GetHandlerProperty: not a format library.
        ln -s "$BACKUP_BIN_DIR/stub-engines/no-handler-property/7z.so" "$dir/7z.so"
        text="7z.so is not a Format library."
        ;;
    truncated)
        # A copy cut short (a download or a copy that broke off): refused, where the loader would fault.
        head -c 1000000 "$BACKUP_BIN_DIR/7z.so" >"$dir/7z.so"
        text="Error loading library 7z.so."
        ;;
    esac
    note "7z.so $case: \"$text\""
    run_failing_backup 'C:\lumo\firma3' "$text" none --program "$dir/$PROGRAM_NAME"
done

note passed
