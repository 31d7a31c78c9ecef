# shellcheck shell=bash
# Checks the tessra lab scripts share; sourced after `failures=0`. Each
# prints "ok: ..." or "FAIL: ..." with the output, and counts the failures.

fail() { # fail DESCRIPTION OUTPUT
    echo "FAIL: $1"
    echo "$2" | sed 's/^/    /'
    failures=$((failures + 1))
}

# check DESCRIPTION EXPECTED-EXIT PATTERN -- COMMAND...: the exit status, and
# a line of standard output or error that matches.
check() {
    local what=$1 want=$2 pattern=$3
    shift 4
    local out status
    out=$(timeout 120 "$@" 2>&1)
    status=$?
    if [[ $status -ne $want ]] || ! grep -qE -- "$pattern" <<<"$out"; then
        fail "$what (exit $status, wanted $want; pattern '$pattern')" "$out"
    else
        echo "ok: $what"
    fi
}

# check_json DESCRIPTION FILTER -- COMMAND...: exits 0, its standard output
# is JSON and nothing else, and the jq FILTER holds. With JSON Lines (one
# value a line) the filter sees them all as one array; check_json_lines_exit takes
# the exit status wanted first.
check_json() { json_case 0 "$@"; }
check_json_lines() { json_case 0 "$@" --slurp; }
check_json_lines_exit() { json_case "$@" --slurp; }
json_case() {
    local want=$1 what=$2 filter=$3 slurp=${*: -1}
    [[ "$slurp" == --slurp ]] && set -- "${@:1:$#-1}" || slurp=""
    shift 4
    local out status
    out=$(timeout 120 "$@" 2>/dev/null)
    status=$?
    if [[ $status -ne $want ]] || ! jq -e $slurp "$filter" <<<"$out" >/dev/null 2>&1; then
        fail "$what (exit $status, wanted $want; jq $slurp '$filter')" "$out"
    else
        echo "ok: $what"
    fi
}

# wait_for_line FILE PATTERN: a gate, with a generous limit so a hang fails.
wait_for_line() {
    local i
    for i in $(seq 600); do
        grep -qE -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# check_interrupted DESCRIPTION EXPECTED-EXIT GATE OUT -- COMMAND...: runs
# COMMAND into the file OUT, sends it Ctrl-C once a line matches GATE, and
# wants its summary marked interrupted and the exit status.
check_interrupted() {
    local what=$1 want=$2 gate=$3 out=$4
    shift 5
    "$@" >"$out" 2>&1 &
    local pid=$!
    wait_for_line "$out" "$gate" || fail "$what: no line matching '$gate'" ""
    kill -INT "$pid"
    timeout 120 tail --pid="$pid" -f /dev/null
    wait "$pid"
    local status=$?
    if [[ $status -eq $want ]] && grep -qE '^summary: .*, interrupted$' "$out"; then
        echo "ok: $what"
    else
        fail "$what (exit $status, wanted $want)" "$(cat "$out")"
    fi
}
