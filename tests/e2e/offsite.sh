#!/usr/bin/env bash
# backup-automatico-archives offsite: the real rclone against a real SFTP server (rclone serve sftp)
# that the test starts on 127.0.0.1, set up in an rclone configuration named by RCLONE_CONFIG. The
# company's dated archives are copied and nothing else; a second run copies nothing; a copy that
# differs is named and left as it is; a remote without hashes is proved by reading back; a server
# that is stopped, or that never answers, ends the command with rclone's reason in bounded time.
source "$(dirname "$0")/libarchives.sh"
source "$(dirname "$0")/libservers.sh"
archives_begin
trap 'servers_stop_then archives_end' EXIT
lumo='C:\lumo\firma3'
firma3=$DRIVE_C/lumo/firma3
nas=$WORK/nas # what the SFTP server serves
export XDG_CACHE_HOME=$WORK/cache

note 'usage'
archives offsite "$lumo"; expect_code 2; expect_stderr_lines 1
archives offsite "$lumo" ''; expect_code 2; expect_stderr_lines 1
archives offsite "$lumo" nas:a nas:b; expect_code 2; expect_stderr_lines 1
archives offsite "$lumo" -- --no-check-dest; expect_code 2; expect_stderr_lines 1
archives offsite --help; expect_code 0
grep -q '^usage: backup-automatico-archives offsite COMPANY REMOTE' "$OUT" || fail "offsite --help: $(cat "$OUT")"

