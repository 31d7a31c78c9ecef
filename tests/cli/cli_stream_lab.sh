#!/usr/bin/env bash
# What `tessra stream` says about lost frames, against a simulated camera in
# a private lab: the closing sentence on a clean stream and on one that loses
# every data packet, the causes of loss where the library counts them, and
# exit 1 when no frame completed, also after Ctrl-C.
set -uo pipefail
repo=$1 bin=$2
if [[ "${NETLAB_DIR:-}" == "" ]]; then
    exec env TESSRA_BIN_DIR="$bin" "$repo/scripts/netlab" run --cameras 1 --profile mono \
        --bin "$bin" -- "$0" "$@"
fi

tessra=$bin/tessra
netlab=$repo/scripts/netlab
failures=0
source "$repo/tests/cli/lab_checks.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== A clean stream"
check "it ends saying every frame arrived" 0 '^All [1-9][0-9,]* frames arrived complete; ' \
    -- "$tessra" stream 1 --seconds 1
check_json_lines "its JSON summary says so too" \
    '.[-1] | .mainCause == "none" and (.verdict | startswith("All "))' \
    -- "$tessra" stream 1 --seconds 1 --json

# Resent packets are not dropped, but past the number of packets a frame may
# miss the library gives the frame up without asking.
echo "== A camera that loses every data packet"
read -r _ _ lossy_ip _ < <("$netlab" camera add lossy --fault "drop-ratio 1")
check "no frame completes: the sentence names the wire, exit 1" 1 \
    '^[1-9][0-9,]* packets were lost on the wire and not recovered by resend: .*tessra plan' \
    -- "$tessra" stream "$lossy_ip" --seconds 1
check "... and standard error says why the exit is 1" 1 '^tessra: no complete frame from camera' \
    -- "$tessra" stream "$lossy_ip" --seconds 1
check_json_lines_exit 1 "its JSON summary names the cause" \
    '.[-1] | .type == "summary" and .frames.complete == 0 and .mainCause == "lostOnWire"' \
    -- "$tessra" stream "$lossy_ip" --seconds 1 --json

check_interrupted "Ctrl-C with no complete frame prints the summary and exits 1" 1 'frames/s' \
    "$scratch/interrupted.out" -- "$tessra" stream "$lossy_ip" --seconds 120

# The summary and the JSON show every cause.
echo "== The causes of loss"
check "the summary has a line of causes" 1 '^  causes:  [0-9]+ dropped by this host, .* given up' \
    -- "$tessra" stream "$lossy_ip" --seconds 1
check_json_lines_exit 1 "the JSON summary has them among the packets" \
    '.[-1].packets | has("StatPacketsHostDropped") and .StatPacketsGivenUp > 0' \
    -- "$tessra" stream "$lossy_ip" --seconds 1 --json
"$netlab" camera del lossy

[[ $failures -eq 0 ]] && echo "tessra stream lab test passed"
exit $((failures > 0))
