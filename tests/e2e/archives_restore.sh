#!/usr/bin/env bash
# restore through the built programs: a company on drive D: whose folder in the archive (lumo\firma5) is not
# where it lives (D:\data\lumo2\firma5), backed up by backup-automatico and restored into a folder and in
# place; a damaged archive, a full disk, the ambiguous company and the command line's mistakes.
source "$(dirname "$0")/libarchives.sh"
archives_begin
company='D:\data\lumo2\firma5'
drive_d=$PREFIX/drive_d
firma5=$drive_d/data/lumo2/firma5
mkdir -p "$drive_d/lumo" "$drive_d/ruk/RDBF" "$firma5/NFe"
ln -s ../drive_d "$PREFIX/dosdevices/d:"
cp -p "$DRIVE_C/lumo/"{produtos.dbf,ESTADOS.DBF,siuser.dat,rukrel.cfg} "$drive_d/lumo/"
cp -p "$DRIVE_C/ruk/RDBF/"{nota.fr3,PEDIDO.FR3} "$drive_d/ruk/RDBF/"
cp -p "$DRIVE_C/lumo/firma7/"{notas.dbf,ITENS.DBF,clientes.dbf,parametros.dbf} "$firma5/"
latin1_name=$(printf 'fatura\347\343o.dbf') # a name that is not UTF-8 comes back as the same bytes
cp -p "$DRIVE_C/lumo/firma3/notas.dbf" "$firma5/$latin1_name"
cp -p "$DRIVE_C/lumo/firma7/NFe/"*.xml "$firma5/NFe/" # the plan asks for nfe: found regardless of case
head -c 3000000 /dev/urandom >"$firma5/grande.dbf"
touch -d '2024-02-29 13:14:15.1234567' "$firma5/grande.dbf"

# ITEMS: "stored path<TAB>source<TAB>its place below a --to folder", one per item of the backup.
ITEMS=()
item() { ITEMS+=("$1/$3"$'\t'"$2/$3"$'\t'"$4/$3"); }
for name in produtos.dbf ESTADOS.DBF siuser.dat rukrel.cfg; do item lumo "$drive_d/lumo" "$name" D/lumo; done
for name in nota.fr3 PEDIDO.FR3; do item ruk/RDBF "$drive_d/ruk/RDBF" "$name" D/ruk/RDBF; done
for name in notas.dbf ITENS.DBF clientes.dbf parametros.dbf "$latin1_name" grande.dbf; do
    item lumo/firma5 "$firma5" "$name" D/data/lumo2/firma5
