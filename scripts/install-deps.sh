#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# it only calls apt when something is missing.
#   install-deps.sh          what the build and `make test` need
#   install-deps.sh bench    that, plus the LADSPA plug-ins the benchmark measures beside us
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxtst-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libgl-dev libpng-dev libjpeg-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev
    libspeexdsp-dev libfftw3-dev
    libgtest-dev googletest
    xvfb xauth
    python3 ccache
    lame
    wabt alsa-utils
    clang libclang-rt-14-dev
    g++-aarch64-linux-gnu
)

# The peer chain of `make bench`: LSP gate, compressor, equaliser and limiter; TAP de-esser,
# reverberator and echo; SWH pitch scaler. Only the benchmark opens them.
if [ "${1:-}" = "bench" ]; then
    packages+=(lsp-plugins-ladspa tap-plugins swh-plugins)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# The build fetches the noise-reduction model with npm. A Node.js from elsewhere brings its own
# npm, and Debian's npm package would conflict with it.
if ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
