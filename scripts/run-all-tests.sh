#!/usr/bin/env bash
# What `make test` runs once the packages are there: the Release build and its tests, then the
# tests with the vector paths switched off, under AddressSanitizer and UndefinedBehaviorSanitizer
# and under ThreadSanitizer, the arm64 syntax check and a fuzz smoke run. A failed Release build
# stops it; after that every run always happens, and it fails if any failed. It ends with the time
# each part took.
# Usage: run-all-tests.sh [build folder] [AddressSanitizer folder] [ThreadSanitizer folder] [build jobs]
# (TEST_JOBS sets how many tests run at once, scripts/run-tests.sh)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build}"
asan_dir="${2:-build-asan}"
tsan_dir="${3:-build-tsan}"
jobs="${4:-$(nproc)}"
# Every build takes this many jobs (each of the sanitized ones may take 2.7 GB).
export JOBS="$jobs"
cd "$root"

status=0
summary=()
started="$(date +%s)"
part() {
    local title="$1" result="passed" start
    shift
    echo "== $title =="
    start="$(date +%s)"
    if ! "$@"; then
        result="FAILED"
        status=1
    fi
    summary+=("$(printf '%6s  %-7s %s' "$(($(date +%s) - start))s" "$result" "$title")")
}

release_build() {
    bash scripts/configure.sh "$build_dir" -DCMAKE_BUILD_TYPE=Release && cmake --build "$build_dir" -j "$jobs"
}
part "The Release build ($build_dir/)" release_build
if [ "$status" -ne 0 ]; then
    exit 1
fi
part "The tests in the Release build ($build_dir/)" bash scripts/run-tests.sh "$build_dir"
# Next to the Release build, whose framework objects it takes from the compiler cache.
part "The DSP and chain tests with the vector paths switched off (build-scalar/)" bash scripts/run-scalar-tests.sh
part "The tests under AddressSanitizer and UndefinedBehaviorSanitizer ($asan_dir/)" \
    bash scripts/run-sanitized-tests.sh "$asan_dir"
part "The tests that start threads under ThreadSanitizer ($tsan_dir/)" \
    bash scripts/run-thread-sanitized-tests.sh "$tsan_dir"
part "Every source compiled for arm64, syntax only" python3 scripts/check-arm64-syntax.py "$build_dir"
part "Fuzz smoke run: every file, state and reply reader, a few seconds each (build-fuzz/)" bash scripts/run-fuzz.sh 5

echo "== Time taken =="
printf '%s\n' "${summary[@]}"
printf '%6s  %s\n' "$(($(date +%s) - started))s" "in all"
exit "$status"
