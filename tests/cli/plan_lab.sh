#!/usr/bin/env bash
# Three cameras behind one 300 Mbit/s link (scripts/netlab --shared-link-mbps),
# each sending at about 150 Mbit/s while it needs about 82 Mbit/s on average
# (the third paces by its packet delay alone, which is 0, so it sends as
# fast as it can): their bursts overrun the link and frames are lost; after
# tessra plan --apply gives each a share of the usable link (switching the
# third to pace by its byte rate too), all three stream whole.
# Also: bad arguments, a plan larger than the link is refused and writes
# nothing, and a virtual adapter's missing link speed asks for --link-mbps.
set -uo pipefail
repo=$1 bin=$2
if [[ "${NETLAB_DIR:-}" == "" ]]; then
    exec env TESSRA_BIN_DIR="$bin" "$repo/scripts/netlab" run --cameras 3 --shared-link-mbps 300 \
        --profile mono --profile mono --profile trigger-features --bin "$bin" -- "$0" "$@"
fi

tessra=$bin/tessra
cameras=(192.168.77.11 192.168.77.12 192.168.77.13)
seconds=10
failures=0
fail() { echo "FAIL: $1"; echo "$2" | sed 's/^/    /'; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# stream_all LABEL: streams every camera at once; prints each summary's frame
# counts and answers how many frames were lost (anything but complete).
stream_all() {
    local c lost=0 line
    for c in "${cameras[@]}"; do
        timeout 120 "$tessra" --no-discovery stream "$c" --seconds "$seconds" --json \
            >"$scratch/$1.$c" 2>&1 &
    done
    wait
    for c in "${cameras[@]}"; do
        line=$(jq -c 'select(.type == "summary") | .frames' "$scratch/$1.$c" 2>/dev/null)
        echo "$1 $c: ${line:-no summary}" >&2
        [[ -n "$line" ]] || { lost=$((lost + 1000)); continue; }
        lost=$((lost + $(jq '.missingData + .tooSmall + .cancelled + .other' <<<"$line")))
        (($(jq .complete <<<"$line") > 0)) || lost=$((lost + 1000))
    done
    echo "$lost"
}

# Bad arguments are a usage error (exit 2) before any camera is asked.
while IFS='|' read -r what pattern args; do
    read -ra words <<<"$args"
    out=$("$tessra" "${words[@]}" 2>&1)
    status=$?
    if [[ $status -eq 2 ]] && grep -q -- "$pattern" <<<"$out"; then
        echo "ok: $what"
    else
        fail "$what (exit $status)" "$out"
    fi
done <<'CASES'
no camera|plan takes at least one camera|plan
a link speed of 0|--link-mbps takes|plan 77 --link-mbps 0
a reserve above 90 percent|--reserve takes a percentage from 0 to 90|plan 77 --reserve 95
writing without control|--apply needs control|plan 77 --apply --monitor
CASES

for c in "${cameras[@]}"; do
    "$tessra" --no-discovery set "$c" FrameRate=7 StreamBytesPerSecond=18750000 >/dev/null ||
        fail "preparing $c" ""
done
"$tessra" --no-discovery set "${cameras[2]}" BandwidthCtrlMode=SCPD >/dev/null ||
    fail "preparing ${cameras[2]}'s bandwidth mode" ""

out=$("$tessra" --no-discovery plan "${cameras[@]}" 2>&1)
status=$?
if [[ $status -eq 1 ]] && grep -q 'reports no link speed.*--link-mbps' <<<"$out"; then
    echo "ok: a virtual adapter's missing link speed asks for --link-mbps"
else
    fail "plan without a link speed (exit $status)" "$out"
fi

out=$("$tessra" --no-discovery plan "${cameras[@]}" --link-mbps 200 --apply 2>&1)
status=$?
took=$("$tessra" --no-discovery get "${cameras[0]}" StreamBytesPerSecond 2>&1)
if [[ $status -eq 1 ]] && grep -q 'refused: the cameras need 245.8 Mbit/s, more than the 180.0' \
    <<<"$out" && grep -q '^192.168.77.13 .* 81.9 ' <<<"$out" &&
    [[ "$took" == "StreamBytesPerSecond = 18750000" ]]; then
    echo "ok: a plan larger than the link is refused with each need and writes nothing"
else
    fail "oversubscribed plan (exit $status; $took)" "$out"
fi

lost_before=$(stream_all without-plan)
plan_out=$("$tessra" --no-discovery plan "${cameras[@]}" --link-mbps 300 --apply 2>&1)
status=$?
echo "$plan_out"
[[ $status -eq 0 ]] && [[ $(grep -c 'StreamBytesPerSecond = 10971287 (asked 10971287)' \
    <<<"$plan_out") -eq 3 ]] && grep -q '^192.168.77.13: .*, BandwidthCtrlMode = Both$' \
    <<<"$plan_out" || fail "plan --apply (exit $status)" "$plan_out"
lost_after=$(stream_all with-plan)
echo "frames lost without the plan: $lost_before; with it: $lost_after"
((lost_before > 0)) || fail "the shared link lost no frame without the plan" ""
((lost_after == 0)) || fail "frames lost with the plan" ""

[[ $failures -eq 0 ]] && echo "plan lab test passed"
exit $((failures > 0))
