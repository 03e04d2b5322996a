#include "dsp/dynamics/NeuralDenoiser.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int64_t suppressorRate = static_cast<int64_t> (NoiseSuppressorBackend::sampleRate);

int64_t ceilDiv (int64_t numerator, int64_t denominator) noexcept
{
    const int64_t q = numerator / denominator;
    return q * denominator < numerator ? q + 1 : q;
}
} // namespace

void NeuralDenoiser::ResamplerDeleter::operator() (SpeexResamplerState_* s) const noexcept
{
    speex_resampler_destroy (s);
}

NeuralDenoiser::NeuralDenoiser() = default;
NeuralDenoiser::~NeuralDenoiser() = default;

void NeuralDenoiser::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    const bool at48k = juce::approximatelyEqual (sampleRate, NoiseSuppressorBackend::sampleRate);

    if (sampleRate > 0.0 && state == nullptr)
    {
        state = std::make_unique<NoiseSuppressorBackend>();
        if (!state->isValid())
            state.reset();
    }

    resampler.reset();
    latency = frameSize;
    if (!at48k && sampleRate >= 1.0 && state != nullptr)
    {
        deviceRate = static_cast<int64_t> (std::llround (sampleRate));
        int error = 0;
        resampler.reset (speex_resampler_init (1, static_cast<spx_uint32_t> (deviceRate),
                                               static_cast<spx_uint32_t> (suppressorRate),
                                               SPEEX_RESAMPLER_QUALITY_DEFAULT, &error));
        if (resampler != nullptr)
        {
            resamplerDelay = speex_resampler_get_input_latency (resampler.get());
            // The last sample of a frame is resampled by the end of the chunk that holds the
            // device sample at its time (the resampler looks no further ahead than it delays), and
            // the frame's gain applies from the voice at the frame's first sample.
            latency =
                static_cast<int> (ceilDiv ((frameSize - 1) * deviceRate, suppressorRate) + chunkSize + resamplerDelay);
            resampled.assign (static_cast<size_t> (ceilDiv (chunkSize * suppressorRate, deviceRate) + 2), 0.0f);
            voiceLine.assign (static_cast<size_t> (latency + 1), 0.0f);
        }
    }

    // Without a working suppressor there is nothing to measure, so the stage stays out of the
    // way (no delay, no gain) rather than pretend to reduce noise.
    enabled = state != nullptr && (at48k || resampler != nullptr);

    updateSmoothing();
    reset();
}

void NeuralDenoiser::updateSmoothing() noexcept
{
    const float t = static_cast<float> (sampleRate * 0.02); // 20 ms in samples
    smoothingCoefficient = t > 0.0f ? std::exp (-1.0f / t) : 0.0f;
}

void NeuralDenoiser::reset() noexcept
{
    inputCount = 0;
    writePosition = 0;
    readPosition = 0;
    available = 0;
    smoothedAmount = amount;
    smoothedGain = frameGain;
    std::fill (std::begin (inputFrame), std::end (inputFrame), 0.0f);
    std::fill (std::begin (delayQueue), std::end (delayQueue), 0.0f);

    if (resampler != nullptr)
        speex_resampler_reset_mem (resampler.get());
    chunkCount = 0;
    std::fill (voiceLine.begin(), voiceLine.end(), 0.0f);
    voicePosition = 0;
    samplesIn = 0;
    framesMeasured = 0;
    pendingFirst = 0;
    pendingCount = 0;
}

void NeuralDenoiser::setAmount (float newAmount) noexcept
{
    amount = std::clamp (newAmount, 0.0f, 100.0f) / 100.0f;
}

void NeuralDenoiser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!enabled)
        return;

    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const float y = processSample ((left[i] + right[i]) * 0.5f);
            left[i] = y;
            right[i] = y;
        }
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* mono = buffer.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
            mono[i] = processSample (mono[i]);
    }
}

float NeuralDenoiser::processSample (float x) noexcept
{
    // Without a suppressor (never prepared, or none could be made) there is no frame to measure:
    // the sample passes, as it does through process().
    if (!enabled)
        return x;
    if (resampler != nullptr)
        return processResampledSample (x);

    inputFrame[inputCount++] = x;

    smoothedAmount = amount + (smoothedAmount - amount) * smoothingCoefficient;
    smoothedGain = frameGain + (smoothedGain - frameGain) * smoothingCoefficient;

    // The queue is read before a frame completed by this very sample is appended, so the delay
    // is exactly one frame: the figure the processor reports to the host.
    float y = 0.0f;
    if (available > 0)
    {
        y = delayQueue[readPosition] * (1.0f + smoothedAmount * (smoothedGain - 1.0f));
        readPosition = (readPosition + 1) % queueSize;
        --available;
    }

    if (inputCount == frameSize)
    {
        processFrame();
        inputCount = 0;
    }

    return y;
}

