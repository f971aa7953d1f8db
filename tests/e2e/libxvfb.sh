# A private X server and the answering of the program's dialogs with xdotool.
# Sourced by the end-to-end tests (through lib.sh) and by scripts/demo.
# Xvfb runs without a window manager: xdotool's search, windowfocus and key work there,
# windowactivate does not. Titles are all xdotool can see of a window.

XVFB_PID=""
FROZEN_XVFB_PID=""

# xvfb_spawn LOG: starts Xvfb on a free display (it picks the number itself, so parallel
# servers never race for one), its messages in LOG; sets SPAWNED_PID and SPAWNED_DISPLAY.
xvfb_spawn() {
    local log=$1 number="" tries
    : >"$log.display"
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$log.display" 2>"$log" &
    SPAWNED_PID=$!
    for ((tries = 0; tries < 200; tries++)); do
        number=$(head -n 1 "$log.display")
        [[ $number =~ ^[0-9]+$ ]] && break
        kill -0 "$SPAWNED_PID" 2>/dev/null || break
        sleep 0.05
    done
    if ! [[ $number =~ ^[0-9]+$ ]]; then
        echo "Xvfb did not start:" >&2
        cat "$log" >&2
        return 1
    fi
    SPAWNED_DISPLAY=":$number"
}

# xvfb_start DIR: starts the private X server and exports DISPLAY. Its log is DIR/xvfb.log.
xvfb_start() {
    xvfb_spawn "$1/xvfb.log"
    XVFB_PID=$SPAWNED_PID
    export DISPLAY=$SPAWNED_DISPLAY
}

# xvfb_start_frozen DIR: a second X server, stopped once it listens: it accepts connections
# and never answers them, as a hung server does. Its display in FROZEN_DISPLAY.
xvfb_start_frozen() {
    xvfb_spawn "$1/xvfb-frozen.log"
    FROZEN_XVFB_PID=$SPAWNED_PID
    FROZEN_DISPLAY=$SPAWNED_DISPLAY
    kill -STOP "$FROZEN_XVFB_PID"
}

xvfb_stop() {
    if [[ -n $FROZEN_XVFB_PID ]]; then
        kill -CONT "$FROZEN_XVFB_PID" 2>/dev/null || true
        kill "$FROZEN_XVFB_PID" 2>/dev/null || true
        wait "$FROZEN_XVFB_PID" 2>/dev/null || true
        FROZEN_XVFB_PID=""
    fi
    [[ -n $XVFB_PID ]] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}

# dead_display: an X display nobody listens on (far above the numbers Xvfb picks itself).
dead_display() {
    local number
    for ((number = 2000; ; number++)); do
        [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] || break
    done
    echo ":$number"
}

# window_wait TITLE [SECONDS]: prints the id of a visible window whose title is exactly TITLE,
# waiting for one to appear; fails after SECONDS (default 20).
window_wait() {
    local found
    found=$(timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null) || return 1
    head -n 1 <<<"$found"
}

# window_visible TITLE: whether a window titled exactly TITLE is visible now.
window_visible() {
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

# window_titles: the titles of the visible top-level windows, one a line, sorted.
window_titles() {
    local id
    for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
        xdotool getwindowname "$id" 2>/dev/null || true
    done | sed '/^$/d' | sort
}

# window_gone ID [SECONDS]: waits until the window ID is no longer visible (closed or destroyed).
window_gone() {
    local id=$1 deadline=$((SECONDS + ${2:-20}))
    while xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$id"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# dialog_answer ID: presses Return in the dialog ID (its default button, OK) and waits until it closes.
dialog_answer() {
    xdotool windowfocus --sync "$1" key --clearmodifiers Return
    window_gone "$1" 10
}

# dialogs_answer_until_exit PID TITLE_REGEX: answers every dialog whose title matches while PID runs.
dialogs_answer_until_exit() {
    local pid=$1 pattern=$2 id
    while kill -0 "$pid" 2>/dev/null; do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        if [[ -n $id ]]; then
            dialog_answer "$id" || true
        else
            sleep 0.1
        fi
    done
}
