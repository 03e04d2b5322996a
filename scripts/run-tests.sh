#!/usr/bin/env bash
# Runs every test through CTest. Tests point HOME at a temporary folder themselves;
# the run gets a virtual display so tests that open windows have one.
# Usage: run-tests.sh [build folder] [further ctest arguments]
set -euo pipefail
build_dir="${1:-build}"
shift || true
cd "$build_dir"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j "$(nproc)" "$@"
fi
exec ctest --output-on-failure -j "$(nproc)" "$@"
