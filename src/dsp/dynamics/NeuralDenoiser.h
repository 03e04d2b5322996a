#pragma once

#include "dsp/dynamics/NoiseSuppressorBackend.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

struct SpeexResamplerState_;

// Neural noise reduction for the voice. The suppressor only measures, frame by frame, how much
// of the signal it would remove; the voice itself is then delayed and turned down by that
// broadband ratio, smoothed over 20 ms and blended by the amount. The suppressor works at
// 48 kHz: at that rate it hears the voice as it is and the delay is one frame; at any other rate
// it hears the voice resampled to 48 kHz, while the voice that leaves is never resampled, only
// delayed at its own rate by the time the measurement takes.
class NeuralDenoiser final
{
public:
    static constexpr int frameSize = NoiseSuppressorBackend::frameSize;

    NeuralDenoiser();
    ~NeuralDenoiser();

    // Creates the suppressor state the first time it is prepared, and at a rate other than
    // 48 kHz the resampler for that rate; allocates everything processing needs.
    void prepare (double newSampleRate, int maxBlockSize = 0);
    void reset() noexcept;

    // amount 0..100 (clamped): 0 leaves the delayed voice as it is, 100 applies the whole gain.
    void setAmount (float newAmount) noexcept;

    // True once prepared with a working suppressor: only then does it delay and process.
    bool isEnabled() const noexcept { return enabled; }

    // Input sample n leaves as output sample n + getLatencySamples() while enabled: one frame at
    // 48 kHz, at other rates the frame, the resampler's delay and the gathering of its input.
    int getLatencySamples() const noexcept { return enabled ? latency : 0; }

    // In place. Two or more channels: channels 0 and 1 both receive the processed mono mix of
    // the two; further channels are untouched. One channel: processed as it is.
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    // One mono sample; returns it unchanged while not enabled.
    float processSample (float x) noexcept;

    // Gain of the last frame applied to the voice, 0..1.
    float getFrameGain() const noexcept { return frameGain; }

private:
    struct ResamplerDeleter
    {
        void operator() (SpeexResamplerState_* state) const noexcept;
    };

    void updateSmoothing() noexcept;
    // The gain the suppressor finds for the frame gathered in inputFrame.
    float measureFrame() noexcept;
    void processFrame() noexcept;
    float processResampledSample (float x) noexcept;
    void resampleChunk() noexcept;
    void queueFrameGain (float gain) noexcept;

    static constexpr int queueSize = 2 * frameSize;
    // The resampler is fed whole chunks of this many samples, so what the suppressor hears,
    // and when, never depends on the host's block size.
    static constexpr int chunkSize = 32;
    static constexpr int pendingSize = 8;

    double sampleRate = 44100.0;
    bool enabled = false;
    int latency = frameSize;
    std::unique_ptr<NoiseSuppressorBackend> state;

    float inputFrame[frameSize] = {};
    float scratchFrame[frameSize] = {};
    float outputFrame[frameSize] = {};
    int inputCount = 0;

    float delayQueue[queueSize] = {};
    int writePosition = 0;
    int readPosition = 0;
    int available = 0;

    float amount = 0.0f;
    float smoothedAmount = 0.0f;
    float smoothingCoefficient = 0.0f;
    float frameGain = 1.0f;
    float smoothedGain = 1.0f;
    double previousInputEnergy = 0.0; // of the frame the suppressor's next output is made from

    // Away from 48 kHz: the resampler towards the suppressor, its input chunk and output.
    std::unique_ptr<SpeexResamplerState_, ResamplerDeleter> resampler;
    int64_t deviceRate = 48000;
    int64_t resamplerDelay = 0; // in device samples
    float chunk[chunkSize] = {};
    int chunkCount = 0;
    std::vector<float> resampled;
    // The voice waiting for its gain, at the device rate.
    std::vector<float> voiceLine;
    int voicePosition = 0;
    int64_t samplesIn = 0;
    int64_t framesMeasured = 0;
    // Measured gains waiting for the voice they belong to: from which voice sample each applies.
    struct PendingGain
    {
        int64_t fromSample;
        float gain;
    };
    PendingGain pending[pendingSize] = {};
    int pendingFirst = 0;
    int pendingCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeuralDenoiser)
};
