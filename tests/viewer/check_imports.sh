#!/usr/bin/env bash
# Checks that every Tessra symbol a viewer binary imports is one of the 34
# exports the viewer may call, and lists the ones it imports.
# Usage: check_imports.sh BINARY
set -euo pipefail
binary=$1

allowed=(
  TcInitialize TcUnInitialize TcLinkCallbackRegister TcLinkCallbackUnRegister
  TcCameraInfo TcCameraList TcCameraInfoByAddr TcCameraOpen TcCameraClose
  TcCameraEventCallbackRegister TcCameraEventCallbackUnRegister
  TcAttrList TcAttrInfo TcAttrIsAvailable TcAttrIsValid
  TcAttrRangeEnum TcAttrRangeUint32 TcAttrRangeFloat32 TcCommandRun
  TcAttrStringGet TcAttrStringSet TcAttrEnumGet TcAttrEnumSet
  TcAttrUint32Get TcAttrUint32Set TcAttrFloat32Get TcAttrFloat32Set
  TcCaptureStart TcCaptureEnd TcCaptureQuery TcCaptureQueueFrame TcCaptureQueueClear
  TcCaptureAdjustPacketSize TcUtilityColorInterpolate
)
[ ${#allowed[@]} -eq 34 ] || { echo "the allowed list has ${#allowed[@]} names, not 34"; exit 1; }

mapfile -t imported < <(nm -D --undefined-only "$binary" | awk '{print $NF}' | sed 's/@.*//' |
                         grep -E '^(_?Tc)' | sort -u)
[ ${#imported[@]} -gt 0 ] || { echo "$binary imports no Tessra symbol: is it linked by name?"; exit 1; }

# A set to look names up in: a pipe into "grep -q" could die of SIGPIPE
# under pipefail when grep stops reading early.
declare -A isAllowed
for name in "${allowed[@]}"; do
    isAllowed[$name]=1
done

status=0
for name in "${imported[@]}"; do
    if [ -z "${isAllowed[$name]:-}" ]; then
        echo "not one of the viewer's exports: $name"
        status=1
    fi
done
echo "imports ${#imported[@]} of the 34: ${imported[*]}"
exit $status
