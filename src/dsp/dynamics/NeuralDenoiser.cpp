#include "dsp/dynamics/NeuralDenoiser.h"

#include <algorithm>
#include <cmath>

void NeuralDenoiser::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    const bool at48k = juce::approximatelyEqual (sampleRate, NoiseSuppressorBackend::sampleRate);

    if (at48k && state == nullptr)
    {
        state = std::make_unique<NoiseSuppressorBackend>();
        if (!state->isValid())
            state.reset();
    }

    // Without a working suppressor there is nothing to measure, so the stage stays out of the
    // way (no delay, no gain) rather than pretend to reduce noise.
    enabled = at48k && state != nullptr;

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
    // Without a suppressor (another rate, or none could be made) there is no frame to measure:
    // the sample passes, as it does through process().
    if (!enabled)
        return x;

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

void NeuralDenoiser::processFrame() noexcept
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
        frameGain = static_cast<float> (std::clamp (std::sqrt (outputEnergy / inputEnergy), 0.0, 1.0));
    else
        frameGain = 1.0f;

    // What reaches the output is the voice itself, not the network's rendition of it.
    for (int i = 0; i < frameSize; ++i)
    {
        delayQueue[writePosition] = inputFrame[i];
        writePosition = (writePosition + 1) % queueSize;
    }
    available += frameSize;
}
