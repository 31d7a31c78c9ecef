#!/usr/bin/env bash
# tessra doctor in private labs: a correct one (exit 0, every check listed,
# JSON that parses, the camera's settings as they were); a host alone; a host
# adapter with a smaller MTU than the camera's packets; a camera on a foreign
# subnet, with reverse-path filtering off and then strict.
set -uo pipefail
repo=$1 bin=$2 lab=${3:-}
netlab=$repo/scripts/netlab
tessra=$bin/tessra

# Each lab runs this script again inside it, in a mount namespace of its own
# whose /sys shows the lab's adapters.
if [[ "${NETLAB_DIR:-}" == "" ]]; then
    status=0
    in_lab() { # in_lab LAB NETLAB-OPTIONS...
        local name=$1
        shift
        echo "== lab: $name"
        env TESSRA_BIN_DIR="$bin" "$netlab" run "$@" --bin "$bin" -- \
            unshare --mount -- "$0" "$repo" "$bin" "$name" || status=1
    }
    in_lab correct --cameras 1
    in_lab alone --cameras 0
    in_lab small-mtu --cameras 1 --mtu 9000
    in_lab foreign --cameras 2 --foreign-subnet 1
    [[ $status -eq 0 ]] && echo "doctor lab test passed"
    exit $status
fi
mount -t sysfs sysfs /sys || exit 1

failures=0
fail() { # fail DESCRIPTION OUTPUT
    echo "FAIL: $1"
    echo "$2" | sed 's/^/    /'
    failures=$((failures + 1))
}

# doctor_case DESCRIPTION EXPECTED-EXIT PATTERN... -- ARGUMENTS: doctor's
# exit status, and a line of its output for each pattern.
doctor_case() {
    local what=$1 want=$2 patterns=() out status pattern
    shift 2
    while [[ $1 != -- ]]; do patterns+=("$1"); shift; done
    shift
    out=$(timeout 120 "$tessra" doctor "$@" 2>&1)
    status=$?
    [[ $status -eq $want ]] || { fail "$what (exit $status, wanted $want)" "$out"; return; }
    for pattern in "${patterns[@]}"; do
        grep -qE -- "$pattern" <<<"$out" || { fail "$what (no line '$pattern')" "$out"; return; }
    done
    echo "ok: $what"
    echo "$out" | sed 's/^/    | /'
}

# The camera's settings, its counters left out.
settings() { timeout 60 "$tessra" dump 1 2>&1 | grep -v '^Stat'; }

# same_settings DESCRIPTION BEFORE
same_settings() {
    local after
    after=$(settings)
    if [[ "$after" == "$2" ]]; then
        echo "ok: $1"
    else
        fail "$1" "$(diff <(echo "$2") <(echo "$after"))"
    fi
}

case $lab in
correct)
    before=$(settings)
    doctor_case "a correct lab passes every check it makes" 0 \
        '^pass  mtu 192\.168\.77\.11 +PacketSize 1500; largest packet arriving 1500; lab0 MTU 1500$' \
        '^pass  rp_filter lab0 ' '^pass  link lab0 ' '^pass  packet-ring ' \
        '^(pass|warn)  rmem_max ' '^(pass|warn)  receive-drops .* during 1 s from each of 1 camera' \
        '^pass  firewall ' '^[0-9]+ pass, [0-9]+ warn, 0 fail \(1 camera\)$' -- --seconds 1
    same_settings "doctor leaves the camera's settings as they were" "$before"
    out=$(timeout 120 "$tessra" doctor 192.168.77.11 --json --seconds 1)
    if [[ $? -eq 0 ]] && /usr/bin/python3 -m json.tool <<<"$out" >/dev/null &&
        jq -e '.fail == 0 and ([.checks[] | select(.name == "mtu 192.168.77.11")
               | .verdict] == ["pass"]) and all(.checks[]; .fix | type == "array")' \
            <<<"$out" >/dev/null; then
        echo "ok: --json is one document with the checks"
    else
        fail "doctor --json" "$out"
    fi
    doctor_case "a usage error" 2 'takes a time' -- --seconds 0
    ;;
alone)
    doctor_case "a host without cameras is diagnosed alone" 0 \
        '^pass  receive-drops +skipped: no camera streamed$' '^(pass|warn)  rmem_max ' \
        '^pass  link lab0 ' '\(0 cameras\)$' --
    ;;
small-mtu)
    "$tessra" set 1 PacketSize=8228 >/dev/null || fail "setting jumbo packets" ""
    # A virtual adapter lets a few bytes over its MTU through, so the search
    # may find a little more than 1500; doctor asks for what fits the MTU.
    ip link set lab0 mtu 1500
    before=$(settings)
    doctor_case "packets larger than the host adapter's MTU fail" 1 \
        '^fail  mtu 192\.168\.77\.11 +PacketSize 8228; largest packet arriving 150[0-9]; lab0 MTU 1500;' \
        '^      fix: tessra set 192\.168\.77\.11 PacketSize=1500$' \
        '^      fix: ip link set dev lab0 mtu 9000$' -- --seconds 1
    same_settings "... and PacketSize is put back" "$before"
    ;;
foreign)
    doctor_case "a camera on another subnet fails, with the command that moves it" 1 \
        '^fail  mtu 2 +not searched: it answered from another subnet' \
        '^      fix: tessra ip 2 --set persistent ADDRESS MASK$' '^pass  rp_filter lab0 ' \
        '^pass  mtu 192\.168\.77\.11 ' -- --seconds 1
    sysctl -qw net.ipv4.conf.all.rp_filter=1
    doctor_case "strict reverse-path filtering that drops its answers fails" 1 \
        '^fail  rp_filter lab0 +mode 1 \(all 1, lab0 0\) strict; [0-9]+ answers dropped' \
        '^      fix: sysctl -w net\.ipv4\.conf\.all\.rp_filter=2$' -- --seconds 1
    ;;
esac
exit $((failures > 0))