note 'the company: two dated archives, and files that only look like archives'
rm -f "$firma3"/backup*.7z # the demo's own
a=backup$(stamp_days_ago 1).7z
b=backup$(stamp_days_ago 0).7z
head -c 300000 /dev/urandom >"$firma3/$a"
head -c 200000 /dev/urandom >"$firma3/$b"
head -c 1000 /dev/urandom >"$firma3/backup-notas.7z"
head -c 1000 /dev/urandom >"$firma3/$a.tmp"
head -c 1000 /dev/urandom >"$firma3/.$b~4242~Xy12ab.tmp"
head -c 1000 /dev/urandom >"$firma3/backup99999999.7z"
ln -s "$a" "$firma3/backup$(stamp_days_ago 2).7z"
mkdir "$firma3/backup$(stamp_days_ago 3).7z"
ls "$firma3"/*.dbf >/dev/null 2>&1 || head -c 1000 /dev/urandom >"$firma3/notas.dbf"
local_before=$(tree_digest "$firma3")

note 'an SFTP server on 127.0.0.1, and the remotes in an rclone configuration of the test'"'"'s own'
mkdir "$nas"
server_start "$WORK/sftp.log" rclone serve sftp "$nas" --addr 127.0.0.1:@PORT@ --user ana --pass segredo
export RCLONE_CONFIG=$WORK/rclone.conf
# sftp_remote NAME: the server just started, as remote NAME.
sftp_remote() {
    printf '[%s]\ntype = sftp\nhost = 127.0.0.1\nport = %s\nuser = ana\npass = %s\n\n' "$1" "$PORT" "$(rclone obscure segredo)" >>"$RCLONE_CONFIG"
}
sftp_remote nas
printf '[cofre]\ntype = crypt\nremote = nas:cofre\npassword = %s\n\n' "$(rclone obscure chave)" >>"$RCLONE_CONFIG"

remote_names() { (cd "$1" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort); }
remote_state() { (cd "$1" && find . -type f -printf '%P %i %s %T@ %C@\n' | LC_ALL=C sort); }

note 'first run: the two archives copied, identical by bytes, nothing else there'
archives offsite "$lumo" nas:backups/firma3; expect_code 0; expect_stderr_lines 0
for name in "$a" "$b"; do
    grep -qxF "$name: copied to nas:backups/firma3" "$OUT" && grep -qxF "$name: identical (by hash)" "$OUT" ||
        fail "$name not reported copied and identical:"$'\n'"$(cat "$OUT")"
    cmp "$firma3/$name" "$nas/backups/firma3/$name" || fail "the copy of $name differs"
done
[[ $(remote_names "$nas/backups/firma3") == "$(printf '%s\n' "$a" "$b" | LC_ALL=C sort)" ]] ||
    fail "the remote holds: $(remote_names "$nas/backups/firma3")"

note 'second run: nothing copied, nothing on the remote written again'
state=$(remote_state "$nas")
archives offsite "$lumo" nas:backups/firma3; expect_code 0; expect_stderr_lines 0
! grep -q copied "$OUT" || fail "the second run copied: $(cat "$OUT")"
[[ $(remote_state "$nas") == "$state" ]] || fail "the remote changed:"$'\n'"$state"$'\n'"$(remote_state "$nas")"

note 'a remote copy damaged after the upload: named, exit 1, left as it is'
flip_byte "$nas/backups/firma3/$a" 1000
cp -p "$nas/backups/firma3/$a" "$WORK/damaged"
archives offsite "$lumo" nas:backups/firma3; expect_code 1; expect_stderr_lines 1
grep -qxF "$a: the remote copy differs (left as it is)" "$OUT" && grep -qxF "$b: identical (by hash)" "$OUT" ||
    fail "the damaged copy is not named:"$'\n'"$(cat "$OUT")"
grep -qF "$a on nas:backups/firma3" "$ERR" || fail "stderr does not name $a: $(cat "$ERR")"
cmp "$WORK/damaged" "$nas/backups/firma3/$a" || fail "the damaged copy was changed"
cp -p "$firma3/$a" "$nas/backups/firma3/$a"

note 'a remote without hashes (encrypted by rclone crypt): proved by reading back'
archives offsite "$lumo" cofre:firma3; expect_code 0; expect_stderr_lines 0
for name in "$a" "$b"; do
    grep -qxF "$name: identical (read back)" "$OUT" || fail "$name not read back:"$'\n'"$(cat "$OUT")"
done
[[ $(rclone lsf cofre:firma3) == "$(printf '%s\n' "$a" "$b" | LC_ALL=C sort)" ]] || fail "cofre holds: $(rclone lsf cofre:firma3)"
encrypted=$(find "$nas/cofre" -type f -size +250k)
[[ -f $encrypted ]] || fail "no encrypted copy of $a on the server"
flip_byte "$encrypted" 5000
archives offsite "$lumo" cofre:firma3; expect_code 1
grep -qF "$a" "$ERR" || fail "a damaged encrypted copy is not named: $(cat "$ERR")"

note 'a remote that refuses the copies: each archive named missing, exit 1'
mkdir "$WORK/readonly"
server_start "$WORK/readonly.log" rclone serve sftp "$WORK/readonly" --read-only --addr 127.0.0.1:@PORT@ --user ana --pass segredo
sftp_remote readonly
archives offsite "$lumo" readonly:firma3; expect_code 1
for name in "$a" "$b"; do
    grep -qxF "$name: missing on the remote" "$OUT" && grep -qF "$name on readonly:firma3: missing on the remote" "$ERR" ||
        fail "$name not named missing:"$'\n'"$(cat "$OUT" "$ERR")"
done
grep -qF 'Copy to readonly:firma3 failed: ' "$ERR" || fail "the failed copy's reason is not given: $(cat "$ERR")"
server_stop "$SERVER_PID"

[[ $(tree_digest "$firma3") == "$local_before" ]] || fail "the company directory changed"

note 'the server stopped: exit 1 with rclone'"'"'s reason in one line'
server_stop "${SERVER_PIDS[0]}"
archives offsite "$lumo" nas:backups/firma3; expect_code 1; expect_stderr_lines 1
grep -q 'connection refused' "$ERR" || fail "no reason given: $(cat "$ERR")"

note 'a server that accepts and never answers: given up in bounded time'
sed -i "s/^port = .*/port = @SILENT@/" "$RCLONE_CONFIG"
server_start "$WORK/silent.log" "$SYSTEM_PYTHON" -c \
    'import socket, sys, time; s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(600)' @PORT@
sed -i "s/@SILENT@/$PORT/" "$RCLONE_CONFIG"
started=$SECONDS
archives offsite "$lumo" nas:backups/firma3; expect_code 1; expect_stderr_lines 1
note "ended after $((SECONDS - started)) s: $(cat "$ERR")"
((SECONDS - started < 60)) || fail "a silent server held the command $((SECONDS - started)) s"

note 'rclone not installed: one line, exit 1'
PATH=/nonexistent archives offsite "$lumo" nas:backups/firma3; expect_code 1; expect_stderr_lines 1
grep -q 'rclone is not installed' "$ERR" || fail "$(cat "$ERR")"

[[ $(tree_digest "$firma3") == "$local_before" ]] || fail "the company directory changed"
note passed
