#!/usr/bin/env bash
# The tessra command against simulated cameras in a private lab: finding a
# camera by id, address, serial or name; dump, get, set and run; usage
# errors that touch no camera; failures that name the status.
set -uo pipefail
repo=$1 bin=$2
if [[ "${NETLAB_DIR:-}" == "" ]]; then
    exec env TESSRA_BIN_DIR="$bin" "$repo/scripts/netlab" run --cameras 1 --profile mono \
        --bin "$bin" -- "$0" "$@"
fi

tessra=$bin/tessra
failures=0
check() { # check DESCRIPTION EXPECTED-EXIT PATTERN -- COMMAND...
    local what=$1 want=$2 pattern=$3
    shift 4
    local out status
    out=$("$@" 2>&1)
    status=$?
    if [[ $status -ne $want ]] || ! grep -qE -- "$pattern" <<<"$out"; then
        echo "FAIL: $what (exit $status, wanted $want; pattern '$pattern')"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

check "usage without a command" 2 "^usage: tessra" -- "$tessra"
check "set without NAME=VALUE touches nothing" 2 'is not NAME=VALUE' -- "$tessra" set 1 Width
check "unknown option" 2 'unknown option --bogus' -- "$tessra" get --bogus 1 Width
check "an id nobody has" 1 'opening camera 77: Camera or attribute not found \(status 6\)' \
    -- "$tessra" get 77 Width
check "info of an address nobody has" 1 'Timeout during wait \(status 17\)' \
    -- "$tessra" info 192.168.77.99

check "dump by id lists name = value lines" 0 '^Width = [0-9]+$' -- "$tessra" dump 1
check "dump shows the model name" 0 '^ModelName = TS-1360M$' -- "$tessra" dump 1
check "get by address" 0 '^SensorWidth = 1360$' -- "$tessra" get 192.168.77.11 SensorWidth
check "get by serial" 0 '^PixelFormat = Mono8$' -- "$tessra" get 02-1360A-00001 PixelFormat
check "set prints what the camera holds" 0 '^Width = 640$' -- "$tessra" set 1 Width=640
check "the value stays with the camera" 0 '^Width = 640$' -- "$tessra" get 1 Width
check "a value out of range names the range" 1 'Width takes 1 to 1360' \
    -- "$tessra" set 1 Width=99999
check "an entry that is not one names the entries" 1 'PixelFormat takes one of Mono8' \
    -- "$tessra" set 1 PixelFormat=Nonsense
check "an unknown attribute" 1 'get NoSuchThing: Camera or attribute not found \(status 6\)' \
    -- "$tessra" get 1 NoSuchThing
check "a read-only attribute refuses a write" 1 'Attribute write forbidden at this time \(status 20\)' \
    -- "$tessra" set 1 SensorWidth=100
check "run a command" 0 '^AcquisitionStop done$' -- "$tessra" run 1 AcquisitionStop
check "monitor access reads" 0 '^SensorHeight = 1024$' -- "$tessra" get --monitor 1 SensorHeight

[[ $failures -eq 0 ]] && echo "tessra lab test passed"
exit $((failures > 0))
