#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

#include "dsp/filters/CharacterEqualizer.h"

// Studio Mode version of the Character cuts and bands: one symmetric FIR with the
// same magnitude response, run by the framework's convolution.
//
// Threads: the filter is designed on the message thread (timer or prepare) and handed
// to the audio thread through a one-slot mailbox; the audio thread alone passes it to
// the convolution, whose loading is wait-free there and must not interleave with
// processing from another thread.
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

    LinearPhaseEqualizer();
    ~LinearPhaseEqualizer() override;

    // Message thread, never while process runs. The design mirrors that equaliser, so prepare
    // takes it beside the ProcessSpec; it must already hold the current settings, whose response is
    // active from the first block. The convolution is sized for 2 channels whatever the ProcessSpec says.
    void prepare (const juce::dsp::ProcessSpec& processSpec, CharacterEqualizer& equalizer);
    void reset() noexcept;

    // Audio thread: first min(channels, 2) channels in place; nothing before prepare.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Audio thread of an offline render only (it allocates, and may wait for the convolution's
    // loader): when the equaliser's settings differ from the running response, designs the
    // new one and makes it active before the next block, instead of leaving it to the timer.
    // The new filter starts with the input history the old one had, so it joins without a gap.
    void rebuildNowIfChanged();

    // Any thread: the timer rebuilds the filter at its next tick.
    void requestRebuild() noexcept;
    // Message thread: what the timer does; returns whether a rebuild was due.
    bool rebuildIfRequested();
    // Message thread: designs the response from the equaliser's current settings and
    // posts it to the audio thread.
    void rebuildFilter();

    int getLatencySamples() const noexcept { return latencySamples; }

    // The taps for one set of Character settings, sampled on the grid of rate.
    static juce::AudioBuffer<float> designImpulseResponse (const CharacterEqualizer::Settings& settings, double rate);

private:
    void timerCallback() override;
    bool postImpulseResponse (juce::AudioBuffer<float>&& taps, const CharacterEqualizer::Settings& settings,
                              std::uint32_t version);
    void loadPostedImpulseResponse() noexcept;
    void rememberInput (const juce::dsp::AudioBlock<float>& block) noexcept;
    void primeFromHistory() noexcept;

    enum SlotState
    {
        slotEmpty,
        slotWriting,
        slotReady,
        slotTaking
    };

    juce::dsp::Convolution convolution;
    CharacterEqualizer* characterEq = nullptr;
    double sampleRate = 44100.0;
    int maxBlock = 512;
    int latencySamples = centreTap;
    bool prepared = false;
    std::atomic<bool> rebuildRequested{true};

    juce::AudioBuffer<float> postedTaps;
    CharacterEqualizer::Settings postedSettings;
    std::uint32_t postedVersion = 0;
    std::atomic<int> slotState{slotEmpty};

    // Every request counts up; a design carries the count it was started at, so the audio
    // thread can tell a response older than the one running (which it drops).
    std::atomic<std::uint32_t> settingsVersion{0};
    // Audio thread (and prepare): what the convolution runs or is loading.
    CharacterEqualizer::Settings activeSettings;
    std::uint32_t activeVersion = 0;

    // The last numTaps - 1 input samples of both channels, to prime a filter swapped in offline.
    juce::AudioBuffer<float> history, primeScratch;
    int historyPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearPhaseEqualizer)
};
