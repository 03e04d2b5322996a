#!/usr/bin/env bash
# Configures a build folder with CMake and Ninja when it is new, and again when it was left on
# the SpeexDSP noise suppressor while the network could be built in now: when the command
# requires it (MIVORA_REQUIRE_RNNOISE=1, as `make test` and CI set it) or npm is there again.
# Usage: configure.sh BUILD_FOLDER [cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"
shift
cache="$build_dir/CMakeCache.txt"
if [ -f "$build_dir/build.ninja" ] && grep -qx 'MIVORA_NOISE_SUPPRESSOR:INTERNAL=rnnoise' "$cache"; then
    exit 0
fi
if [ -f "$build_dir/build.ninja" ] && [ -z "${MIVORA_REQUIRE_RNNOISE:-}" ] && ! command -v npm >/dev/null 2>&1; then
    exit 0
fi
exec cmake -S "$root" -B "$build_dir" -G Ninja "$@"
