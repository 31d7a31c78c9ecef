#!/usr/bin/env bash
# Makes the Debian package of a build tree with cpack, checks its control
# fields, and checks its contents, unpacked (never installed), with check.sh.
# Usage: tests/install/package_check.sh BUILD_DIR [--viewer]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
viewer=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack did not make the package"
fi
packages=("$work"/out/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    fail "cpack did not make exactly one package"
fi
deb=${packages[0]}
echo "$(basename "$deb"): $(du -h "$deb" | cut -f1)"

field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ "$(field Package)" = tessra ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = libs ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' has no address"
[ -n "$(field Description)" ] || fail "no Description"
echo "Depends: $(field Depends)"
# What dpkg-shlibdeps found the binaries link.
needed=(libc6 libstdc++6)
if [ "$viewer" = "--viewer" ]; then
    needed+=(libqt6widgets6 libtiff6)
fi
depends=$(field Depends | tr ',' '\n' | awk '{ print $1 }')
for package in "${needed[@]}"; do
    grep -qxF "$package" <<<"$depends" || fail "Depends lacks $package"
done
# Other packages' programs find the library through its shlibs entry.
[ "$(dpkg-deb -I "$deb" shlibs)" = "libtessra ${version%%.*} tessra (>= $version)" ] ||
    fail "shlibs is '$(dpkg-deb -I "$deb" shlibs)'"

outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -vE '^\./(usr/.*)?$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
dpkg-deb -x "$deb" "$work/root"
"$here/check.sh" "$work/root/usr" "$@"
