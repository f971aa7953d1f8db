#!/usr/bin/env bash
# backup-automatico-archives on a prefix with both product layouts: list, check, find and prune over
# archives the backup program wrote, beside files that only look like archives; its usage errors.
source "$(dirname "$0")/libarchives.sh"
archives_begin
lumo='C:\lumo\firma3'
tandel="$DRIVE_C/tandel/firma1" # given as a host path
firma3=$DRIVE_C/lumo/firma3

note 'usage'
archives; expect_code 2; expect_stderr_lines 1
archives frobnicate "$lumo"; expect_code 2; expect_stderr_lines 1
grep -q 'unknown command "frobnicate"' "$ERR" || fail "unknown command not named: $(cat "$ERR")"
archives list; expect_code 2; expect_stderr_lines 1
archives list "$lumo" --frob; expect_code 2; expect_stderr_lines 1
archives list "$lumo" --max-age x3; expect_code 2; expect_stderr_lines 1
archives check 'C:\no\such' --newest -1; expect_code 2; expect_stderr_lines 1
archives prune "$lumo"; expect_code 2; expect_stderr_lines 1
archives prune "$lumo" --keep-daily 0 --keep-monthly 0; expect_code 2; expect_stderr_lines 1
archives find "$lumo"; expect_code 2; expect_stderr_lines 1
archives find "$lumo" a b; expect_code 2; expect_stderr_lines 1
archives --help; expect_code 0
help=$(cat "$OUT")
for command in list check prune find; do
    grep -q "^  $command COMPANY" <<<"$help" || fail "--help lacks $command: $help"
    archives "$command" --help; expect_code 0
    grep -q "^usage: backup-automatico-archives $command COMPANY" "$OUT" || fail "$command --help: $(cat "$OUT")"
done
archives list 'C:\lumo\firma9'; expect_code 1; expect_stderr_lines 1
grep -q 'C:\\lumo\\firma9' "$ERR" || fail "a missing company is not named: $(cat "$ERR")"

note 'archives made by the backup program, both layouts'
backup "$lumo"
backup "$tandel"
today=$(stamp_days_ago 0)
[[ -f $firma3/backup$today.7z && -f $DRIVE_C/tandel/firma1/backup$today.7z ]] || fail "the backups wrote no archive"
# Earlier nights: copies of today's under the names of 1 to 40 days ago (every other day).
for days in $(seq 1 2 40); do
    cp -p "$firma3/backup$today.7z" "$firma3/backup$(stamp_days_ago "$days").7z"
done
# What only looks like one of the company's archives, and is never to be touched.
outside=$WORK/precious.7z
cp "$firma3/backup$today.7z" "$outside"
ln -s "$outside" "$firma3/backup$(stamp_days_ago 100).7z"
mkdir "$firma3/backup$(stamp_days_ago 101).7z"
echo notes >"$firma3/backup-notas.7z"
echo 'not a day' >"$firma3/backup99999999.7z"
cp "$firma3/backup$today.7z" "$firma3/backup$(stamp_days_ago 102).7z.tmp"
mkdir "$firma3/old" && cp "$firma3/backup$today.7z" "$firma3/old/backup$(stamp_days_ago 103).7z"
items=$(7z l -slt "$firma3/backup$today.7z" | grep -c '^Path = ' || true)
items=$((items - 1)) # the archive's own Path line

note 'list'
archives list "$lumo"; expect_code 0; expect_stderr_lines 0
# The demo's own old archive of 1 January 2025 is one of them too.
[[ $(grep -c '  backup.*\.7z  ' "$OUT") -eq 24 ]] || fail "list should show 22 dated and 2 undated names:"$'\n'"$(cat "$OUT")"
grep -q '^2025-01-01  backup01012025.7z  [0-9]* bytes  1 items$' "$OUT" || fail "the demo's old archive: $(cat "$OUT")"
head -1 "$OUT" | grep -q "^$(date +%F)  backup$today.7z  [0-9]* bytes  $items items$" || fail "newest first, with its items: $(head -1 "$OUT")"
sed -n 2p "$OUT" | grep -q "^$(date -d '1 day ago 12:00' +%F)  backup$(stamp_days_ago 1).7z " || fail "second line: $(sed -n 2p "$OUT")"
grep -q '^unknown date  backup-notas.7z' "$OUT" || fail "backup-notas.7z not shown as of unknown date"
grep -q '^unknown date  backup99999999.7z' "$OUT" || fail "a stamp that is no date not shown as of unknown date"
! grep -q "backup$(stamp_days_ago 100)\|backup$(stamp_days_ago 101)\|\.tmp\|$(stamp_days_ago 103)" "$OUT" ||
    fail "a link, a directory, a temporary or an archive in a subfolder listed:"$'\n'"$(cat "$OUT")"