float NeuralDenoiser::processResampledSample (float x) noexcept
{
    // The voice leaves `latency` samples late, with the gain of the frame it belongs to: the
    // same place in time as at 48 kHz, where a frame's gain applies from its first sample.
    const int size = static_cast<int> (voiceLine.size());
    voiceLine[static_cast<size_t> (voicePosition)] = x;
    int readAt = voicePosition - latency;
    if (readAt < 0)
        readAt += size;
    const float delayed = voiceLine[static_cast<size_t> (readAt)];
    if (++voicePosition == size)
        voicePosition = 0;

    const int64_t leaving = samplesIn - latency;
    while (pendingCount > 0 && pending[pendingFirst].fromSample <= leaving)
    {
        frameGain = pending[pendingFirst].gain;
        pendingFirst = (pendingFirst + 1) % pendingSize;
        --pendingCount;
    }

    smoothedAmount = amount + (smoothedAmount - amount) * smoothingCoefficient;
    smoothedGain = frameGain + (smoothedGain - frameGain) * smoothingCoefficient;
    const float y = delayed * (1.0f + smoothedAmount * (smoothedGain - 1.0f));

    // A sample that is not finite is kept out of the resampler, whose memory it would spoil.
    chunk[chunkCount++] = std::isfinite (x) ? x : 0.0f;
    ++samplesIn;
    if (chunkCount == chunkSize)
    {
        resampleChunk();
        chunkCount = 0;
    }

    return y;
}

void NeuralDenoiser::resampleChunk() noexcept
{
    spx_uint32_t consumed = chunkSize;
    auto produced = static_cast<spx_uint32_t> (resampled.size());
    speex_resampler_process_float (resampler.get(), 0, chunk, &consumed, resampled.data(), &produced);

    for (spx_uint32_t i = 0; i < produced; ++i)
    {
        inputFrame[inputCount++] = resampled[i];
        if (inputCount == frameSize)
        {
            queueFrameGain (measureFrame());
            inputCount = 0;
        }
    }
}

void NeuralDenoiser::queueFrameGain (float gain) noexcept
{
    // Frame f starts at 48 kHz sample 480 f, which the resampler made from the voice
    // resamplerDelay device samples earlier.
    const int64_t fromSample =
        ceilDiv (framesMeasured * frameSize * deviceRate - resamplerDelay * suppressorRate, suppressorRate);
    ++framesMeasured;

    // The latency leaves room for two frames at most; a full queue would mean a gain arriving
    // too late, which then applies at once.
    if (pendingCount == pendingSize)
    {
        frameGain = pending[pendingFirst].gain;
        pendingFirst = (pendingFirst + 1) % pendingSize;
        --pendingCount;
    }
    pending[(pendingFirst + pendingCount) % pendingSize] = {fromSample, gain};
    ++pendingCount;
}

float NeuralDenoiser::measureFrame() noexcept
{
    // The suppressor works on the 16-bit scale. A sample that is not finite is kept out of it,
    // so one bad sample cannot corrupt the network's state for good.
    for (int i = 0; i < frameSize; ++i)
    {
        const float v = inputFrame[i] * 32768.0f;
        scratchFrame[i] = std::isfinite (v) ? v : 0.0f;
    }

    state->processFrame (scratchFrame, outputFrame);

    double inputEnergy = 0.0, outputEnergy = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        inputEnergy += static_cast<double> (scratchFrame[i]) * scratchFrame[i];
        outputEnergy += static_cast<double> (outputFrame[i]) * outputFrame[i];
    }

    // The output is set against the input it was made from. Against the current frame, a
    // suppressor that lags by a frame would cut the first loud frame after a quiet one to
    // almost nothing. Not cleared by reset(): the suppressor keeps its own memory too.
    if constexpr (NoiseSuppressorBackend::latencyFrames == 1)
        std::swap (inputEnergy, previousInputEnergy);

    // A silent frame is not attenuated, and the suppressor may never boost.
    if (inputEnergy > 0.000001 && std::isfinite (outputEnergy))
        return static_cast<float> (std::clamp (std::sqrt (outputEnergy / inputEnergy), 0.0, 1.0));
    return 1.0f;
}

void NeuralDenoiser::processFrame() noexcept
{
    frameGain = measureFrame();

    // What reaches the output is the voice itself, not the network's rendition of it.
    for (int i = 0; i < frameSize; ++i)
    {
        delayQueue[writePosition] = inputFrame[i];
        writePosition = (writePosition + 1) % queueSize;
    }
    available += frameSize;
}
