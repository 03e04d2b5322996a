#!/usr/bin/env bash
# Builds the tests in Debug under AddressSanitizer and UndefinedBehaviorSanitizer, in their own
# folder, and runs them. Memory errors, leaks, undefined behaviour, failed assertions and the
# framework's leak reports all fail the run.
# Usage: run-sanitized-tests.sh [build folder, default build-asan]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build-asan}"

# Like every test build it refuses the SpeexDSP fallback.
MIVORA_REQUIRE_RNNOISE=1 bash "$root/scripts/configure.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
    -DMIVORA_SANITIZERS=address,undefined
export MIVORA_REQUIRE_RNNOISE=1
cmake --build "$build_dir" -j "$(nproc)" --target MivoraTests

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
# Undefined behaviour stops the test; the suppressions name third-party code only.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizer-suppressions/ubsan.supp"

# Left out here only, each with its reason:
# - PluginHost.ProcessesAudioThroughTheHost, PluginHost.HostBypassIsOursAndKeepsTheLatency and
#   BenchRenderTest.ScenariosThroughTheVst3SoundAsCalledDirectly: the loaded bundle's framework copy answers a latency change from its own message thread, which the framework's VST3 host asserts against in Debug.
# - PeerChainTest.*: it loads the benchmark's third-party LADSPA plug-ins, whose own allocations LeakSanitizer reports.
# - The latency table's rows at blocks of 64 and 4096: the same code paths as its rows at 512, which run here; the
#   Release run checks every row, and these two thirds would take half of this run's time.
# - The click table on speech cut into other blocks: its blocks of 256 run here, and blocks of 1 to
#   4096 run through the same code in the block-size tables here; the Release run measures them.
# - The click table at 44.1 and 96 kHz: its rows at 48 kHz run here, through the same code.
# - The note table at 48 and 96 kHz: its 44.1 kHz row runs the same notes through the same code
#   here; the Release run checks every rate.
excluded='^(Clicks/ClickTest\.EveryParameterStepsWithoutAClick/(RecordedSpeechIn.*|[A-Za-z]*At(44k1|96k)( .*)?)|PluginHost\.ProcessesAudioThroughTheHost|PluginHost\.HostBypassIsOursAndKeepsTheLatency|BenchRenderTest\.ScenariosThroughTheVst3SoundAsCalledDirectly|PeerChainTest\..*|LatencyAndSwitch/LatencyOfEveryCombination\..*_block(64|4096)_.*|Rates/NoteTable\.EveryNoteLandsOrIsLeftAlone/(48000|96000)Hz)$'

exec bash "$root/scripts/run-tests.sh" "$build_dir" -E "$excluded"
