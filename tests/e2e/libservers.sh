# Servers that the off-site and notice tests start for themselves, each bound to 127.0.0.1 on
# a free port, and stopped at the test's end.

SERVER_PIDS=()

# Debian's own Python: the one that has Debian's python3-aiosmtpd.
SYSTEM_PYTHON=/usr/bin/python3

free_port() {
    "$SYSTEM_PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# server_start LOG COMMAND...: starts COMMAND, in which @PORT@ stands for a free port, and waits
# until it accepts connections there; PORT and SERVER_PID name it. Another program may take the
# port between the choice and the bind: a server that cannot start is tried on another port.
server_start() {
    local log=$1 attempt tries
    shift
    for ((attempt = 0; attempt < 3; attempt++)); do
        PORT=$(free_port)
        "${@//@PORT@/$PORT}" >"$log" 2>&1 &
        SERVER_PID=$!
        SERVER_PIDS+=("$SERVER_PID")
        for ((tries = 0; tries < 300; tries++)); do
            (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && return 0
            kill -0 "$SERVER_PID" 2>/dev/null || break
            sleep 0.05
        done
        server_stop "$SERVER_PID"
    done
    cat "$log" >&2
    fail "$1 did not start listening on 127.0.0.1"
}

server_stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

servers_stop() {
    local pid
    for pid in "${SERVER_PIDS[@]}"; do
        server_stop "$pid"
    done
    SERVER_PIDS=()
}

# servers_stop_then END: the EXIT trap of a test that started servers: stops them, then runs the
# test's own END with the test's exit status.
servers_stop_then() {
    local status=$?
    servers_stop
    (exit "$status")
    "$1"
}