done
for file in "$firma5"/NFe/*.xml; do item lumo/firma5/nfe "$firma5/NFe" "$(basename "$file")" D/data/lumo2/firma5/NFe; done
field() { cut -f"$1" <<<"$2"; }

# expect_restored DIR [SKIP_PATTERN]: DIR holds exactly the items' files (less those whose stored path
# matches SKIP_PATTERN), each with its source's bytes, modification time (to the archive's 100 ns) and
# permission bits, and nothing else: no temporary, no other file, no link.
expect_restored() {
    local dir=$1 skip=${2:-} entry source target expected=$WORK/expected.list
    : >"$expected"
    for entry in "${ITEMS[@]}"; do
        [[ -n $skip && $(field 1 "$entry") == "$skip" ]] && continue
        source=$(field 2 "$entry") target=$dir/$(field 3 "$entry")
        field 3 "$entry" >>"$expected"
        cmp -s "$source" "$target" || fail "$target differs from its source $source"
        [[ $(stat -c '%.7Y %a' "$source") == $(stat -c '%.7Y %a' "$target") ]] ||
            fail "$target: time and mode $(stat -c '%.7Y %a' "$target"), its source's $(stat -c '%.7Y %a' "$source")"
    done
    local differences
    differences=$(diff <(LC_ALL=C sort "$expected") <(cd "$dir" && find . ! -type d -printf '%P\n' | LC_ALL=C sort)) ||
        fail "other files than the items' in $dir:"$'\n'"$differences"
}

note 'the command line'
archives restore "$company"; expect_code 2; expect_stderr_lines 1
archives restore "$company" --to "$WORK/x" --in-place; expect_code 2; expect_stderr_lines 1
archives restore "$company" --in-place --overwrite; expect_code 2; expect_stderr_lines 1
archives restore --help; expect_code 0
grep -q '^usage: backup-automatico-archives restore COMPANY (--to DIR | --in-place)' "$OUT" || fail "restore --help: $(cat "$OUT")"
archives restore "$company" --in-place; expect_code 1; expect_stderr_lines 1 # no archive yet
[[ ! -e $WORK/x ]] || fail "a failed command line made its folder"

backup "$company"
archive=$(ls "$firma5"/backup*.7z)
stored=$(7z l -slt "$archive" | sed -n 's/^Path = //p' | tail -n +2)
[[ $(wc -l <<<"$stored") -eq ${#ITEMS[@]} ]] || fail "the backup holds other items than expected:"$'\n'"$stored"
archive_digest=$(sha256sum "$archive")
prefix_before=$(tree_digest "$PREFIX")

note 'restore --to a folder: each item under its drive and directory, as its source'
archives restore "$company" --to "$WORK/to"; expect_code 0; expect_stderr_lines 0
expect_restored "$WORK/to"
[[ $(grep -c '^restored  ' "$OUT") -eq ${#ITEMS[@]} ]] || fail "one line per item expected:"$'\n'"$(cat "$OUT")"
grep -qxF "restored  $WORK/to/D/data/lumo2/firma5/notas.dbf" "$OUT" || fail "no line with notas.dbf's target: $(cat "$OUT")"
[[ $(tail -1 "$OUT") == "${#ITEMS[@]} files restored from $(basename "$archive")" ]] || fail "summary: $(tail -1 "$OUT")"
archives restore "$company" --to "$WORK/one" PEDIDO.FR3; expect_code 0
[[ $(tail -1 "$OUT") == "1 file restored from $(basename "$archive")" ]] || fail "summary: $(tail -1 "$OUT")"
[[ $(tree_digest "$PREFIX") == "$prefix_before" ]] || fail "restore --to changed the prefix"
[[ ! -e $drive_d/lumo/firma5 ]] || fail "something appeared under D:\\lumo\\firma5"

note 'again into the same folder: nothing there is replaced without --overwrite'
echo 'mine' >"$WORK/to/D/lumo/siuser.dat"
to_before=$(tree_digest "$WORK/to")
archives restore "$company" --to "$WORK/to" 'siuser.*' NOTAS.DBF; expect_code 1; expect_stderr_lines 2
grep -q '^backup-automatico-archives: error: lumo/siuser.dat: not restored: .*siuser.dat is there already' "$ERR" ||
    fail "the kept file is not named: $(cat "$ERR")"
[[ $(tree_digest "$WORK/to") == "$to_before" ]] || fail "a file was replaced without --overwrite"
archives restore "$company" --to "$WORK/to" siuser.dat --overwrite; expect_code 0; expect_stderr_lines 0
cmp -s "$drive_d/lumo/siuser.dat" "$WORK/to/D/lumo/siuser.dat" || fail "--overwrite did not restore siuser.dat"
[[ $(cat "$WORK/to/D/lumo/siuser.dat."*.replaced) == mine ]] || fail "the file --overwrite replaced was not kept aside"

note 'masks choose by file name, regardless of case'
archives restore "$company" --to "$WORK/masks" ITENS.dbf '*.XML'; expect_code 0
[[ $(cd "$WORK/masks" && find . -type f | wc -l) -eq 3 ]] || fail "masks: $(cd "$WORK/masks" && find . -type f)"

note 'in place: a changed table and a deleted one come back, the changed one kept aside'
cp -p "$firma5/notas.dbf" "$firma5/ITENS.DBF" "$WORK/"
echo 'changed since the backup' >"$firma5/notas.dbf"
rm "$firma5/ITENS.DBF"
listing() { (cd "$PREFIX" && find . -printf '%P\n' | LC_ALL=C sort); }
before=$(listing)
archives restore "$company" --in-place notas.dbf itens.dbf; expect_code 0; expect_stderr_lines 0
for name in notas.dbf ITENS.DBF; do cmp -s "$WORK/$name" "$firma5/$name" || fail "$name was not restored"; done
[[ $(stat -c %.7Y "$firma5/notas.dbf") == $(stat -c %.7Y "$WORK/notas.dbf") ]] || fail "notas.dbf lost its time"
kept=$(cd "$firma5" && ls notas.dbf.*.replaced)
[[ $kept =~ ^notas\.dbf\.[0-9]{8}-[0-9]{6}\.replaced$ ]] || fail "the kept file's name: $kept"
[[ $(cat "$firma5/$kept") == 'changed since the backup' ]] || fail "the kept file is not the changed table"
grep -qxF "restored  $company\\notas.dbf  (the file there kept as $kept)" "$OUT" || fail "in place lines: $(cat "$OUT")"
grep -qxF "restored  $company\\ITENS.DBF" "$OUT" || fail "in place lines: $(cat "$OUT")"
changes=$(diff <(echo "$before") <(listing) | grep '^[<>]' || true)
[[ $changes == "> drive_d/data/lumo2/firma5/$kept"$'\n'"> drive_d/data/lumo2/firma5/ITENS.DBF" ||
    $changes == "> drive_d/data/lumo2/firma5/ITENS.DBF"$'\n'"> drive_d/data/lumo2/firma5/$kept" ]] ||
    fail "in place changed more than the two tables:"$'\n'"$changes"
[[ ! -e $drive_d/lumo/firma5 ]] || fail "something appeared under D:\\lumo\\firma5"
rm "$firma5/$kept"

note 'a byte flipped in the packed data: the damaged items are named, no damaged file and no temporary'
# At 100 the solid block's first item fails and the engine gives none of the rest; halfway, inside the
# big table's stored data, that table fails its CRC and every other item is restored.
size=$(stat -c %s "$archive")
for offset in 100 $((size / 2)); do
    flip_byte "$archive" "$offset"
    damaged_digest=$(sha256sum "$archive")
    prefix_before=$(tree_digest "$PREFIX")
    into=$WORK/damaged-$offset
    archives restore "$company" --to "$into"; expect_code 1
    ! grep -v ': not restored: ' "$ERR" | grep -q . || fail "other lines on stderr: $(cat "$ERR")"
    bad=$(grep -c ': not restored: ' "$ERR")
    [[ $(grep -c '^restored  ' "$OUT") -eq $((${#ITEMS[@]} - bad)) ]] || fail "restored and not restored do not add up"
    [[ $(tail -1 "$OUT") == "$((${#ITEMS[@]} - bad)) files restored from $(basename "$archive"), $bad not restored" ]] ||
        fail "summary: $(tail -1 "$OUT")"
    if ((offset == 100)); then
        grep -q 'not restored: data error$' "$ERR" || fail "no damaged item named: $(cat "$ERR")"
        mkdir -p "$into"
        while IFS= read -r -d '' file; do
            entry=$(printf '%s\n' "${ITEMS[@]}" | awk -F '\t' -v t="${file#"$into/"}" '$3 == t')
            [[ -n $entry ]] || fail "a file that is no item's: $file"
            cmp -s "$(field 2 "$entry")" "$file" || fail "a damaged file was left: $file"
        done < <(find "$into" ! -type d -print0)
    else
        [[ $(cat "$ERR") == 'backup-automatico-archives: error: lumo/firma5/grande.dbf: not restored: CRC error' ]] ||
            fail "grande.dbf should fail its CRC, alone: $(cat "$ERR")"
        expect_restored "$into" 'lumo/firma5/grande.dbf'
    fi
    [[ $(sha256sum "$archive") == "$damaged_digest" ]] || fail "restore changed the archive"
    [[ $(tree_digest "$PREFIX") == "$prefix_before" ]] || fail "restore --to changed the prefix"
    flip_byte "$archive" "$offset"
done
[[ $(sha256sum "$archive") == "$archive_digest" ]] || fail "the archive could not be mended for the next step"

note 'a full disk: the item that does not fit is named and leaves nothing; the others are restored'
small=$WORK/small
mkdir "$small"
if mount -t tmpfs -o size=1500k tmpfs "$small" 2>"$WORK/mount.err"; then
    # shellcheck disable=SC2154 # code is set when the trap runs
    trap 'code=$?; umount "$small" 2>/dev/null || true; (exit "$code"); archives_end' EXIT
    archives restore "$company" --to "$small"; expect_code 1; expect_stderr_lines 1
    grep -q '^backup-automatico-archives: error: lumo/firma5/grande.dbf: not restored: .*No space left on device' "$ERR" ||
        fail "the full disk is not named: $(cat "$ERR")"
    expect_restored "$small" 'lumo/firma5/grande.dbf'
    [[ $(df --output=used -k "$small" | tail -1) -lt 1000 ]] || fail "space is still taken: $(df -k "$small")"
    umount "$small"
else
    note "SKIPPED: the full disk needs a small tmpfs, and mount was refused: $(cat "$WORK/mount.err")"
fi

note 'C:\LUMO\FIRMA0: tandel\firma0 holds two directories'"'"' tables; they are named and not restored'
mkdir "$DRIVE_C/lumo/firma0"
cp -p "$DRIVE_C/lumo/firma7/notas.dbf" "$DRIVE_C/lumo/firma0/"
backup 'C:\LUMO\FIRMA0'
archives restore 'C:\LUMO\FIRMA0' --to "$WORK/ambiguous"; expect_code 1; expect_stderr_lines 3
for name in notas.dbf cidades.dbf ESTADOS.DBF; do
    grep -qF "tandel/firma0/$name: not restored: the plan stores both C:\\LUMO\\FIRMA0 and C:\\tandel\\firma0" "$ERR" ||
        fail "$name not named as ambiguous: $(cat "$ERR")"
done
cmp -s "$DRIVE_C/tandel/TANDEL.DAT" "$WORK/ambiguous/C/tandel/TANDEL.DAT" || fail "the shared tables were not restored"
[[ ! -e $WORK/ambiguous/C/tandel/firma0 && ! -e $WORK/ambiguous/C/lumo ]] || fail "an ambiguous item was restored"

note 'an archive named by its stamp'
archives restore "$company" --from 01011999 --to "$WORK/none"; expect_code 1; expect_stderr_lines 1
grep -qF 'backup01011999.7z' "$ERR" || fail "the missing archive is not named: $(cat "$ERR")"
stamp=$(basename "$archive" .7z); stamp=${stamp#backup}
archives restore "$company" --from "$stamp" --to "$WORK/from" 'PEDIDO.*'; expect_code 0
cmp -s "$drive_d/ruk/RDBF/PEDIDO.FR3" "$WORK/from/D/ruk/RDBF/PEDIDO.FR3" || fail "--from did not restore"

note passed
