# Shared by scripts/test, scripts/run-trial and scripts/package: make sure the Debian packages
# the build needs are present, installing the missing ones when run as root.
# Usage: panel_require_packages pkg...
panel_require_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
        apt-get update && apt-get install -y --no-install-recommends "${missing[@]}" || exit 1
    fi
}

# What scripts/run-trial needs: to build pelvane-trial and show it.
PANEL_TRIAL_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev libsqlite3-dev
    fonts-nanum
)

# What scripts/package needs: to build the production program and its Debian package.
PANEL_PACKAGE_PACKAGES=(
    "${PANEL_TRIAL_PACKAGES[@]}"
    dpkg-dev file
)

# Everything the build and the tests need (scripts/test; the CI starts from this list).
PANEL_BUILD_PACKAGES=(
    "${PANEL_PACKAGE_PACKAGES[@]}"
    libqt6sql6-sqlite libqt6sql6-odbc
    unixodbc-dev tdsodbc
    sqlite3
    libbenchmark-dev
    # The package tests: what the package needs at run time (installed into throwaway
    # roots made from this machine), and the tools that check it.
    unixodbc odbcinst libcap2-bin adduser curl
    lintian python3 iproute2 xvfb xauth xdotool
)

# Configure and build into $1 (default: build/).
panel_build() {
    local dir="${1:-build}"
    shift || true
    cmake -S "$PANEL_ROOT" -B "$PANEL_ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || exit 1
    cmake --build "$PANEL_ROOT/$dir" -j"$(nproc)" || exit 1
}
