# Shared by the set-up scripts: Debian packages and the build folder.
# SPDX-License-Identifier: GPL-3.0-or-later

ZARVEX_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source juce-tools fst-dev fonts-open-sans
    libcurl4-openssl-dev libssl-dev libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
    libgl-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libgl1-mesa-dri
)

zarvex_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zarvex_build="${ZARVEX_BUILD_DIR:-$zarvex_root/build}"

zarvex_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

zarvex_install_packages() {
    local missing=()
    for p in "${ZARVEX_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        zarvex_as_root apt-get update -qq
        zarvex_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

zarvex_configure_and_build() {
    cmake -S "$zarvex_root" -B "$zarvex_build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$zarvex_build" --parallel "$(nproc)"
}
