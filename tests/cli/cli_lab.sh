#!/usr/bin/env bash
# The tessra command against simulated cameras in a private lab (a mono
# camera at .11, id 1, and a Bayer one at .12, id 2): usage errors that touch
# no camera; help on every command; list, info and ip; dump, get, set and
# run; raw registers and the packet-size search; failures that name the
# status; grabbing TIFF and PNM files; streaming, also as JSON Lines;
# events; a camera unplugged while streaming; Ctrl-C during a grab.
set -uo pipefail
repo=$1 bin=$2
if [[ "${NETLAB_DIR:-}" == "" ]]; then
    exec env TESSRA_BIN_DIR="$bin" "$repo/scripts/netlab" run --cameras 2 --profile mono \
        --profile bayer --bin "$bin" -- "$0" "$@"
fi

tessra=$bin/tessra
netlab=$repo/scripts/netlab
failures=0
source "$repo/tests/cli/lab_checks.sh"

# check_tiff DESCRIPTION DIR COUNT WIDTH HEIGHT BITS SAMPLES PHOTOMETRIC: COUNT
# files that libtiff reads whole, with these fields.
check_tiff() {
    local what=$1 dir=$2 count=$3 width=$4 height=$5 bits=$6 samples=$7 photometric=$8
    local files=("$dir"/frame-*.tif) problem="" f info
    [[ ${#files[@]} -eq $count && -e "${files[0]}" ]] || problem="${#files[@]} files"
    for f in "${files[@]}"; do
        [[ -n "$problem" ]] && break
        info=$(tiffinfo "$f" 2>&1)
        grep -q "Image Width: $width Image Length: $height" <<<"$info" &&
            grep -q "Bits/Sample: $bits" <<<"$info" &&
            grep -q "Samples/Pixel: $samples" <<<"$info" &&
            grep -q "Photometric Interpretation: $photometric" <<<"$info" ||
            problem="$f: $info"
        tiffcp "$f" "$scratch/copy.tif" >/dev/null 2>&1 || problem="$f: its samples do not read"
    done
    if [[ -n "$problem" ]]; then fail "$what" "$problem"; else echo "ok: $what"; fi
}

# check_pnm DESCRIPTION DIR EXTENSION MAGIC WIDTH HEIGHT MAXVAL BYTES-PER-PIXEL COUNT
check_pnm() {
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
    if [[ -n "$problem" ]]; then fail "$what" "$problem"; else echo "ok: $what"; fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== Bad arguments: a usage error (exit 2) before any camera is asked"
# Camera 77 does not exist: reaching for it would fail with 1 after a wait.
while IFS='|' read -r what pattern args; do
    read -ra words <<<"$args"
    check "$what" 2 "$pattern" -- "$tessra" "${words[@]}"
done <<'EOF'
no command|^usage: tessra COMMAND
an unknown command|unknown command "frob"|frob 77
an unknown option|unknown option --bogus|get --bogus 77 Width
an option the command does not take|list does not take --monitor|list --monitor
set without NAME=VALUE|"Width" is not NAME=VALUE|set 77 Width
a count of no frames|-n takes a number of frames from 1 to 1000|grab 77 -n 0
an unknown file format|--format takes tiff or pgm|grab 77 --format jpeg
a stream time below zero|--seconds takes a time|stream 77 --seconds -1
a wait that is no number|--wait takes milliseconds|list --wait soon
an id under --no-discovery|with --no-discovery a camera is named by its IPv4 address|get --no-discovery 77 Width
a register address off the word|register address 0x0D09 is not a multiple of 4|regs 77 read 0x0D09
a register value too wide|"0x100000000" is no 32-bit value|regs 77 write 0x0D08=0x100000000
a register verb neither read nor write|"peek" is neither read nor write|regs 77 peek 0
a register write without control|writing registers needs control|regs --monitor 77 write 0x0D08=1
a packet-size limit too small|--max takes a packet size from 1024 to 65535|adjust 77 --max 100
an IP mode nobody has|"static" is no mode|ip 77 --set static 192.168.77.60 255.255.255.0
a camera address that is the subnet's own|address 192.168.77.0 is no host address|ip 77 --set persistent 192.168.77.0 255.255.255.0
a mask with a hole|mask 255.0.255.0 is no subnet mask|ip 77 --set persistent 192.168.77.60 255.0.255.0
a gateway on another subnet|gateway 10.0.0.1 is no other host|ip 77 --set persistent 192.168.77.60 255.255.255.0 10.0.0.1
addresses for DHCP|dhcp takes no addresses|ip 77 --set dhcp 192.168.77.60 255.255.255.0
events under --monitor|events does not take --monitor|events --monitor 77
EOF

echo "== Help on every command, and the version"
for command in list info ip dump get set run grab stream events regs adjust plan doctor version; do
    check "$command --help" 0 "^usage: tessra $command" -- "$tessra" "$command" --help
done
check "-h anywhere" 0 '^usage: tessra grab' -- "$tessra" grab 77 -n 3 -h
check "--help lists the commands" 0 '^  adjust ' -- "$tessra" --help
check "--version" 0 '^Tessra 1\.[0-9]+$' -- "$tessra" --version
check "version" 0 '^Tessra 1\.[0-9]+$' -- "$tessra" version

echo "== Finding cameras"
check "list shows both cameras with their addresses" 0 \
    '^  2 +02-1361A-00002 +TS-1360C +192\.168\.77\.12 +master or monitor$' -- "$tessra" list
check "list still takes a number of seconds" 0 '^2 cameras found:$' -- "$tessra" list 1
check_json "list --json" '.cameras | length == 2 and all(.reachable and .master)' \
    -- "$tessra" list --json --wait 1500
# A camera on a foreign subnet answers discovery but cannot be opened.
"$netlab" camera add far --ip 10.77.0.5/24 >/dev/null
check "list mentions a camera on another subnet" 0 'tessra list --unreachable shows it' \
    -- "$tessra" list
check "list --unreachable marks it" 0 '10\.77\.0\.5 +unreachable' -- "$tessra" list --unreachable
check_json "list --unreachable --json" \
    '[.cameras[] | select(.reachable | not) | .address] == ["10.77.0.5"]' \
    -- "$tessra" list --unreachable --json

echo "== IP configuration: the camera on another subnet moves into the host's"
far_id=$("$tessra" list --unreachable --json | jq '.cameras[] | select(.reachable | not) | .id')
ip_new=192.168.77.60
check "info says how to reach it" 0 "tessra ip $far_id --set persistent ADDRESS MASK" \
    -- "$tessra" info "$far_id"
check "set refuses it control, by id" 1 \
    "with control: .*\\(status 7\\)" -- "$tessra" set "$far_id" ExposureValue=5000
check "... and by address, saying why" 1 \
    'answered from another subnet, where no host can control it: tessra ip 10\.77\.0\.5 --set' \
    -- "$tessra" set 10.77.0.5 ExposureValue=5000
check "ip shows the mode and address" 0 '^  address +10\.77\.0\.5$' -- "$tessra" ip "$far_id"
check_json "ip --json" '.address == "10.77.0.5" and (.supportedModes | index("dhcp"))' \
    -- "$tessra" ip "$far_id" --json
check "ip --set persistent moves the camera" 0 "now answers at $ip_new " \
    -- "$tessra" ip "$far_id" --set persistent "$ip_new" 255.255.255.0 192.168.77.1
check "... where it opens" 0 '^ModelName = TS-1360M$' -- "$tessra" get "$ip_new" ModelName
check "... and keeps the address for its next start" 0 \
    "^  stored address +$ip_new mask 255.255.255.0 gateway 192.168.77.1$" -- "$tessra" ip "$ip_new"
check "ip --set dhcp stores the mode" 0 'IP mode dhcp stored' -- "$tessra" ip "$ip_new" --set dhcp
check "... which shows" 0 '^  IP mode +dhcp ' -- "$tessra" ip "$ip_new"
"$netlab" camera del far

echo "== Describing a camera, named each way"
while IFS='|' read -r form camera; do
    check "info by $form" 0 '^  serial +02-1360A-00001$' -- "$tessra" info "$camera"
done <<'EOF'
unique id|1
0x-hex id|0x000001
address|192.168.77.11
serial|02-1360A-00001
display name|TS-1360M
EOF
check "info shows the IP configuration" 0 '^  IP mode +persistent \(the camera offers persistent\+dhcp\+lla\)$' \
    -- "$tessra" info 2
check_json "info --json" '.id == 2 and .reachable and .ip.address == "192.168.77.12" and .ip.subnetMask == "255.255.255.0"' \
    -- "$tessra" info 192.168.77.12 --json
check "info --no-discovery by address" 0 '^  serial +02-1361A-00002$' \
    -- "$tessra" info --no-discovery 192.168.77.12
check "get --no-discovery by address" 0 '^SensorWidth = 1360$' \
    -- "$tessra" --no-discovery get 192.168.77.11 SensorWidth

echo "== Attributes"
check "dump by id lists name = value lines" 0 '^Width = [0-9]+$' -- "$tessra" dump 1
check "dump shows the model name" 0 '^ModelName = TS-1360M$' -- "$tessra" dump 1
check_json "dump --json keeps the types" \
    '(.Width | type) == "number" and .PixelFormat == "Mono8" and (.ExposureValue | type) == "number" and .ModelName == "TS-1360M"' \
    -- "$tessra" dump 1 --json
check "get by address" 0 '^SensorWidth = 1360$' -- "$tessra" get 192.168.77.11 SensorWidth
check "get by serial" 0 '^PixelFormat = Mono8$' -- "$tessra" get 02-1360A-00001 PixelFormat
check_json "get --json" '. == {"SensorWidth": 1360, "PixelFormat": "Mono8"}' \
    -- "$tessra" get 1 SensorWidth PixelFormat --json
check "set prints what the camera holds" 0 '^Width = 640$' -- "$tessra" set 1 Width=640
check "the value stays with the camera" 0 '^Width = 640$' -- "$tessra" get 1 Width
check "run a command" 0 '^AcquisitionStop done$' -- "$tessra" run 1 AcquisitionStop
check "monitor access reads" 0 '^SensorHeight = 1024$' -- "$tessra" get --monitor 1 SensorHeight

echo "== Failures name what was tried and the status"
check "an id nobody has" 1 'opening camera 77 with control: Camera or attribute not found \(status 6\)' \
    -- "$tessra" get 77 Width
check "an address nobody has" 1 'no camera answered at 192\.168\.77\.99' \
    -- "$tessra" info 192.168.77.99
check "an unknown attribute" 1 'reading NoSuchThing of camera 1: Camera or attribute not found \(status 6\)' \
    -- "$tessra" get 1 NoSuchThing
check "get --json still reports the unknown one" 1 'reading NoSuchThing' \
    -- "$tessra" get 1 Width NoSuchThing --json
check "a value out of range names the range" 1 'Width takes 1 to 1360' \
    -- "$tessra" set 1 Width=99999
check "... and the status" 1 'setting Width=99999 on camera 1: Attribute value is out of the expected range \(status 18\)' \
    -- "$tessra" set 1 Width=99999
check "a float out of range names the range" 1 'ExposureValue takes 10 to 1000000$' \
    -- "$tessra" set 1 ExposureValue=1
check "an entry that is not one names the entries" 1 'PixelFormat takes one of Mono8, Mono16' \
    -- "$tessra" set 1 PixelFormat=Nonsense
check "a read-only attribute refuses a write" 1 'Attribute write forbidden at this time \(status 20\)' \
    -- "$tessra" set 1 SensorWidth=100
"$netlab" camera fault cam1 take-control >/dev/null
check "a camera another host controls" 1 \
    'opening camera 1 with control: Camera cannot be opened in the specified mode \(status 7\)' \
    -- "$tessra" set 1 Width=320
check "... says --monitor still reads" 1 'another program or host controls it; --monitor' \
    -- "$tessra" set 1 Width=320
check "... which it does" 0 '^Width = 640$' -- "$tessra" get --monitor 1 Width
"$netlab" camera fault cam1 release-control >/dev/null

echo "== Registers and the packet size"
check "regs reads the GigE version and the sensor width" 0 \
    '^0x00000000 = 0x00010000 0x00011024 = 0x00000550 $' -- \
    bash -c '"$1" regs 1 read 0 0x11024 | tr "\n" " "' regs "$tessra"
check "regs writes the packet delay" 0 '^0x00000D08 = 0x00000064$' \
    -- "$tessra" regs 1 write 0x0D08=100
check "... which reads back" 0 '^0x00000D08 = 0x00000064$' -- "$tessra" regs --monitor 1 read 3336
check "a write the camera refuses says how many were done" 1 \
    'writing register 0x00000000 of camera 1: .*\(status [0-9]+\).*1 of 3 registers written' \
    -- bash -c '"$1" regs 1 write 0x0D08=0 0=1 0x0D08=5 2>&1 | tr "\n" " "; exit ${PIPESTATUS[0]}' \
    regs "$tessra"
check "... and stops there" 0 '^0x00000D08 = 0x00000000$' -- "$tessra" regs 1 read 0x0D08
check "adjust settles on the lab's 1500-byte packets" 0 '^PacketSize = 1500 ' \
    -- "$tessra" adjust 192.168.77.11

echo "== Grabbing frames"
mono_width=640 # set above
check "grab 3 mono frames as TIFF" 0 \
    "^3 frames saved in .*/mono \(frame-[0-9]{5}\.tif to frame-[0-9]{5}\.tif\)$" \
    -- "$tessra" grab 1 -n 3 -o "$scratch/mono"
check_tiff "Mono8 frames are 8-bit grey TIFF files" "$scratch/mono" 3 "$mono_width" 1024 8 1 min-is-black
check "the mono camera switches to Mono16" 0 '^PixelFormat = Mono16$' -- "$tessra" set 1 PixelFormat=Mono16
check "grab a Mono16 frame" 0 '^1 frame saved' -- "$tessra" grab 1 -o "$scratch/mono16"
check_tiff "Mono16 frames stay 16-bit" "$scratch/mono16" 1 "$mono_width" 1024 16 1 min-is-black
check "grab 2 Bayer frames" 0 '^2 frames saved' -- "$tessra" grab 192.168.77.12 -n 2 -o "$scratch/bayer"
check_tiff "Bayer frames are coloured 8-bit RGB" "$scratch/bayer" 2 1360 1024 8 3 "RGB color"
check "grab 3 mono frames as PGM" 0 '^3 frames saved in .*/pgm \(frame-[0-9]{5}\.pgm to frame-[0-9]{5}\.pgm\)$' \
    -- "$tessra" grab 1 -n 3 -o "$scratch/pgm" --format pgm
check_pnm "... as 16-bit P5 files" "$scratch/pgm" pgm P5 "$mono_width" 1024 65535 2 3
check "grab 3 bayer frames as PNM" 0 '^3 frames saved' -- "$tessra" grab 2 -n 3 -o "$scratch/ppm" -f pgm
check_pnm "... as coloured 8-bit P6 files" "$scratch/ppm" ppm P6 1360 1024 255 3 3
check "the colour camera switches to Bayer16" 0 '^PixelFormat = Bayer16$' \
    -- "$tessra" set 192.168.77.12 PixelFormat=Bayer16
check "grab a Bayer16 frame" 0 '^1 frame saved' -- "$tessra" grab 2 -o "$scratch/bayer16"
check_tiff "Bayer16 frames are coloured 16-bit RGB" "$scratch/bayer16" 1 1360 1024 16 3 "RGB color"
check "grab a Bayer16 frame as PNM" 0 '^1 frame saved' -- "$tessra" grab 2 -o "$scratch/ppm16" --format pgm
check_pnm "... as a coloured 16-bit P6 file" "$scratch/ppm16" ppm P6 1360 1024 65535 6 1
check "the colour camera switches to Yuv422" 0 '^PixelFormat = Yuv422$' -- "$tessra" set 2 PixelFormat=Yuv422
check "grab a Yuv422 frame" 0 '^1 frame saved' -- "$tessra" grab 2 -o "$scratch/yuv"
check_tiff "Yuv422 frames become 8-bit RGB" "$scratch/yuv" 1 1360 1024 8 3 "RGB color"
check "the colour camera switches to Rgb48" 0 '^PixelFormat = Rgb48$' -- "$tessra" set 2 PixelFormat=Rgb48
check "grab an Rgb48 frame as PNM" 0 '^1 frame saved' -- "$tessra" grab 2 -o "$scratch/rgb48" --format pgm
check_pnm "Rgb48 frames are 16-bit P6 files" "$scratch/rgb48" ppm P6 1360 1024 65535 6 1

echo "== Streaming"
check "stream for 2 s sums up" 0 '^summary: [0-9.]+ s, [1-9][0-9]* frames complete \([0-9.]+ frames/s, [0-9.]+ MB/s\)$' \
    -- "$tessra" stream 1 --seconds 2
check "... with every frame complete" 0 '^  frames:  [1-9][0-9]* complete, 0 missing data, 0 too small, 0 cancelled$' \
    -- "$tessra" stream 1 --seconds 1
check_json_lines "stream --json is JSON Lines: a line a second, then the summary" \
    'length == 3 and ([.[].type] == ["second", "second", "summary"]) and .[2].frames.complete > 0 and .[2].cameraLost == false' \
    -- "$tessra" stream 1 --seconds 2 --json
# The lab runs as root, so the packet ring may take the stream.
check "stream says the packet ring receives" 0 '^receiving through the packet ring' \
    -- "$tessra" stream 1 --seconds 1
check "stream with the packet ring off says a UDP socket receives" 0 '^receiving through the UDP socket' \
    -- env TESSRA_PACKET_RING=0 "$tessra" stream 1 --seconds 1

# A camera of the "events" profile sends an exposure end per frame (its
# block id in the first word) between acquisition start and end.
echo "== Events"
read -r _ _ events_ip _ < <("$netlab" camera add ev --profile events)
check "events while acquiring prints them and counts them" 0 \
    '^event 40000  time [0-9]+ \([0-9.]+ s\)  data [1-9][0-9]* 0 0 0$' \
    -- "$tessra" events "$events_ip" --seconds 1 --acquire
check "events ends with the count" 0 '^[1-9][0-9]* events$' \
    -- "$tessra" events "$events_ip" --seconds 1 --acquire
check "events are disabled again afterwards" 0 '^EventsEnable = 0$' \
    -- "$tessra" get "$events_ip" EventsEnable
"$netlab" camera del ev

echo "== A camera unplugged while streaming"
read -r _ _ gone_ip _ < <("$netlab" camera add gone)
"$tessra" stream "$gone_ip" --seconds 120 >"$scratch/unplug.out" 2>&1 &
stream_pid=$!
wait_for_line "$scratch/unplug.out" 'frames/s' && "$netlab" camera fault gone unplug >/dev/null ||
    kill "$stream_pid"
timeout 120 tail --pid="$stream_pid" -f /dev/null
wait "$stream_pid"
status=$?
if [[ $status -eq 1 ]] && grep -q "streaming from camera $gone_ip: Camera was unplugged (status 8)" \
    "$scratch/unplug.out" && grep -q '^summary: ' "$scratch/unplug.out"; then
    echo "ok: the stream ends with its summary, the status and exit 1"
else
    fail "unplugged while streaming (exit $status)" "$(cat "$scratch/unplug.out")"
fi
"$netlab" camera del gone

echo "== Ctrl-C during a grab"
check "a slow camera for it" 0 '^FrameRate = 2$' -- "$tessra" set 1 FrameRate=2
"$tessra" grab 1 -n 100 -o "$scratch/interrupted" >"$scratch/grab.out" 2>&1 &
grab_pid=$!
for _ in $(seq 600); do
    compgen -G "$scratch/interrupted/frame-*.tif" >/dev/null && break
    sleep 0.1
done
kill -INT "$grab_pid"
timeout 120 tail --pid="$grab_pid" -f /dev/null
wait "$grab_pid"
status=$?
if [[ $status -eq 130 ]] && grep -qE '^tessra: interrupted: [1-9][0-9]? of 100 frames saved' \
    "$scratch/grab.out"; then
    echo "ok: the grab stops, says what it saved and exits 130"
else
    fail "Ctrl-C during a grab (exit $status)" "$(cat "$scratch/grab.out")"
fi
# Control was released at the close: a master open succeeds at once rather
# than after the camera's heartbeat timeout.
check "the camera takes a new master at once" 0 '^Width = 320$' -- "$tessra" set 1 Width=320
# Exit 0 needs a complete frame: the interrupt waits for the first.
check_interrupted "Ctrl-C ends a stream with its summary and exit 0" 0 'frames [1-9][0-9]* complete' \
    "$scratch/stream.out" -- "$tessra" stream 1 --seconds 120

# A reader that stops early (a pipe into head) ends the capture as Ctrl-C
# does: the camera is closed, not left held until its heartbeat runs out.
"$tessra" events 1 --seconds 60 --acquire | head -n 2 >"$scratch/events-head.out"
check "events into head leaves the camera free" 0 '^Width = 640$' -- "$tessra" set 1 Width=640
"$tessra" stream 1 --seconds 60 | head -n 1 >/dev/null
check "stream into head leaves the camera free" 0 '^Width = 320$' -- "$tessra" set 1 Width=320

[[ $failures -eq 0 ]] && echo "tessra lab test passed"
exit $((failures > 0))
