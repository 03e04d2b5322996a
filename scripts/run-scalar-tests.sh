#!/usr/bin/env bash
# Builds the tests with the x86 vector paths switched off (MIVORA_SIMD=OFF, Release, in their own
# folder) and runs the DSP modules' and the chain's tests there: the scalar paths that every
# other machine takes must give what those tests check.
# Usage: run-scalar-tests.sh [build folder, default build-scalar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build-scalar}"

# Only the test files under tests/dsp and tests/chain are built into this folder's test program,
# so it runs all it holds. The framework compiles as in build/ and comes from the compiler cache.
files='(dsp|chain)/'
MIVORA_REQUIRE_RNNOISE=1 bash "$root/scripts/configure.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Release -DMIVORA_SIMD=OFF \
    -DMIVORA_TEST_FILES="$files"
if ! grep -qxF "MIVORA_TEST_FILES:STRING=$files" "$build_dir/CMakeCache.txt"; then
    MIVORA_REQUIRE_RNNOISE=1 cmake -S "$root" -B "$build_dir" -DMIVORA_TEST_FILES="$files" >/dev/null
fi
export MIVORA_REQUIRE_RNNOISE=1
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target MivoraTests

exec bash "$root/scripts/run-tests.sh" "$build_dir"
