# Shared by the scripts: paths, Debian packages, and running a command in a
# private network namespace so nothing we start reaches a real network.

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd; }

# Installs the Debian packages that are missing (apt-get as root, or sudo).
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages every build needs. cpack's Debian package needs dpkg-dev
# (dpkg-shlibdeps) and file; desktop-file-utils checks the menu entry; jq
# and libtiff-tools check the tessra tool's JSON and TIFF files.
BUILD_PACKAGES=(cmake ninja-build g++ make pkg-config binutils iproute2 util-linux
                libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format tshark
                qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libtiff-dev
                dpkg-dev file desktop-file-utils jq libtiff-tools)

# What the viewer needs to run without a display (screenshots in the demo).
VIEWER_RUN_PACKAGES=(xvfb xauth x11-apps imagemagick)

# The demo's lab (scripts/demo and its tour): a mono camera at 192.168.77.11
# and a Bayer colour camera at 192.168.77.12.
DEMO_LAB=(--cameras 2 --profile mono --profile bayer)

# Runs "$@" in a new, empty network namespace (loopback only, brought up).
# As root this is a plain network namespace; otherwise a user namespace
# grants the rights to make one.
run_isolated() {
    local flags=(--net)
    [ "$(id -u)" -ne 0 ] && flags=(--net --user --map-root-user)
    unshare "${flags[@]}" -- sh -c 'ip link set lo up && exec "$@"' isolated "$@"
}
