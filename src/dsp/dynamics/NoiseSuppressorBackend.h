#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The one doorway to the speech noise suppressor linked into the build: the RNNoise network
// (its WebAssembly build translated to C, one module instance with its own memory per backend)
// when the build could obtain it, SpeexDSP's preprocessor otherwise. It works on fixed
// 480-sample frames at 48 kHz, with samples on the 16-bit scale (full scale = 32768).
// Construction creates the suppressor's state and allocates; processing a frame never does.
class NoiseSuppressorBackend final
{
public:
    static constexpr int frameSize = 480;
    static constexpr double sampleRate = 48000.0;
#if MIVORA_DENOISER_RNNOISE
    // Frames by which the output lags the input. RNNoise's analysis windows span two frames, so
    // each output frame is the denoised previous input frame.
    static constexpr int latencyFrames = 1;
#else
    static constexpr int latencyFrames = 0;
#endif

    NoiseSuppressorBackend();
    ~NoiseSuppressorBackend();

    // False when the suppressor could not create its state; such a backend must not be used.
    bool isValid() const noexcept
    {
        return state != nullptr;
    }

    // Suppresses noise in one frame: input and output hold frameSize samples each.
    void processFrame (const float* input, float* output) noexcept;

    // Name of the suppressor in use, for diagnostics.
    static const char* getName() noexcept;

private:
#if MIVORA_DENOISER_RNNOISE
    struct Module;
    Module* state = nullptr;
#else
    void* state = nullptr;
#endif
#if MIVORA_DENOISER_SPEEXDSP
    int16_t pcm[frameSize] = {};
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseSuppressorBackend)
};
