#!/usr/bin/env bash
# Builds the tests with the x86 vector paths switched off (MIVORA_SIMD=OFF, Release, in their own
# folder) and runs the DSP modules' and the chain's tests there: the scalar paths that every
# other machine takes must give what those tests check.
# Usage: run-scalar-tests.sh [build folder, default build-scalar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build-scalar}"

MIVORA_REQUIRE_RNNOISE=1 bash "$root/scripts/configure.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Release -DMIVORA_SIMD=OFF
export MIVORA_REQUIRE_RNNOISE=1
cmake --build "$build_dir" -j "$(nproc)" --target MivoraTests

# The suites defined under tests/dsp and tests/chain, as CTest names them (a parameterised or
# typed suite behind its instantiation's name, or with its type's number).
suites="$(grep -rhoE '^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[[:space:]]*\([[:space:]]*[A-Za-z0-9_]+' \
    "$root/tests/dsp" "$root/tests/chain" | sed -E 's/.*\([[:space:]]*//' | sort -u | paste -sd '|')"
exec bash "$root/scripts/run-tests.sh" "$build_dir" -R "(^|/)($suites)(/[0-9]+)?\."
