# Copies of the demo Wine prefix (demo/ in the source tree) to work on without touching the repository.
# Sourced by the end-to-end tests (through libwork.sh) and by scripts/demo.

# prefix_copy SOURCE_DIR DEST: copies the demo prefix's drives and drive links into DEST, applies the
# read-only bits listed in demo/read-only.txt, and gives every file and folder a distinct modification
# time in the past, with nanoseconds, so that an archive showing the copy's own times tells nothing.
prefix_copy() {
    local demo=$1/demo dest=$2 path index=0 seconds
    mkdir -p "$dest"
    cp -R --no-preserve=timestamps "$demo/dosdevices" "$demo/drive_c" "$dest/"
    while IFS= read -r path; do
        seconds=$((1735700000 + index * 86413))
        touch -h -d "@$seconds.$(printf '%09d' $(((index * 104729 + 7919) * 7907 % 1000000000)))" "$dest/$path"
        index=$((index + 1))
    done < <(cd "$dest" && find drive_c | LC_ALL=C sort)
    while IFS= read -r path; do
        [[ -z $path || $path == \#* ]] || chmod a-w "$dest/$path"
    done <"$demo/read-only.txt"
}
