#include "soundboard/PadResampler.h"

#include <speex/speex_resampler.h>

#include <cstring>
#include <limits>

namespace
{
// SpeexDSP's quality 6: a 96-tap Kaiser-windowed sinc (longer in proportion when it lowers the
// rate) that keeps aliases and images more than 100 dB down, at a third of the cost of its
// best quality, so that one reader thread resamples twelve streamed pads with ease.
constexpr int resamplerQuality = 6;
} // namespace

struct PadResampler::State
{
    explicit State (SpeexResamplerState* s) noexcept : speex (s) {}
    ~State() { speex_resampler_destroy (speex); }
    SpeexResamplerState* speex;
};

PadResampler::PadResampler() = default;
PadResampler::~PadResampler() = default;

bool PadResampler::setUp (int numChannels, int newFileRate, int newDeviceRate)
{
    state.reset();
    if (numChannels < 1 || newFileRate <= 0 || newDeviceRate <= 0)
        return false;

    int error = 0;
    auto* speex =
        speex_resampler_init (static_cast<spx_uint32_t> (numChannels), static_cast<spx_uint32_t> (newFileRate),
                              static_cast<spx_uint32_t> (newDeviceRate), resamplerQuality, &error);
    if (speex == nullptr || error != RESAMPLER_ERR_SUCCESS)
    {
        if (speex != nullptr)
            speex_resampler_destroy (speex);
        return false;
    }

    state = std::make_unique<State> (speex);
    channels = numChannels;
    fileRate = newFileRate;
    deviceRate = newDeviceRate;
    spx_uint32_t ratioNum = 1, ratioDen = 1;
    speex_resampler_get_ratio (speex, &ratioNum, &ratioDen);
    num = ratioNum;
    den = ratioDen;
    filterLength = 2 * speex_resampler_get_input_latency (speex);
    dropLeft = 0;
    return true;
}

juce::int64 PadResampler::outputLength (juce::int64 fileFrames, int fileRate, int deviceRate) noexcept
{
    if (fileFrames <= 0 || fileRate <= 0 || deviceRate <= 0)
        return 0;
    return (fileFrames * deviceRate + fileRate - 1) / fileRate;
}

juce::int64 PadResampler::restart (juce::int64 outputFrame) noexcept
{
    if (state == nullptr)
        return 0;

    speex_resampler_reset_mem (state->speex);
    // The first output then sits on the first frame fed, with silence assumed before it.
    speex_resampler_skip_zeros (state->speex);

    // Outputs whose filter reaches back before the first frame fed are dropped. The run starts
    // on an output whose place in the file is a whole frame, so it keeps the exact grid.
    const auto reach = (static_cast<juce::int64> (filterLength / 2) + 2) * den / num + 2;
    auto start = juce::jmax<juce::int64> (0, outputFrame - reach);
    start -= start % den;
    dropLeft = juce::jmax<juce::int64> (0, outputFrame - start);
    return start / den * num;
}

int PadResampler::maxOutputsFor (int inFrames, int fileRate, int deviceRate) noexcept
{
    return static_cast<int> ((static_cast<juce::int64> (juce::jmax (0, inFrames)) * deviceRate + fileRate - 1) /
                             juce::jmax (1, fileRate)) +
           2;
}

int PadResampler::process (const float* const* in, int inFrames, float* const* out, int outCapacity) noexcept
{
    if (state == nullptr)
        return 0;

    int consumed = 0, produced = 0;
    while (consumed < inFrames && produced < outCapacity)
    {
        spx_uint32_t taken = 0, given = 0;
        for (int c = 0; c < channels; ++c)
        {
            // Every channel takes and gives the same number of frames: they share the rates.
            auto inLength = static_cast<spx_uint32_t> (inFrames - consumed);
            auto outLength = static_cast<spx_uint32_t> (outCapacity - produced);
            speex_resampler_process_float (state->speex, static_cast<spx_uint32_t> (c), in[c] + consumed, &inLength,
                                           out[c] + produced, &outLength);
            taken = inLength;
            given = outLength;
        }
        if (taken == 0 && given == 0)
            break;
        consumed += static_cast<int> (taken);
        produced += static_cast<int> (given);

        // What came before the wanted frame is let go.
        const auto dropped = static_cast<int> (juce::jmin<juce::int64> (dropLeft, produced));
        if (dropped > 0)
        {
            for (int c = 0; c < channels; ++c)
                std::memmove (out[c], out[c] + dropped, static_cast<size_t> (produced - dropped) * sizeof (float));
            produced -= dropped;
            dropLeft -= dropped;
        }
    }
    return produced;
}