archives list "$tandel" --max-age 0; expect_code 0; expect_stderr_lines 0
[[ $(wc -l <"$OUT") -eq 1 ]] || fail "tandel company: one archive: $(cat "$OUT")"
mv "$DRIVE_C/tandel/firma1/backup$today.7z" "$DRIVE_C/tandel/firma1/backup$(stamp_days_ago 5).7z"
archives list "$tandel" --max-age 4; expect_code 1; expect_stderr_lines 1
grep -q '5 days old' "$ERR" || fail "the age is not told: $(cat "$ERR")"
archives list "$tandel" --max-age 5; expect_code 0
rm "$DRIVE_C/tandel/firma1/backup$(stamp_days_ago 5).7z"
archives list "$tandel" --max-age 5; expect_code 1; expect_stderr_lines 1

note 'check: sound archives, then one damaged in its packed data'
archives check "$lumo" --newest 3; expect_code 0; expect_stderr_lines 0
[[ $(grep -c ': ok$' "$OUT") -eq 3 ]] || fail "three ok lines expected: $(cat "$OUT")"
damaged=$firma3/backup$(stamp_days_ago 7).7z
flip_byte "$damaged" 100
digest=$(sha256sum "$damaged")
archives check "$lumo"; expect_code 1; expect_stderr_lines 1
grep -q "^backup$(stamp_days_ago 7).7z: damaged: " "$OUT" || fail "the damaged archive not reported: $(cat "$OUT")"
[[ $(grep -c ': ok$' "$OUT") -eq 21 ]] || fail "the other 21 are ok: $(cat "$OUT")"
[[ $(sha256sum "$damaged") == "$digest" ]] || fail "check changed the damaged archive"

note 'find'
archives find "$lumo" NOTAS.DBF; expect_code 0
[[ $(grep -c ' lumo/firma3/notas.dbf ' "$OUT") -eq 21 ]] || fail "notas.dbf in each of 21 archives: $(cat "$OUT")"
head -1 "$OUT" | grep -q "^$(date +%F)  backup$today.7z  lumo/firma3/notas.dbf  [0-9]* bytes  20[0-9-]* [0-9:]*$" ||
    fail "find line: $(head -1 "$OUT")"
archives find "$tandel" '*.dbf'; expect_code 0
[[ ! -s $OUT ]] || fail "the tandel company has no archive left: $(cat "$OUT")"

note 'prune: a dry run, then for real'
before=$(tree_digest "$firma3")
archives prune "$lumo" --keep-daily 3 --keep-weekly 2 --dry-run; expect_code 0
[[ $(tree_digest "$firma3") == "$before" ]] || fail "a dry run changed the company directory"
[[ $(grep -c '^delete ' "$OUT") -gt 0 ]] || fail "the dry run would delete nothing: $(cat "$OUT")"
report=$(sed 's/  (dry run)$//' "$OUT")
archives prune "$lumo" --keep-daily 3 --keep-weekly 2; expect_code 0; expect_stderr_lines 0
[[ $(cat "$OUT") == "$report" ]] || fail "the run's report differs from the dry run's:"$'\n'"$report"$'\n'"---"$'\n'"$(cat "$OUT")"
kept=$(grep -c '^keep ' "$OUT")
archives list "$lumo"; expect_code 0
[[ $(grep -c '^20' "$OUT") -eq $kept ]] || fail "$kept archives should be left: $(cat "$OUT")"
for name in "backup$(stamp_days_ago 100).7z" "backup$(stamp_days_ago 101).7z" backup-notas.7z backup99999999.7z \
    "backup$(stamp_days_ago 102).7z.tmp" "old/backup$(stamp_days_ago 103).7z"; do
    [[ -e $firma3/$name || -L $firma3/$name ]] || fail "prune deleted $name"
done
cmp -s "$outside" "$firma3/backup$today.7z" || fail "the link's target was changed"

note 'prune never deletes when the newest archive is damaged'
flip_byte "$firma3/backup$today.7z" 100
before=$(tree_digest "$firma3")
archives prune "$lumo" --keep-daily 1; expect_code 1; expect_stderr_lines 1
grep -q 'failed its check' "$ERR" || fail "the reason is not told: $(cat "$ERR")"
! grep -q '^delete ' "$OUT" || fail "a delete reported: $(cat "$OUT")"
[[ $(tree_digest "$firma3") == "$before" ]] || fail "something was deleted after the newest failed its check"

note passed
