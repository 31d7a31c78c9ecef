#!/usr/bin/env bash
# The tour of `scripts/demo --cli`: the tessra command on the demo's cameras.
# It runs in one lab session (the cameras keep their ids), which it starts
# itself when it is not inside one.
# Usage: demo-tour.sh BIN-DIR FRAMES-DIR   (BIN-DIR holds tessra and tessra-camsim)
set -euo pipefail
bin=$1 frames=$2
if [[ -z "${NETLAB_DIR:-}" ]]; then
    source "$(dirname "$0")/common.sh"
    exec "$(dirname "$0")/../netlab" run --bin "$bin" "${DEMO_LAB[@]}" -- "$0" "$@"
fi
# Ctrl-C ends the tour after the command it interrupts, not just that step.
trap 'echo; echo "(tour interrupted)"; exit 130' INT
tessra=$bin/tessra
mono=192.168.77.11 colour=192.168.77.12

step() { printf '\n== %s\n' "$*"; }
# The command as a user would type it, then its output.
run() {
    echo "\$ tessra $*"
    "$tessra" "$@"
}

echo "A tour of the tessra command ($tessra) in a private lab network:"
echo "a mono camera at $mono and a Bayer colour camera at $colour, both simulated."

step "Which cameras are there? Discovery asks on every adapter and lists who answers"
run list

step "One camera in detail: the mono one, reached by its IPv4 address"
run info "$mono"

step "A camera's settings as named attributes: the first 20 of the colour camera"
echo "\$ tessra dump $colour"
dump=$("$tessra" dump "$colour")
head -n 20 <<<"$dump"
echo "... and $(($(wc -l <<<"$dump") - 20)) more (tessra dump shows them all, tessra get reads one)"

step "Changing a setting: the exposure value, written, then read back from the camera"
run set "$colour" ExposureValue=20000
run get "$colour" ExposureValue

step "Capturing: five frames of the colour camera, demosaiced and saved to files"
rm -rf "$frames"
run grab "$colour" -n 5 -o "$frames"
files=("$frames"/*.tif)
echo "${#files[@]} TIFF images, demosaiced to RGB: $(tiffinfo "${files[0]}" 2>/dev/null |
    sed -n 's/^ *Image Width: \([0-9]*\) Image Length: \([0-9]*\).*/\1x\2 pixels/p')."
echo "Look at them with any image viewer, e.g. display $frames/*.tif (ImageMagick) or eog $frames"

step "Streaming: five seconds of frames, counted once a second, then a summary"
run stream "$colour" --seconds 5

echo
echo "scripts/demo (without --cli) shows the same cameras in Orvisto."
