#!/usr/bin/env bash
# The Debian package, made by CPack from this build tree as scripts/package makes it from its Release
# build: its name and fields, its files and Installed-Size, its documents, lintian's verdict, its
# units, and its program run from the unpacked package with no display. That program finds the engine
# beside itself through the /usr/bin link, carries its version, and writes the same archive as the
# build tree's program. Last, the service's own command and environment on a live display: the run
# ends by itself.
source "$(dirname "$0")/lib.sh"
: "${BACKUP_BUILD_DIR:?BACKUP_BUILD_DIR must name the build tree}" "${BACKUP_VERSION:?BACKUP_VERSION must be the program version}"
e2e_begin

note 'cpack -G DEB'
cpack --config "$BACKUP_BUILD_DIR/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$WORK/package/backup-automatico_${BACKUP_VERSION}_$arch.deb
[[ -f $deb ]] || fail "no $(basename "$deb"); made: $(cd "$WORK/package" && ls ./*.deb)"

note 'fields'
field() { dpkg-deb -f "$deb" "$1"; }
for expected in "Package=backup-automatico" "Version=$BACKUP_VERSION" "Architecture=$arch" "Recommends=fonts-wine, rclone" \
    "Suggests=default-mta | mail-transport-agent, libnotify-bin"; do
    [[ $(field "${expected%%=*}") == "${expected#*=}" ]] || fail "${expected%%=*} should be ${expected#*=}, is $(field "${expected%%=*}")"
done
# The engine and Qt's platform plugins are named; the libraries come from dpkg-shlibdeps.
depends=$(field Depends)
for dependency in p7zip-full qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libxcb1 libc6; do
    [[ ,$depends, =~ ,\ ?$dependency[\ ,] ]] || fail "Depends lacks $dependency: $depends"
done
[[ -n $(field Maintainer) && $(field Description) == *"7z archive"* ]] || fail "Maintainer or Description missing"

note 'files'
root=$WORK/root
dpkg-deb -x "$deb" "$root"
# The archives program is packaged beside the backup's wherever the project builds it.
programs=(backup-automatico)
[[ ! -e $(dirname "$BACKUP_PROGRAM")/backup-automatico-archives ]] || programs+=(backup-automatico-archives)
expected_files=$(
    for program in "${programs[@]}"; do
        printf '%s\n' "usr/bin/$program l ../lib/backup-automatico/$program" \
            "usr/lib/backup-automatico/$program f 755" "usr/share/man/man1/$program.1.gz f 644"
    done
    printf '%s\n' \
        "usr/lib/backup-automatico/7z.so l ../p7zip/7z.so" \
        "usr/lib/systemd/user/backup-automatico@.service f 644" \
        "usr/lib/systemd/user/backup-automatico@.timer f 644" \
        "usr/lib/systemd/user/backup-automatico-check@.service f 644" \
        "usr/lib/systemd/user/backup-automatico-check@.timer f 644" \
        "usr/lib/systemd/user/backup-automatico-notice@.service f 644" \
        "usr/lib/systemd/user/backup-automatico-offsite@.service f 644" \
        "usr/lib/backup-automatico/notice f 755" \
        "usr/share/doc/backup-automatico/changelog.gz f 644" \
        "usr/share/doc/backup-automatico/copyright f 644" | LC_ALL=C sort)
expected_files=$(LC_ALL=C sort <<<"$expected_files")
actual_files=$(cd "$root" && find . ! -type d \( -type l -printf '%P l %l\n' \) -o \( ! -type d -printf '%P %y %m\n' \) | LC_ALL=C sort)
[[ $actual_files == "$expected_files" ]] ||
    fail "package files differ (< expected, > package):"$'\n'"$(diff <(echo "$expected_files") <(echo "$actual_files"))"
[[ $(realpath -m "$root/usr/lib/backup-automatico/7z.so") == "$root/usr/lib/p7zip/7z.so" ]] ||
    fail "the engine link does not lead to /usr/lib/p7zip/7z.so once installed"
# The version record survives stripping: four 16-bit numbers, little-endian.
version_bytes=$(IFS=. && for n in $BACKUP_VERSION; do printf '%02x %02x ' $((n & 255)) $((n >> 8)); done)
readelf -n "$root/usr/lib/backup-automatico/backup-automatico" | grep -qi "description data: ${version_bytes% }" ||
    fail "the packaged program carries no version record $BACKUP_VERSION"

note 'Installed-Size: what the package installs, each link counted as a link'
installed_size=$(field Installed-Size)
# Between the contents' size and that plus 1 KiB for each entry (rounding, directories).
read -r content_kib entries < <(cd "$root" && find . -printf '%y %s\n' |
    awk '$1 != "d" { bytes += $2 } { n++ } END { printf "%d %d\n", bytes / 1024, n }')
((installed_size >= content_kib && installed_size <= content_kib + entries)) ||
    fail "Installed-Size is $installed_size KiB; the package's $entries entries hold $content_kib KiB"

