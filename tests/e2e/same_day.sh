#!/usr/bin/env bash
# Runs on one day share the archive's name: a second run replaces the first run's archive; a run whose
# save fails midway leaves the earlier archive as it was and no temporary file behind.
source "$(dirname "$0")/lib.sh"
e2e_begin
company=$DRIVE_C/lumo/firma3

note 'first run'
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
run_successful_backup 'C:\lumo\firma3' "$company"
cp -p "$ARCHIVE" "$WORK/first.7z"

note 'second run, after the company'"'"'s data changed: it replaces the first archive'
printf ' %-9s' 99 >>"$company/notas.dbf"
cp -p "$company/nfe/$(cd "$company/nfe" && compgen -G '*.xml' | head -n 1)" "$company/nfe/ultima-procNFe.xml"
EXPECTED=()
expect_lumo_shared "$DRIVE_C"
expect_report_templates "$DRIVE_C"
expect_firma3_tables lumo/firma3 "$DRIVE_C"
for folder in nfe:4 envio:2 contig:1 inutilizadas:1 cancel:2; do
    expect_xml "lumo/firma3/${folder%:*}" "$company/${folder%:*}" "${folder#*:}"
done
first_archive=$ARCHIVE
run_successful_backup 'C:\lumo\firma3' "$company"
[[ $ARCHIVE == "$first_archive" ]] || fail "the second run wrote another archive"
! cmp -s "$ARCHIVE" "$WORK/first.7z" || fail "the archive still is the first run's"

note 'third run: a source file cannot be read when the engine asks for it; the save fails'
cp -p "$ARCHIVE" "$WORK/second.7z"
chmod 000 "$company/clientes.dbf"
if "${UNPRIVILEGED[@]}" cat "$company/clientes.dbf" >/dev/null 2>&1; then
    fail "cannot make a file unreadable for the program here (setpriv without effect?)"
fi
run_failing_backup 'C:\lumo\firma3' \
    'Cannot open file "C:\lumo\firma3\clientes.dbf". Permission denied.' open --no-file-override
cmp -s "$ARCHIVE" "$WORK/second.7z" || fail "the earlier archive of the day was changed"

note passed
