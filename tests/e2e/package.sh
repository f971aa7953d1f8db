#!/usr/bin/env bash
# The Debian package, made by CPack from this build tree as scripts/package makes it from its Release
# build: its name and fields, its files, its units, and its program run from the unpacked package with
# no display. That program finds the engine beside itself through the /usr/bin link, carries its
# version, and writes the same archive as the build tree's program.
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
engine=$(readlink "$(dirname "$BACKUP_PROGRAM")/7z.so")
expected_files=$(printf '%s\n' \
    "usr/bin/backup-automatico l ../lib/backup-automatico/backup-automatico" \
    "usr/lib/backup-automatico/7z.so l $engine" \
    "usr/lib/backup-automatico/backup-automatico f 755" \
    "usr/lib/backup-automatico/notice f 755" \
    "usr/lib/systemd/user/backup-automatico-check@.service f 644" \
    "usr/lib/systemd/user/backup-automatico-check@.timer f 644" \
    "usr/lib/systemd/user/backup-automatico-notice@.service f 644" \
    "usr/lib/systemd/user/backup-automatico-offsite@.service f 644" \
    "usr/lib/systemd/user/backup-automatico@.service f 644" \
    "usr/lib/systemd/user/backup-automatico@.timer f 644")
actual_files=$(cd "$root" && find . ! -type d \( -type l -printf '%P l %l\n' \) -o \( ! -type d -printf '%P %y %m\n' \) | LC_ALL=C sort)
[[ $actual_files == "$expected_files" ]] ||
    fail "package files differ (< expected, > package):"$'\n'"$(diff <(echo "$expected_files") <(echo "$actual_files"))"
# The version record survives stripping: four 16-bit numbers, little-endian.
version_bytes=$(IFS=. && for n in $BACKUP_VERSION; do printf '%02x %02x ' $((n & 255)) $((n >> 8)); done)
readelf -n "$root/usr/lib/backup-automatico/backup-automatico" | grep -qi "description data: ${version_bytes% }" ||
    fail "the packaged program carries no version record $BACKUP_VERSION"

if command -v systemd-analyze >/dev/null; then
    note 'units (systemd-analyze verify; the program itself is not installed here)'
    mkdir "$WORK/units"
    units=$root/usr/lib/systemd/user
    for unit in service timer; do
        cp "$units/backup-automatico@.$unit" "$WORK/units/backup-automatico@lumo-firma3.$unit"
    done
    for unit in offsite@.service check@.service check@.timer; do
        cp "$units/backup-automatico-$unit" "$WORK/units/backup-automatico-${unit/@/@lumo-firma3}"
    done
    # The notice's instance is the failed unit's name (OnFailure=...@%n.service); the template
    # beside it is what the OnFailure= dependencies load.
    cp "$units/backup-automatico-notice@.service" "$WORK/units/"
    cp "$units/backup-automatico-notice@.service" "$WORK/units/backup-automatico-notice@backup-automatico@lumo-firma3.service.service"
    complaints=$(cd "$WORK/units" && systemd-analyze --user --man=no verify ./backup-automatico@lumo-firma3.timer \
        ./backup-automatico@lumo-firma3.service ./backup-automatico-offsite@lumo-firma3.service \
        ./backup-automatico-check@lumo-firma3.timer ./backup-automatico-check@lumo-firma3.service \
        ./backup-automatico-notice@backup-automatico@lumo-firma3.service.service 2>&1 |
        grep -Ev 'Command (/usr/bin/backup-automatico|/usr/bin/backup-automatico-archives|/usr/lib/backup-automatico/notice) is not executable') || true
    [[ -z $complaints ]] || fail "systemd-analyze verify:"$'\n'"$complaints"
    # verify does not load an OnFailure= unit: each service's notice must be a template of the package.
    for service in backup-automatico@ backup-automatico-offsite@ backup-automatico-check@; do
        target=$(sed -n 's/^OnFailure=//p' "$units/$service.service")
        [[ $target == *@%n.service && -f $units/${target%%@*}@.service ]] ||
            fail "$service.service: OnFailure=$target is no template of the package"
    done
else
    note 'systemd-analyze is not installed: units not verified'
fi

note 'the unpacked program, started through its /usr/bin link with no display'
EXPECTED=()
expect_lumo_firma3 "$DRIVE_C"
run_windowless_backup "" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3" --program "$root/usr/bin/backup-automatico"
mv "$ARCHIVE" "$WORK/packaged.7z"
note 'the build tree'"'"'s program on the same prefix writes the same archive'
run_windowless_backup "" 'C:\lumo\firma3' "$DRIVE_C/lumo/firma3"
cmp "$WORK/packaged.7z" "$ARCHIVE" || fail "the packaged program's archive differs from the build tree's"

note passed
