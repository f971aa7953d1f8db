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

note 'second layout: C:\tandel\firma1 (shared tables and *.dat, report templates, company, firma0)'
EXPECTED=()
expect_tandel_shared "$DRIVE_C"
expect_report_templates "$DRIVE_C"
expect_files tandel/firma1 "$DRIVE_C/tandel/firma1" clientes.dbf vendas.dbf
run_successful_backup 'C:\tandel\firma1' "$DRIVE_C/tandel/firma1"

note passed