note 'documents: copyright (the project'"'"'s license and the engine'"'"'s), changelog, manual pages'
copyright=$root/usr/share/doc/backup-automatico/copyright
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) license"
grep -q 'LGPL-2.1+' "$copyright" && grep -q 'unRAR' "$copyright" ||
    fail "the copyright file does not name the engine's LGPL-2.1+ and its unRAR restriction"
zcat "$root/usr/share/doc/backup-automatico/changelog.gz" | head -1 | grep -qF "backup-automatico ($BACKUP_VERSION)" ||
    fail "the changelog's newest entry is not version $BACKUP_VERSION"
for program in "${programs[@]}"; do
    page=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/$program.1.gz" 2>"$WORK/man.log") ||
        fail "man cannot show $program(1): $(cat "$WORK/man.log")"
    [[ ! -s $WORK/man.log ]] || fail "man warns on $program(1): $(cat "$WORK/man.log")"
    for word in SYNOPSIS 'EXIT STATUS' ENVIRONMENT FILES WINEPREFIX LC_ALL LC_TIME LANG JOURNAL_STREAM; do
        grep -q "$word" <<<"$page" || fail "$program(1) does not mention $word"
    done
done

note 'lintian: no error and no warning'
lintian "$deb" >"$WORK/lintian.log" 2>&1 || true
! grep -E '^[EW]: ' "$WORK/lintian.log" || fail "lintian complains (above)"
# Anything but its tags (and its note on running as root) means it did not run through.
if grep -qvE '^(running with root privileges is not recommended!)?$|^[IPXNO]: ' "$WORK/lintian.log"; then
    fail "lintian did not run through:"$'\n'"$(cat "$WORK/lintian.log")"
fi

service=$root/usr/lib/systemd/user/backup-automatico@.service
note 'units: documented, verified; the service windowless, ended in time, yielding to the user'
units=("$root"/usr/lib/systemd/user/*)
for unit in "${units[@]}"; do
    grep -q '^Documentation=man:' "$unit" || fail "$(basename "$unit") has no Documentation="
done
for setting in Environment=QT_QPA_PLATFORM=offscreen 'TimeoutStartSec=[0-9]' 'Nice=[1-9]' IOSchedulingClass=best-effort; do
    grep -q "^$setting" "$service" || fail "the service has no $setting"
done
if command -v systemd-analyze >/dev/null; then
    mkdir "$WORK/units"
    for unit in "${units[@]}"; do
        name=$(basename "$unit")
        cp "$unit" "$WORK/units/${name/@./@lumo-firma3.}"
    done
    # Documentation= is looked up with man: among the package's own pages.
    complaints=$(cd "$WORK/units" && MANPATH=$root/usr/share/man systemd-analyze --user verify ./* 2>&1 |
        grep -Ev 'Command (/usr/bin/backup-automatico[-a-z]*|/usr/lib/backup-automatico/notice) is not executable') || true
    [[ -z $complaints ]] || fail "systemd-analyze verify:"$'\n'"$complaints"
    # verify does not load an OnFailure= unit: each service's notice must be a template of the package.
    for failing in backup-automatico@ backup-automatico-offsite@ backup-automatico-check@; do
        target=$(sed -n 's/^OnFailure=//p' "$root/usr/lib/systemd/user/$failing.service")
        [[ $target == *@%n.service && -f $root/usr/lib/systemd/user/${target%%@*}@.service ]] ||
            fail "$failing.service: OnFailure=$target is no template of the package"
    done
else
    note 'systemd-analyze is not installed: units not verified'
fi

note 'the unpacked program, started through its /usr/bin link with no display'
# The engine where p7zip-full, a dependency, installs it beside the unpacked package.
mkdir -p "$root/usr/lib/p7zip"
ln -s "$(realpath "$(dirname "$BACKUP_PROGRAM")/7z.so")" "$root/usr/lib/p7zip/7z.so"
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
run_windowless_backup "" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3" --program "$root/usr/bin/backup-automatico"
mv "$ARCHIVE" "$WORK/packaged.7z"
note 'the build tree'"'"'s program on the same prefix writes the same archive'
run_windowless_backup "" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3"
cmp "$WORK/packaged.7z" "$ARCHIVE" || fail "the packaged program's archive differs from the build tree's"

note "the service's command with its environment, where a display answers: ends by itself, no window"
# ExecStart and Environment= as the unit has them, %I the instance, /usr the unpacked package.
read -r -a command <<<"$(sed -n 's/^ExecStart=//p' "$service")"
[[ ${#command[@]} == 2 && ${command[0]} == /usr/bin/backup-automatico && ${command[1]} == %I ]] ||
    fail "the service's ExecStart is not '/usr/bin/backup-automatico %I': ${command[*]}"
assignments=$(sed -n 's/^Environment=//p' "$service")
[[ $assignments != *[\"\'\\]* ]] || fail "Environment= with quoting: teach this test to read it"
read -r -a assignments <<<"$assignments"
# shellcheck disable=SC2163 # each is NAME=VALUE
for assignment in "${assignments[@]}"; do export "$assignment"; done
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
run_windowless_backup "$DISPLAY" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3" --program "$root${command[0]}"
note "ended after $RUN_MS ms"

note passed
