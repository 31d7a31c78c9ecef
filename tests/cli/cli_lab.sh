#!/usr/bin/env bash
# The tessra command against simulated cameras in a private lab: finding a
# camera by id, address, serial or name; dump, get, set and run; usage
# errors that touch no camera; failures that name the status; grabbing
# frames to files and streaming; printing a camera's events.
set -uo pipefail
repo=$1 bin=$2
if [[ "${NETLAB_DIR:-}" == "" ]]; then
    exec env TESSRA_BIN_DIR="$bin" "$repo/scripts/netlab" run --cameras 2 --profile mono \
        --profile bayer --bin "$bin" -- "$0" "$@"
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

# check_images DESCRIPTION DIR EXTENSION MAGIC WIDTH HEIGHT MAXVAL BYTES-PER-PIXEL COUNT
check_images() {
    local what=$1 dir=$2 ext=$3 magic=$4 width=$5 height=$6 maxval=$7 bpp=$8 count=$9
    local files=("$dir"/frame-*."$ext") problem="" f header
    [[ ${#files[@]} -eq $count && -e "${files[0]}" ]] || problem="${#files[@]} files"
    for f in "${files[@]}"; do
        [[ -n "$problem" ]] && break
        header=$(head -n 3 "$f" | tr '\n' ' ')
        [[ "$header" == "$magic $width $height $maxval " ]] || problem="$f header '$header'"
        [[ $(stat -c %s "$f") -eq $((${#header} + width * height * bpp)) ]] ||
            problem="$f is $(stat -c %s "$f") bytes"
    done
    if [[ -n "$problem" ]]; then
        echo "FAIL: $what ($problem)"
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

images=$(mktemp -d)
trap 'rm -rf "$images"' EXIT
check "grab --help" 0 '^usage: tessra grab' -- "$tessra" grab --help
check "grab with a count of none touches nothing" 2 '-n takes a number of frames' \
    -- "$tessra" grab 77 -n 0
check "stream with a bad time touches nothing" 2 '--seconds takes a time' \
    -- "$tessra" stream 77 --seconds -1
check "grab 3 mono frames" 0 '^3 frames saved in .*/mono \(frame-[0-9]{5}\.pgm to frame-[0-9]{5}\.pgm\)$' \
    -- "$tessra" grab 1 -n 3 -o "$images/mono"
read -r mono_width mono_height < <("$tessra" get 1 Width Height | sed 's/.* = //' | tr '\n' ' ')
check_images "mono frames are 8-bit P5 files" "$images/mono" pgm P5 "$mono_width" "$mono_height" 255 1 3
check "grab 3 bayer frames" 0 '^3 frames saved' -- "$tessra" grab 192.168.77.12 -n 3 -o "$images/bayer"
check_images "bayer frames are coloured 8-bit P6 files" "$images/bayer" ppm P6 1360 1024 255 3 3
check "the colour camera switches to Bayer16" 0 '^PixelFormat = Bayer16$' \
    -- "$tessra" set 192.168.77.12 PixelFormat=Bayer16
check "grab a Bayer16 frame" 0 '^1 frame saved' -- "$tessra" grab 192.168.77.12 -o "$images/bayer12"
check_images "Bayer16 frames are coloured 16-bit P6 files" "$images/bayer12" ppm P6 1360 1024 65535 6 1
check "the colour camera switches to Rgb48" 0 '^PixelFormat = Rgb48$' \
    -- "$tessra" set 192.168.77.12 PixelFormat=Rgb48
check "grab an Rgb48 frame" 0 '^1 frame saved' -- "$tessra" grab 192.168.77.12 -o "$images/rgb48"
check_images "Rgb48 frames are 16-bit P6 files" "$images/rgb48" ppm P6 1360 1024 65535 6 1
check "stream for 2 s sums up" 0 '^summary: [0-9.]+ s, [0-9.]+ frames/s, [0-9.]+ MB/s; complete [1-9][0-9]*, missing data 0, too small 0, cancelled 0' \
    -- "$tessra" stream 1 --seconds 2
# The lab runs as root, so the packet ring may take the stream.
check "stream says the packet ring receives" 0 '^receiving through the packet ring$' \
    -- "$tessra" stream 1 --seconds 1
check "stream with the packet ring off says a UDP socket receives" 0 '^receiving through a UDP socket$' \
    -- env TESSRA_PACKET_RING=0 "$tessra" stream 1 --seconds 1

# A camera of the "events" profile sends an exposure end per frame (its
# block id in the first word) between acquisition start and end.
read -r _ _ events_ip _ < <("$repo/scripts/netlab" camera add ev --profile events)
check "events with control only" 2 'events needs control of the camera' \
    -- "$tessra" events --monitor "$events_ip"
check "events while acquiring prints them and counts them" 0 \
    '^event 40000  time [0-9]+ \([0-9.]+ s\)  data [1-9][0-9]* 0 0 0$' \
    -- "$tessra" events "$events_ip" --seconds 1 --acquire
check "events ends with the count" 0 '^[1-9][0-9]* events$' \
    -- "$tessra" events "$events_ip" --seconds 1 --acquire
check "events are disabled again afterwards" 0 '^EventsEnable = 0$' \
    -- "$tessra" get "$events_ip" EventsEnable

[[ $failures -eq 0 ]] && echo "tessra lab test passed"
exit $((failures > 0))
