#include "dsp/NoiseSuppressorBackend.h"

#include <algorithm>
#include <cmath>

#if MIVORA_DENOISER_RNNOISE
#include <rnnoise.h>
#elif MIVORA_DENOISER_SPEEXDSP
#include <speex/speex_preprocess.h>
#else
#error "No noise suppressor selected: define MIVORA_DENOISER_RNNOISE or MIVORA_DENOISER_SPEEXDSP"
#endif

#if MIVORA_DENOISER_RNNOISE

NoiseSuppressorBackend::NoiseSuppressorBackend() : state (rnnoise_create (nullptr)) // built-in weights
{
}

NoiseSuppressorBackend::~NoiseSuppressorBackend()
{
    if (state != nullptr)
        rnnoise_destroy (static_cast<DenoiseState*> (state));
}

void NoiseSuppressorBackend::processFrame (const float* input, float* output) noexcept
{
    // RNNoise already works on floats at the 16-bit scale; its voice probability is not needed.
    rnnoise_process_frame (static_cast<DenoiseState*> (state), output, input);
}

const char* NoiseSuppressorBackend::getName() noexcept
{
    return "RNNoise";
}

#elif MIVORA_DENOISER_SPEEXDSP

NoiseSuppressorBackend::NoiseSuppressorBackend()
    : state (speex_preprocess_state_init (frameSize, static_cast<int> (sampleRate)))
{
    if (state == nullptr)
        return;

    auto* st = static_cast<SpeexPreprocessState*> (state);
    spx_int32_t on = 1, off = 0;
    speex_preprocess_ctl (st, SPEEX_PREPROCESS_SET_DENOISE, &on);
    // Only the noise suppression is wanted (voice detection is off by default): a gain control
    // or reverb removal would change the output energy for reasons other than noise and so skew
    // the gain measured from it.
    speex_preprocess_ctl (st, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl (st, SPEEX_PREPROCESS_SET_DEREVERB, &off);
}

NoiseSuppressorBackend::~NoiseSuppressorBackend()
{
    if (state != nullptr)
        speex_preprocess_state_destroy (static_cast<SpeexPreprocessState*> (state));
}

void NoiseSuppressorBackend::processFrame (const float* input, float* output) noexcept
{
    // The preprocessor takes 16-bit frames. A frame that would clip is scaled into range first
    // and back afterwards: clipping would throw energy away and read as suppressed noise.
    float peak = 0.0f;
    for (int i = 0; i < frameSize; ++i)
        peak = std::max (peak, std::abs (input[i]));

    const float scale = peak > 32767.0f ? 32767.0f / peak : 1.0f;

    for (int i = 0; i < frameSize; ++i)
    {
        const float v = std::clamp (std::round (input[i] * scale), -32768.0f, 32767.0f);
        pcm[i] = static_cast<int16_t> (v == v ? v : 0.0f);
    }

    speex_preprocess_run (static_cast<SpeexPreprocessState*> (state), pcm);

    const float unscale = 1.0f / scale;
    for (int i = 0; i < frameSize; ++i)
        output[i] = static_cast<float> (pcm[i]) * unscale;
}

const char* NoiseSuppressorBackend::getName() noexcept
{
    return "SpeexDSP";
}

#endif
