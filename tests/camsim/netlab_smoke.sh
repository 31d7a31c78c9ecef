#!/usr/bin/env bash
# Two lab cameras answer a broadcast discovery, and the lab leaves the
# namespace it was started from exactly as it found it.
set -euo pipefail
repo=$1 bin=$2
before=$(ip -o link show | sed 's/ link\/.*//')
TESSRA_BIN_DIR=$bin "$repo/scripts/netlab" run --cameras 2 -- "$bin/tessra-camsim-probe" discover --expect 2
after=$(ip -o link show | sed 's/ link\/.*//')
if [[ "$before" != "$after" ]]; then
    echo "interfaces changed outside the lab:"; diff <(echo "$before") <(echo "$after") || true
    exit 1
fi
# netlab refuses a command when asked from inside an existing lab, and
# camera commands outside a lab.
if NETLAB_DIR=/nonexistent "$repo/scripts/netlab" run -- true 2>/dev/null; then exit 1; fi
if env -u NETLAB_DIR "$repo/scripts/netlab" camera list 2>/dev/null; then exit 1; fi
echo "netlab smoke test passed"
