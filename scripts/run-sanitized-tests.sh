#!/usr/bin/env bash
# Builds the tests in Debug (optimised lightly, cmake/Sanitizers.cmake) under AddressSanitizer and
# UndefinedBehaviorSanitizer, in their own folder, and runs them. Memory errors, leaks, undefined
# behaviour, failed assertions and the framework's leak reports all fail the run.
# Usage: run-sanitized-tests.sh [build folder, default build-asan]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build-asan}"

# Like every test build it refuses the SpeexDSP fallback.
MIVORA_REQUIRE_RNNOISE=1 bash "$root/scripts/configure.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
    -DMIVORA_SANITIZERS=address,undefined
export MIVORA_REQUIRE_RNNOISE=1
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target MivoraTests

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
# Undefined behaviour stops the test; the suppressions name third-party code only.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizer-suppressions/ubsan.supp"

# Left out here only, each with its reason:
# - PluginHost.ProcessesAudioThroughTheHost, PluginHost.HostBypassIsOursAndKeepsTheLatency and
#   BenchRenderTest.ScenariosThroughTheVst3SoundAsCalledDirectly: the loaded bundle's framework copy answers a latency
#   change from its own message thread, which the framework's VST3 host asserts against in Debug.
# - PeerChainTest.*: it loads the benchmark's third-party LADSPA plug-ins, whose own allocations LeakSanitizer reports.
# The long sound tables run here at one block size and at the rates whose code differs, and in full in the Release
# run: the sanitizers check what code does, and more samples through the same code find nothing more. The rates only
# scale lengths and coefficients, except the noise network, which runs directly at 48 kHz and through its resampler at
# any other rate; 44.1 and 48 kHz take both paths. Block sizes go through the same code at any size, and blocks of 1
# to 4096 run here in the block-size tables (BlockSize/*, BlockSizeContract.*).
# - The latency tables (every combination of effects, every pitch effect): their rows at 44.1 and 48 kHz in blocks of
#   512 run here, not those at 96 kHz or in blocks of 64 and 4096.
# - The click table on speech cut into other blocks: its blocks of 256 run here.
# - The bypass switch at 96 and 192 kHz: the same switch as at 44.1 and 48 kHz, on two and four times the samples.
# - The click table at 44.1 and 96 kHz: its rows at 48 kHz run here, through the same code.
# - The note table at 48 and 96 kHz: its 44.1 kHz row runs the same notes through the same code.
excluded='PluginHost\.ProcessesAudioThroughTheHost|PluginHost\.HostBypassIsOursAndKeepsTheLatency'
excluded+='|BenchRenderTest\.ScenariosThroughTheVst3SoundAsCalledDirectly|PeerChainTest\..*'
excluded+='|LatencyAndSwitch/LatencyOf(EveryCombination|PitchEffects)\..*[/_]([0-9]+Hz_block(64|4096)|96000Hz_block[0-9]+)(_.*)?'
excluded+='|Clicks/ClickTest\.EveryParameterStepsWithoutAClick/RecordedSpeechIn.*'
excluded+='|Rates/BypassSwitchTest\..*/(96000|192000)Hz'
excluded+='|Clicks/ClickTest\.EveryParameterStepsWithoutAClick/[A-Za-z]*At(44k1|96k)'
excluded+='|Rates/NoteTable\.EveryNoteLandsOrIsLeftAlone/(48000|96000)Hz'

exec bash "$root/scripts/run-tests.sh" "$build_dir" -E "^($excluded)$"
