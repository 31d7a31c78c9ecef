#!/usr/bin/env bash
# Checks an installed Tessra under PREFIX as an application developer meets
# it: the files in their places, the library's SONAME links, the programs
# finding the library beside them, and a small C program, built once with
# CMake's find_package and once with pkg-config, running against it.
# Usage: tests/install/check.sh PREFIX [--viewer]
#   --viewer  Orvisto was built: its program, menu entry and icons must be there.
# CC, CFLAGS and LDFLAGS reach both consumer builds (sanitizer builds pass theirs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/common.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$(cd "$1" && pwd)
viewer=${2:-}
case "$viewer" in
"" | --viewer) ;;
*) fail "unknown option '$viewer' (usage: check.sh PREFIX [--viewer])" ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The .pc file gives the library directory, so any libdir layout is checked.
pc_file=$(find "$prefix" -path '*/pkgconfig/tessra.pc' | head -n 1)
[ -n "$pc_file" ] || fail "no pkgconfig/tessra.pc under $prefix"
PKG_CONFIG_PATH=$(dirname "$pc_file")
export PKG_CONFIG_PATH
version=$(pkg-config --modversion tessra)
major=${version%%.*}
major_minor=${version%.*}
libdir=$(pkg-config --variable=libdir tessra)
[ "$(realpath "$libdir")" = "$(realpath "$(dirname "$pc_file")/..")" ] ||
    fail "tessra.pc names $libdir as its library directory"
libdir=$(realpath "$libdir")
echo "tessra $version installed under $prefix"

echo "-- files"
cmp -s "$prefix/include/tessra.h" "$here/../../include/tessra.h" ||
    fail "include/tessra.h is missing or not the source tree's header"
[ "$(readlink "$libdir/libtessra.so")" = "libtessra.so.$major" ] ||
    fail "libtessra.so does not link to libtessra.so.$major"
[ "$(readlink "$libdir/libtessra.so.$major")" = "libtessra.so.$version" ] ||
    fail "libtessra.so.$major does not link to libtessra.so.$version"
soname=$(objdump -p "$libdir/libtessra.so.$version" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "libtessra.so.$major" ] || fail "the library's SONAME is '$soname'"
for file in TessraConfig.cmake TessraConfigVersion.cmake TessraTargets.cmake; do
    [ -f "$libdir/cmake/Tessra/$file" ] || fail "$libdir/cmake/Tessra/$file is missing"
done
compgen -G "$libdir/cmake/Tessra/TessraTargets-*.cmake" >/dev/null ||
    fail "the CMake package has no per-configuration targets file"
programs=(tessra tessra-camsim)
if [ "$viewer" = "--viewer" ]; then
    programs+=(orvisto)
    for file in share/applications/orvisto.desktop share/icons/hicolor/16x16/apps/orvisto.png \
        share/icons/hicolor/32x32/apps/orvisto.png share/icons/hicolor/scalable/apps/orvisto.svg; do
        [ -f "$prefix/$file" ] || fail "$file is missing"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix/share/applications/orvisto.desktop" ||
            fail "orvisto.desktop is not a valid desktop entry"
    fi
fi

# Where the dynamic loader takes libtessra from for a program, or "" if the
# program does not use it; anything unresolved fails.
loaded_library() {
    local listing
    listing=$(ldd "$1")
    if grep -q 'not found' <<<"$listing"; then
        fail "$1 misses libraries: $(grep 'not found' <<<"$listing" | tr -s '\t\n' '  ')"
    fi
    awk -v name="libtessra.so.$major" '$1 == name { print $3 }' <<<"$listing"
}

# The library must come from this prefix, not from anywhere else on the machine.
expect_library_from_prefix() {
    local from
    from=$(loaded_library "$1")
    if [ -z "$from" ] || [ "$(realpath "$from")" != "$(realpath "$libdir/libtessra.so.$major")" ]; then
        fail "$1 loads libtessra from '${from}', not from $libdir"
    fi
}

echo "-- programs: ${programs[*]}"
for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing"
    loaded_library "$prefix/bin/$program" >/dev/null
done
expect_library_from_prefix "$prefix/bin/tessra"
if [ "$viewer" = "--viewer" ]; then
    expect_library_from_prefix "$prefix/bin/orvisto"
fi

# The library starts its network side, so the consumers run without a network.
expect_consumer_runs() {
    expect_library_from_prefix "$1"
    local output
    output=$(run_isolated "$1") || fail "$1 exited with status $?"
    [ "$output" = "tessra $major_minor (header $major_minor), 0 cameras" ] ||
        fail "$1 printed '$output'"
}

echo "-- consumer built with find_package(Tessra)"
if ! { cmake -S "$here/consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" &&
    cmake --build "$work/cmake"; } >"$work/cmake.log" 2>&1; then
    cat "$work/cmake.log"
    fail "the CMake consumer does not build"
fi
expect_consumer_runs "$work/cmake/consumer"

echo "-- consumer built with pkg-config"
# shellcheck disable=SC2046,SC2086 # the flags are words
${CC:-cc} ${CFLAGS:-} "$here/consumer/consumer.c" -o "$work/pkg-config-consumer" \
    $(pkg-config --cflags --libs tessra) -Wl,-rpath,"$libdir" ${LDFLAGS:-} ||
    fail "the pkg-config consumer does not build"
expect_consumer_runs "$work/pkg-config-consumer"
echo "install check passed"
