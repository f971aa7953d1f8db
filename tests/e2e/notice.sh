#!/usr/bin/env bash
# The failure notice: the notice unit's own command, started as systemd starts it for a failed
# unit, mails through a real sendmail (msmtp) to a real SMTP server on 127.0.0.1 (aiosmtpd, saving
# what it receives), and shows a notice through the desktop's notification service (dunst, on a
# private D-Bus session bus) when a graphical session is there. With neither configured it does nothing and succeeds.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/libservers.sh"
e2e_begin
trap 'servers_stop_then e2e_end' EXIT

UNIT_FILE=$SOURCE_DIR/packaging/systemd/backup-automatico-notice@.service
SCRIPT=$SOURCE_DIR/packaging/backup-automatico-notice
FAILED='backup-automatico@C:\x5clumo\x5cfirma3.service'

note 'an SMTP server that keeps what it receives, and msmtp as the user'"'"'s sendmail'
MAILDIR=$WORK/mail
server_start "$WORK/smtp.log" "$SYSTEM_PYTHON" -m aiosmtpd -n -l 127.0.0.1:@PORT@ -c aiosmtpd.handlers.Mailbox "$MAILDIR"
cat >"$HOME/.msmtprc" <<MSMTP
account local
host 127.0.0.1
port $PORT
auth off
tls off
from backup@escritorio.example
account default : local
MSMTP
chmod 600 "$HOME/.msmtprc"
mails() { find "$MAILDIR/new" -type f 2>/dev/null | wc -l; }

# The unit's command is the script the package installs as lib/backup-automatico/notice (package.sh).
exec_start=$(sed -n 's/^ExecStart=//p' "$UNIT_FILE")
[[ $exec_start == '/usr/lib/backup-automatico/notice %i' ]] || fail "unexpected ExecStart=$exec_start"

# notify ENV...: runs the notice as systemd runs it after FAILED ended with exit status 3, in a
# bare environment plus ENV; its exit code in EXIT_CODE, its output in $WORK/notice.out.
notify() {
    EXIT_CODE=0
    env -i PATH=/usr/bin:/bin HOME="$HOME" MONITOR_UNIT="$FAILED" MONITOR_SERVICE_RESULT=exit-code \
        MONITOR_EXIT_CODE=exited MONITOR_EXIT_STATUS=3 MONITOR_INVOCATION_ID=5b1e0c6f2f0d4a8e9c3b7a6d5e4f3a2b "$@" \
        "$SCRIPT" "$FAILED" >"$WORK/notice.out" 2>&1 || EXIT_CODE=$?
}

note 'nothing configured: nothing sent, exit 0'
notify
[[ $EXIT_CODE == 0 && ! -s $WORK/notice.out && $(mails) == 0 ]] ||
    fail "with nothing configured: exit $EXIT_CODE, $(mails) mails, output: $(cat "$WORK/notice.out")"

note 'an address: one mail that names the unit, its result and exit status'
notify BACKUP_NOTICE_MAIL=ana@escritorio.example BACKUP_NOTICE_SENDMAIL=/usr/bin/msmtp
[[ $EXIT_CODE == 0 ]] || fail "exit $EXIT_CODE: $(cat "$WORK/notice.out")"
[[ $(mails) == 1 ]] || fail "$(mails) mails received"
mail=$(cat "$MAILDIR"/new/*)
for expected in 'X-RcptTo: ana@escritorio.example' 'To: ana@escritorio.example' \
    "Subject: [backup-automatico] $FAILED failed on $(uname -n)" "Unit:        $FAILED" \
    'Result:      exit-code' 'Exit status: 3 (exited)' 'Invocation:  5b1e0c6f2f0d4a8e9c3b7a6d5e4f3a2b' \
    "Its last journal lines (journalctl --user -u '$FAILED'):"; do
    grep -qxF -- "$expected" <<<"$mail" || fail "the mail lacks the line \"$expected\":"$'\n'"$mail"
done

note 'mail that cannot go: exit 1, the reason named'
for case in "/usr/bin/msmtp-not-there|is not installed" "/bin/false|could not send the mail to ana@escritorio.example"; do
    notify BACKUP_NOTICE_MAIL=ana@escritorio.example BACKUP_NOTICE_SENDMAIL="${case%%|*}"
    [[ $EXIT_CODE == 1 && $(cat "$WORK/notice.out") == *"${case#*|}"* ]] ||
        fail "sendmail ${case%%|*}: exit $EXIT_CODE, output: $(cat "$WORK/notice.out")"
done
notify BACKUP_NOTICE_MAIL=$'ana@escritorio.example\nBcc: all@escritorio.example' BACKUP_NOTICE_SENDMAIL=/usr/bin/msmtp
[[ $EXIT_CODE == 1 && $(mails) == 1 ]] || fail "an address with a line break: exit $EXIT_CODE, $(mails) mails"
# In the journal (its stream on stderr), with the error's priority.
: >"$WORK/notice.out"
notify BACKUP_NOTICE_MAIL=ana@escritorio.example BACKUP_NOTICE_SENDMAIL=/bin/false JOURNAL_STREAM="$(stat -c '%d:%i' "$WORK/notice.out")"
[[ $(cat "$WORK/notice.out") == '<3>backup-automatico-notice: error: /bin/false could not send the mail to ana@escritorio.example (exit status 1)' ]] ||
    fail "the journal line: $(cat "$WORK/notice.out")"

note 'a graphical session: a notice handed to the desktop'"'"'s notification service'
dbus-daemon --session --print-address=3 --nofork 3>"$WORK/bus" 2>"$WORK/dbus.log" &
SERVER_PIDS+=("$!")
for ((tries = 0; tries < 100; tries++)); do [[ -s $WORK/bus ]] && break; sleep 0.05; done
bus=$(head -n 1 "$WORK/bus")
[[ -n $bus ]] || fail "dbus-daemon did not start"
# The desktop's notification service: dunst on the test's X server; what notify-send hands it is
# seen on the bus by dbus-monitor.
DBUS_SESSION_BUS_ADDRESS=$bus dunst >"$WORK/dunst.log" 2>&1 &
SERVER_PIDS+=("$!")
for ((tries = 0; tries < 200; tries++)); do
    DBUS_SESSION_BUS_ADDRESS=$bus dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS=$bus dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$WORK/monitor" 2>&1 &
SERVER_PIDS+=("$!")
for ((tries = 0; tries < 100; tries++)); do grep -q NameAcquired "$WORK/monitor" && break; sleep 0.05; done
notify DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$bus"
[[ $EXIT_CODE == 0 && ! -s $WORK/notice.out && $(mails) == 1 ]] || fail "desktop only: exit $EXIT_CODE, $(mails) mails: $(cat "$WORK/notice.out")"
for ((tries = 0; tries < 100; tries++)); do grep -q 'member=Notify' "$WORK/monitor" && break; sleep 0.05; done
if ! grep -qF "string \"$FAILED failed\"" "$WORK/monitor" || ! grep -qF 'exit-code, exit status 3.' "$WORK/monitor"; then
    fail "no notice of $FAILED reached the session bus:"$'\n'"$(cat "$WORK/monitor")"$'\n'"$(cat "$WORK/notice.out")"
fi

note passed
