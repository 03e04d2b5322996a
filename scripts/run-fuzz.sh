#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer) in build-fuzz/ and runs each
# one for the given number of seconds (the pad reader longer, see below), all at once. The
# committed seeds in fuzz/corpus/ stay untouched: new inputs go to build-fuzz/corpus/,
# crashes to build-fuzz/crashes/. A target's dictionary, if any, is fuzz/dict/NAME.dict.
# Usage: run-fuzz.sh [seconds per target] [build folder]
set -euo pipefail
seconds="${1:-60}"
build_dir="${2:-build-fuzz}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"

mkdir -p "$build_dir/crashes" "$build_dir/logs"
jobs_max="$(nproc)"
pids=()
names=()
for exe in "$build_dir"/fuzz_*; do
    name="$(basename "$exe")"
    name="${name#fuzz_}"
    mkdir -p "$build_dir/corpus/$name"
    seeds="fuzz/corpus/$name"
    [ -d "$seeds" ] || seeds=""
    target_seconds="$seconds"
    timeout=10
    extra=()
    # The pad files' header fields lie among many bytes of audio and each input decodes
    # seconds of it: their reader gets five times as long in runs of a minute or more. Its
    # inputs take well under a second each even under the sanitizers, so a header that makes
    # a read loop or crawl fails at three.
    if [ "$name" = pad_audio ]; then
        [ "$seconds" -ge 60 ] && target_seconds=$((seconds * 5))
        timeout=3
    fi
    [ -f "fuzz/dict/$name.dict" ] && extra+=("-dict=fuzz/dict/$name.dict")
    "$exe" -max_total_time="$target_seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=262144 \
        -artifact_prefix="$build_dir/crashes/$name-" -print_final_stats=1 "${extra[@]}" \
        "$build_dir/corpus/$name" $seeds >"$build_dir/logs/$name.log" 2>&1 &
    pids+=("$!")
    names+=("$name")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do sleep 0.2; done
done

failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/logs/${names[$i]}.log" | grep -o '[0-9]*$' || true)"
        echo "fuzz ${names[$i]}: ${runs:-?} inputs, no failure"
    else
        echo "fuzz ${names[$i]}: FAILED, see $build_dir/logs/${names[$i]}.log"
        tail -n 30 "$build_dir/logs/${names[$i]}.log"
        failed=1
    fi
done
exit "$failed"
