#!/usr/bin/env bash
# Runs with no display, as from a timer or cron: no DISPLAY at all, a DISPLAY nobody listens on, and
# an X server that accepts the connection and never answers. Each run ends by itself (no window, no
# dialog waiting) with the exit code and the one standard error line a run at a desk has, and the
# same backup. The first argument is the company directory even where it looks like an option of Qt's.
source "$(dirname "$0")/lib.sh"
e2e_begin
xvfb_start_frozen "$WORK"
company='C:\lumo\firma3'
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"

for display in "" "$(dead_display)" "$FROZEN_DISPLAY"; do
    case $display in
    "") note "$company with no display at all" ;;
    "$FROZEN_DISPLAY") note "$company with DISPLAY=$display, an X server that never answers" ;;
    *) note "$company with DISPLAY=$display, where nothing listens" ;;
    esac
    run_windowless_backup "$display" "$company" "$DRIVE_C/lumo/firma3"
    note "ended after $RUN_MS ms"
done

note 'no display: a company folder that does not exist fails the run'
run_windowless_failure "" 'C:\lumo\firma9' 1 error 'Cannot create file "C:\lumo\firma9\backup@STAMP@.7z". No such file or directory.'
note 'no display, no argument'
run_windowless_failure "" "" 2 information 'Favor informar o diretório'

# Qt takes these out of its argument list as its own options; here each is a company folder of C:\lumo,
# given relative to the working folder, with more arguments after it that the program ignores.
for folder in -reverse -style -platform; do
    note "argument $folder: the directory C:\\lumo\\$folder"
    mkdir "$DRIVE_C/lumo/$folder"
    cp -p "$DRIVE_C/lumo/firma3/notas.dbf" "$DRIVE_C/lumo/$folder/"
    EXPECTED=()
    expect_lumo_shared "$DRIVE_C"
    expect_report_templates "$DRIVE_C"
    expect_files "lumo/firma${folder: -1}" "$DRIVE_C/lumo/$folder" notas.dbf
    if [[ $folder == -reverse ]]; then # at a desk: the dialogs as ever
        run_successful_backup "$folder" "$DRIVE_C/lumo/$folder" --cwd "$DRIVE_C/lumo"
    else
        run_windowless_backup "" "$folder" "$DRIVE_C/lumo/$folder" --cwd "$DRIVE_C/lumo"
    fi
done

note passed
