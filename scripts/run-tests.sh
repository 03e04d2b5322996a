#!/usr/bin/env bash
# Runs every test through CTest, in parallel. Tests point HOME at a temporary folder themselves,
# and each test process starts a virtual X server of its own (Xvfb, from install-deps.sh), so
# tests that open windows, click and read pixels never cover each other or take each other's focus.
# Two tests per core by default (TEST_JOBS=n to choose): the long sound tests spend most of their
# time waiting for the message thread (a click test: 7 s of processor time in 42 s), so with one per
# core the cores stood idle most of the run.
# Usage: run-tests.sh [build folder] [further ctest arguments]
set -euo pipefail
build_dir="${1:-build}"
shift || true
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "run-tests.sh: Xvfb is missing; scripts/install-deps.sh installs it" >&2
    exit 1
fi
export MIVORA_TEST_OWN_DISPLAY=1
cd "$build_dir"
exec ctest --output-on-failure -j "${TEST_JOBS:-$((2 * $(nproc)))}" "$@"
