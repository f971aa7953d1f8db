#!/usr/bin/env bash
# A plan folder that is there but cannot be listed fails the run as an unreadable file does: the report
# names the folder and the system's reason, exit code 1, the earlier archive of the day untouched and
# no temporary file left. (A missing plan folder is no error: layout_choice.sh backs up companies
# without some of them.)
source "$(dirname "$0")/lib.sh"
e2e_begin
company=$DRIVE_C/lumo/firma3

note 'first run: the archive of the day'
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
run_successful_backup 'C:\lumo\firma3' "$company"
cp -p "$ARCHIVE" "$WORK/first.7z"

note 'the nfe folder cannot be listed (no permission): the run fails naming it'
chmod 000 "$company/nfe"
if "${UNPRIVILEGED[@]}" ls "$company/nfe" >/dev/null 2>&1; then
    fail "cannot make a folder unreadable for the program here (setpriv without effect?)"
fi
run_failing_backup 'C:\lumo\firma3' \
    'Cannot list directory "C:\lumo\firma3\nfe". Permission denied.' open --no-file-override
cmp -s "$ARCHIVE" "$WORK/first.7z" || fail "the earlier archive of the day was changed"
chmod 755 "$company/nfe"

note 'a link loop in the place of the envio folder: the same'
mv "$company/envio" "$WORK/envio"
ln -s envio "$company/envio"
run_failing_backup 'C:\lumo\firma3' \
    'Cannot list directory "C:\lumo\firma3\envio". Too many levels of symbolic links.' open
cmp -s "$ARCHIVE" "$WORK/first.7z" || fail "the earlier archive of the day was changed"

note passed
