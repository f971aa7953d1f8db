#!/usr/bin/env bash
# How the argument chooses the layout, the drive and the company folder in the archive.
source "$(dirname "$0")/lib.sh"
e2e_begin

note 'C:\LUMO\FIRMA3: "lumo" is looked for with case, so the second layout applies; the folder resolves'
note 'regardless of case, as Windows does'
EXPECTED=()
expect_tandel_shared "$DRIVE_C"
expect_report_templates "$DRIVE_C"
expect_firma3_tables tandel/firma3 "$DRIVE_C"
run_successful_backup 'C:\LUMO\FIRMA3' "$DRIVE_C/lumo/firma3"

note 'D:\data\lumo2\firma5: first layout on drive D: (shared tables from D:\lumo, not the parent folder);'
note 'D: has no ruk\RDBF and firma5 no XML folder but nfe: they add nothing'
drive_d=$PREFIX/drive_d
mkdir -p "$drive_d/lumo" "$drive_d/data/lumo2/firma5/nfe"
ln -s ../drive_d "$PREFIX/dosdevices/d:"
cp -p "$DRIVE_C/lumo/produtos.dbf" "$DRIVE_C/lumo/siuser.dat" "$DRIVE_C/lumo/rukrel.cfg" "$drive_d/lumo/"
cp -p "$DRIVE_C/lumo/cfop.dbf" "$drive_d/data/lumo2/"
cp -p "$DRIVE_C/lumo/firma7/notas.dbf" "$DRIVE_C/lumo/firma7/ITENS.DBF" "$drive_d/data/lumo2/firma5/"
cp -p "$DRIVE_C/lumo/firma7/envio/"*.xml "$drive_d/data/lumo2/firma5/nfe/"
EXPECTED=()
expect_files lumo "$drive_d/lumo" produtos.dbf siuser.dat rukrel.cfg
expect_files lumo/firma5 "$drive_d/data/lumo2/firma5" notas.dbf ITENS.DBF
expect_xml lumo/firma5/nfe "$drive_d/data/lumo2/firma5/nfe" 1
run_successful_backup 'D:\data\lumo2\firma5' "$drive_d/data/lumo2/firma5"

note 'the host path of C:\lumo\firma7: taken as its Windows form; the plan'"'"'s nfe finds the folder NFe'
EXPECTED=()
expect_lumo_shared "$DRIVE_C"
expect_report_templates "$DRIVE_C"
expect_files lumo/firma7 "$DRIVE_C/lumo/firma7" notas.dbf ITENS.DBF clientes.dbf parametros.dbf
expect_xml lumo/firma7/nfe "$DRIVE_C/lumo/firma7/NFe" 2
expect_xml lumo/firma7/envio "$DRIVE_C/lumo/firma7/envio" 1
run_successful_backup "$DRIVE_C/lumo/firma7" "$DRIVE_C/lumo/firma7"

note 'C:\lumo\firma12\ : the company is 12 (all the final digits), the trailing separator is ignored;'
note 'names with a blank and with a byte that is not UTF-8 (a Latin-1 copy) arrive unchanged'
mkdir "$DRIVE_C/lumo/firma12"
latin1_name=$(printf 'fatura\347\343o.dbf')
cp -p "$DRIVE_C/lumo/firma7/clientes.dbf" "$DRIVE_C/lumo/firma12/"
cp -p "$DRIVE_C/lumo/firma7/notas.dbf" "$DRIVE_C/lumo/firma12/NOTAS 2024.DBF"
cp -p "$DRIVE_C/lumo/firma7/ITENS.DBF" "$DRIVE_C/lumo/firma12/$latin1_name"
EXPECTED=()
expect_lumo_shared "$DRIVE_C"
expect_report_templates "$DRIVE_C"
expect_files lumo/firma12 "$DRIVE_C/lumo/firma12" clientes.dbf 'NOTAS 2024.DBF' "$latin1_name"
run_successful_backup 'C:\lumo\firma12\' "$DRIVE_C/lumo/firma12"

note 'E:\empresa1: second layout on a drive with nothing the plan asks for: an archive of no items'
mkdir -p "$PREFIX/drive_e/empresa1"
ln -s ../drive_e "$PREFIX/dosdevices/e:"
EXPECTED=()
run_successful_backup 'E:\empresa1' "$PREFIX/drive_e/empresa1"

note 'a host path through a link to drive_c (ln -s drive_c ~/empresa), with Wine'"'"'s usual Z: for the root:'
note 'the drive is C:, which holds the directory, so the shared tables and templates come along'
ln -s / "$PREFIX/dosdevices/z:"
ln -s "$DRIVE_C" "$HOME/empresa"
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
run_successful_backup "$HOME/empresa/lumo/firma3" "$DRIVE_C/lumo/firma3"

note passed
