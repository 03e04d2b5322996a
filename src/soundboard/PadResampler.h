#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Band-limited conversion of a pad file's frames to the device rate (SpeexDSP's windowed-sinc
// resampler at its best quality): what lies above the lower rate's Nyquist is filtered out
// instead of folding back as an alias.
//
// Output frame k lies at file frame k * fileRate / deviceRate exactly, wherever a run starts,
// so a run started at any output frame joins the frames of any other run sample for sample.
// Not real-time: it allocates when set up; one thread at a time.
class PadResampler final
{
public:
    PadResampler();
    ~PadResampler();

    // False when the rates are unusable or memory runs out.
    bool setUp (int numChannels, int fileRate, int deviceRate);
    bool isSetUp() const noexcept { return state != nullptr; }
    int getFileRate() const noexcept { return fileRate; }
    int getDeviceRate() const noexcept { return deviceRate; }

    // The file's length in output frames.
    static juce::int64 outputLength (juce::int64 fileFrames, int fileRate, int deviceRate) noexcept;

    // Starts a run whose first output is the given frame; returns the file frame to feed from
    // (a little before, so the filter is full of real frames by then; what it gives before the
    // wanted frame is dropped).
    juce::int64 restart (juce::int64 outputFrame) noexcept;

    // Outputs that inFrames frames can give at most.
    static int maxOutputsFor (int inFrames, int fileRate, int deviceRate) noexcept;

    // Feeds inFrames frames of each channel; returns how many output frames it wrote. With room
    // for maxOutputsFor (inFrames, ...) it takes all of them.
    int process (const float* const* in, int inFrames, float* const* out, int outCapacity) noexcept;

private:
    struct State;
    std::unique_ptr<State> state;
    int channels = 0;
    int fileRate = 0, deviceRate = 0;
    // The ratio in lowest terms: file frames per device frame is num / den.
    juce::int64 num = 1, den = 1;
    int filterLength = 0;
    juce::int64 dropLeft = 0;

    JUCE_DECLARE_NON_COPYABLE (PadResampler)
};
