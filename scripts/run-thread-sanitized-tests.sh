#!/usr/bin/env bash
# Builds the tests under ThreadSanitizer in their own folder and runs those that start threads:
# the processor's life cycle and a host preparing from its own thread, the soundboard and pad
# streaming, the file writers, presets, learn and the update check. Any data race, lock-order
# inversion or misuse of a lock fails the run; the suppressions name framework code only.
# Usage: run-thread-sanitized-tests.sh [build folder, default build-tsan]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build-tsan}"

# Optimised with line tables (cmake/Sanitizers.cmake): the race checks slow each access down several
# times over, and the audio paths these tests run would take too long in Debug.
# Only the test files that hold the suites below are built into this folder's test program
# (MIVORA_TEST_FILES): the other test files would take most of the build and never run here.
files='(processor|soundboard|core|presets|learn)/|dsp/filters/LinearPhaseEqualizerTests'
MIVORA_REQUIRE_RNNOISE=1 bash "$root/scripts/configure.sh" "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVORA_SANITIZERS=thread -DMIVORA_TEST_FILES="$files"
if ! grep -qxF "MIVORA_TEST_FILES:STRING=$files" "$build_dir/CMakeCache.txt"; then
    MIVORA_REQUIRE_RNNOISE=1 cmake -S "$root" -B "$build_dir" -DMIVORA_TEST_FILES="$files" >/dev/null
fi
export MIVORA_REQUIRE_RNNOISE=1
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target MivoraTests

export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizer-suppressions/tsan.supp"

suites='HostThreadStress|ValidatorStress\.RandomParameters[A-Za-z]*|ProcessorTest|PluginStateTest|SoundboardTest'
suites+='|PadStreamingTest|FileWrites|UpdateChecker|MasterPresetFiles|MasterPresetLibraryTest|PresetOperations|MidiLearnTest'
suites+='|HotkeyLearnTest|LinearPhaseFixture'
exec bash "$root/scripts/run-tests.sh" "$build_dir" -R "(^|/)($suites)(\.|$)"
