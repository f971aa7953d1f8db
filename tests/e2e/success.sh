#!/usr/bin/env bash
# A successful backup of a company of each product layout: the wait window behind "Fim da Compressão",
# closed after it; exit code 0; the archive in the company folder holds exactly the plan's files with
# their sizes, attributes and times, and extracts byte for byte.
source "$(dirname "$0")/lib.sh"
e2e_begin

note 'first layout: C:\lumo\firma3 (shared tables, report templates, company tables, five XML folders)'
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
run_successful_backup 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3"
if [[ $LC_TIME == pt_BR.* ]]; then
    # Brazil's short date is dd/mm/yyyy: the stamp is day, month and four-digit year run together.
    [[ $(basename "$ARCHIVE") == "backup$STAMP_BEFORE.7z" && $STAMP_BEFORE =~ ^[0-9]{8}$ ]] ||
        fail "archive name $(basename "$ARCHIVE") is not backup<ddmmyyyy>.7z"
fi

note 'second layout: C:\tandel\firma1 (shared tables and *.dat, report templates, company, firma0)'
EXPECTED=()
expect_tandel_shared "$DRIVE_C"
expect_report_templates "$DRIVE_C"
expect_files tandel/firma1 "$DRIVE_C/tandel/firma1" clientes.dbf vendas.dbf
run_successful_backup 'C:\tandel\firma1' "$DRIVE_C/tandel/firma1"

note passed
