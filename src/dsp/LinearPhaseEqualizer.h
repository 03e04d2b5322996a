#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>

#include "dsp/CharacterEqualizer.h"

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

    // Message thread, never while process runs: mirrors that equaliser, prepares the
    // convolution for 2 channels and loads the current response before returning.
    void prepare (double newSampleRate, int maxBlockSize, CharacterEqualizer& equalizer);
    void reset() noexcept;

    // Audio thread: first min(channels, 2) channels in place; nothing before prepare.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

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
    bool postImpulseResponse (juce::AudioBuffer<float>&& taps);
    void loadPostedImpulseResponse() noexcept;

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
    std::atomic<int> slotState{slotEmpty};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearPhaseEqualizer)
};
