#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dsp/blocks/RealFft.h"
#include "dsp/filters/CharacterEqualizer.h"

// Studio Mode version of the Character cuts and bands: one symmetric FIR with the
// same magnitude response, run as a zero-latency uniformly partitioned convolution on
// our own FFT, with every buffer it needs made in prepare. (The framework's convolution
// does the same arithmetic, but its FFT takes and frees aligned buffers on every call.)
//
// Threads: the filter is designed on the message thread (timer) or in prepare and its
// spectra written into one of three preallocated slots, handed to the audio thread by
// a state per slot. The audio thread holds at most two slots (the running filter and,
// for 50 ms after a change, the one it fades from), so the message thread always finds
// the third. Taking a new filter on the audio thread neither allocates nor waits.
// A host may prepare from a thread of its own while the timer designs: the sizes, the
// design transform and the slots are only changed or designed into under designLock,
// which the audio thread never takes.
class LinearPhaseEqualizer final : private juce::Timer
{
public:
    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;
    // An odd length makes the response exactly symmetric about its centre tap, so the
    // delay is a whole number of samples: the latency the host is told.
    static constexpr int numTaps = 1023;
    static constexpr int centreTap = numTaps / 2;
    static constexpr int timerIntervalMs = 100;
    // How long the old filter fades out under the new one after a change.
    static constexpr double crossfadeSeconds = 0.05;

    LinearPhaseEqualizer();
    ~LinearPhaseEqualizer() override;

    // Any thread but the audio thread, never while process runs. The design mirrors that equaliser, so prepare
    // takes it beside the ProcessSpec; it must already hold the current settings, whose response is
    // active from the first block. The filter is sized for 2 channels whatever the ProcessSpec says.
    void prepare (const juce::dsp::ProcessSpec& processSpec, CharacterEqualizer& equalizer);
    void reset() noexcept;

    // Audio thread: first min(channels, 2) channels in place; nothing before prepare.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Audio thread of an offline render only (it allocates): when the equaliser's settings
    // differ from the running response, designs the new one and makes it active before the
    // next block, instead of leaving it to the timer. The new filter starts with the input
    // history the old one had, so it joins without a gap.
    void rebuildNowIfChanged();

    // Any thread: the timer rebuilds the filter at its next tick.
    void requestRebuild() noexcept;
    // Message thread: what the timer does; returns whether a rebuild was due.
    bool rebuildIfRequested();
    // Message thread: designs the response from the equaliser's current settings and
    // posts it to the audio thread. Waits for a prepare running on another thread.
    void rebuildFilter();

    int getLatencySamples() const noexcept { return latencySamples; }

    // The taps for one set of Character settings, sampled on the grid of rate.
    static juce::AudioBuffer<float> designImpulseResponse (const CharacterEqualizer::Settings& settings, double rate);

private:
    // The spectra of one filter, cut into partitions, and the settings they were designed from.
    struct FilterSlot
    {
        std::vector<std::complex<float>> partitions;
        CharacterEqualizer::Settings settings;
        std::uint32_t version = 0;
        std::atomic<int> state{0};
    };

    // What one running filter remembers of its input, per channel.
    struct ChannelState
    {
        std::vector<float> input, overlap;
        // The spectra of the last input blocks, a ring, and the older blocks' share of the
        // block being filled, summed once when it starts.
        std::vector<std::complex<float>> segments, older;
        int inputPosition = 0;
        int currentSegment = 0;
    };

    struct Engine
    {
        std::array<ChannelState, 2> channels;
    };

    enum SlotState
    {
        slotFree,
        slotWriting,
        slotReady,
        slotInUse
    };

    void timerCallback() override;
    bool postFilter (const juce::AudioBuffer<float>& taps, const CharacterEqualizer::Settings& settings,
                     std::uint32_t version);
    void takePostedFilter() noexcept;
    void releaseFadingFilter() noexcept;
    void transformTaps (const juce::AudioBuffer<float>& taps, FilterSlot& slot, RealFft& fft) const noexcept;
    void resetEngine (Engine& engine) noexcept;
    void convolve (ChannelState& state, const FilterSlot& filter, const float* in, float* out, int numSamples) noexcept;
    void runFilters (const juce::dsp::AudioBlock<float>& block) noexcept;
    void rememberInput (const juce::dsp::AudioBlock<float>& block) noexcept;
    void primeFromHistory() noexcept;

    // Held by prepare and by a design from start to post; never by the audio thread.
    std::mutex designLock;

    CharacterEqualizer* characterEq = nullptr;
    double sampleRate = 44100.0;
    int maxBlock = 512;
    int latencySamples = centreTap;
    std::atomic<bool> prepared{false};
    std::atomic<bool> rebuildRequested{true};

    // The partitioning the framework's zero-latency convolution uses: blocks of the next power
    // of two of the host's block, transforms of two (or, for short blocks, four) blocks.
    int partitionBlock = 512;
    int transformSize = 1024;
    int numPartitions = 2;
    int numInputSegments = 2;
    int numBins = 513;

    // Audio thread: the running filter, and the one it fades from (-1: none).
    std::unique_ptr<RealFft> audioFft, designFft;
    std::array<FilterSlot, 3> slots;
    std::array<Engine, 2> engines;
    int currentSlot = 0, fadingSlot = -1;
    int currentEngine = 0;
    juce::LinearSmoothedValue<float> fade;
    juce::AudioBuffer<float> fadeGains, fadeScratch;

    // Every request counts up; a design carries the count it was started at, so the audio
    // thread can tell a response older than the one running (which it drops).
    std::atomic<std::uint32_t> settingsVersion{0};
    // Audio thread (and prepare): what the running filter was designed from.
    CharacterEqualizer::Settings activeSettings;
    std::uint32_t activeVersion = 0;

    // The last numTaps - 1 input samples of both channels, to prime a filter swapped in offline.
    juce::AudioBuffer<float> history, primeScratch;
    int historyPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearPhaseEqualizer)
};
