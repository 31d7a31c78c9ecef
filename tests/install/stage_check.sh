#!/usr/bin/env bash
# Installs a build tree twice, with --prefix and with DESTDIR, checks both
# give the same files, moves the first elsewhere (installed programs must
# still find the library) and checks it with check.sh.
# Usage: tests/install/stage_check.sh BUILD_DIR [--viewer]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/moved"
DESTDIR="$work/destdir" cmake --install "$build" --prefix /opt/tessra >/dev/null
if ! diff <(cd "$work/moved" && find . | sort) <(cd "$work/destdir/opt/tessra" && find . | sort); then
    echo "FAIL: a DESTDIR install differs from a --prefix install" >&2
    exit 1
fi
"$here/check.sh" "$work/moved" "$@"
