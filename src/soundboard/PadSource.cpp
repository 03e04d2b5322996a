#include "soundboard/PadSource.h"

#include <cmath>

namespace
{
// Hands a decoded buffer to the framework's resampler without copying it.
class ConstBufferSource final : public juce::AudioSource
{
public:
    explicit ConstBufferSource (const juce::AudioBuffer<float>& b) : buffer (b) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        const int available = juce::jlimit (0, info.numSamples, buffer.getNumSamples() - position);

        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
        {
            const int src = juce::jmin (c, buffer.getNumChannels() - 1);
            if (available > 0)
                info.buffer->copyFrom (c, info.startSample, buffer, src, position, available);
            if (available < info.numSamples)
                info.buffer->clear (c, info.startSample + available, info.numSamples - available);
        }

        position += info.numSamples;
    }

private:
    const juce::AudioBuffer<float>& buffer;
    int position = 0;
};

std::shared_ptr<const juce::AudioBuffer<float>> resample (const juce::AudioBuffer<float>& source, double sourceRate,
                                                          double targetRate)
{
    const int channels = source.getNumChannels();
    const double ratio = sourceRate / targetRate;
    const auto outLength = static_cast<int> (std::ceil (static_cast<double> (source.getNumSamples()) / ratio));

    auto result = std::make_shared<juce::AudioBuffer<float>> (channels, juce::jmax (1, outLength));
    result->clear();

    ConstBufferSource reader (source);
    juce::ResamplingAudioSource resampler (&reader, false, channels);
    resampler.setResamplingRatio (ratio);

    constexpr int chunk = 4096;
    resampler.prepareToPlay (chunk, targetRate);

    for (int start = 0; start < outLength; start += chunk)
    {
        const juce::AudioSourceChannelInfo info (result.get(), start, juce::jmin (chunk, outLength - start));
        resampler.getNextAudioBlock (info);
    }

    resampler.releaseResources();
    return result;
}
} // namespace

std::unique_ptr<PadSource> PadSource::decode (juce::AudioFormatManager& formats, const juce::File& file,
                                              double deviceRate)
{
    if (!file.existsAsFile())
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    const double fileRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // Headers are not to be trusted: a corrupt file may claim any rate or length.
    if (!std::isfinite (fileRate) || fileRate < 1000.0 || fileRate > 768000.0 || reader->numChannels < 1 ||
        length <= 0 || static_cast<double> (length) > maxFileSeconds * fileRate)
        return nullptr;

    try
    {
        const int channels = juce::jmin (2, static_cast<int> (reader->numChannels));
        auto decoded = std::make_shared<juce::AudioBuffer<float>> (channels, static_cast<int> (length));
        decoded->clear();

        if (!reader->read (decoded.get(), 0, static_cast<int> (length), 0, true, channels > 1))
            return nullptr;

        // A damaged float file may hold NaN or infinities; they would poison the whole output.
        for (int c = 0; c < channels; ++c)
        {
            auto* samples = decoded->getWritePointer (c);
            for (int i = 0; i < decoded->getNumSamples(); ++i)
                if (!std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }

        auto source = std::make_unique<PadSource>();
        source->decoded = decoded;
        source->decodedRate = fileRate;
        source->playback = fileRate == deviceRate ? decoded : resample (*decoded, fileRate, deviceRate);
        source->playbackRate = deviceRate;
        return source;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::unique_ptr<PadSource> PadSource::resampledTo (double deviceRate) const
{
    try
    {
        auto source = std::make_unique<PadSource> (*this);
        source->playback = decodedRate == deviceRate ? decoded : resample (*decoded, decodedRate, deviceRate);
        source->playbackRate = deviceRate;
        return source;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
