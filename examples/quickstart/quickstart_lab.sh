#!/usr/bin/env bash
# The README's C quick start against one simulated mono camera: it must end
# well, having found the camera, set it up and had its five frames back.
set -uo pipefail
repo=$1 program=$2 bin=$3
if [[ -z "${NETLAB_DIR:-}" ]]; then
    exec "$repo/scripts/netlab" run --bin "$bin" --cameras 1 --profile mono -- "$0" "$@"
fi

out=$("$program" 2>&1)
status=$?
echo "$out"
expected=(
    '^camera [0-9]+: TS-1360M, serial 02-1360A-00001$'
    '^Width 1360, ExposureValue set to 20000, 1392640 bytes per frame$'
    # A loaded machine may lose a frame's packets; the example reports it.
    '^[1-5] of 5 frames complete$'
)
problems=()
((status == 0)) || problems+=("exit status $status")
for pattern in "${expected[@]}"; do
    grep -qE "$pattern" <<<"$out" || problems+=("no line like '$pattern'")
done
frames=$(grep -cE '^frame [0-9]+: 1360x1024, [0-9]+ bytes, status [0-9]+$' <<<"$out")
((frames == 5)) || problems+=("$frames frame lines, wanted 5")

if ((${#problems[@]} > 0)); then
    printf 'FAIL: %s\n' "${problems[@]}"
    exit 1
fi
echo "quick start passed"
