#include "dsp/dynamics/NoiseSuppressorBackend.h"

#include <algorithm>
#include <cmath>

#if MIVORA_DENOISER_RNNOISE
#include "dsp/dynamics/RNNoiseWasmRuntime.h"
#include "rnnoise_wasm.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#elif MIVORA_DENOISER_SPEEXDSP
#include <speex/speex_preprocess.h>
#else
#error "No noise suppressor selected: define MIVORA_DENOISER_RNNOISE or MIVORA_DENOISER_SPEEXDSP"
#endif

#if MIVORA_DENOISER_RNNOISE

// What the module imports: its environment. It only needs to reach its own memory.
struct Z_a_instance_t
{
    wasm_rt_memory_t* memory;
};

// The module's two imports, named as the translated code calls them.

// Emscripten's heap growth: the memory grows to hold requestedBytes; 1 on success, 0 otherwise.
// The network allocates only when it is created, so this never runs while processing.
u32 Z_aZ_a (Z_a_instance_t* env, u32 requestedBytes)
{
    auto* memory = env->memory;
    if (requestedBytes <= memory->size)
        return 1;

    constexpr uint64_t pageSize = 65536;
    const uint64_t pages = (static_cast<uint64_t> (requestedBytes) + pageSize - 1) / pageSize;
    if (pages > memory->max_pages)
        return 0;

    return wasm_rt_grow_memory (memory, static_cast<uint32_t> (pages - memory->pages)) == UINT32_MAX ? 0 : 1;
}

// Emscripten's large copy: count bytes from src to dest, both inside the module's memory.
void Z_aZ_b (Z_a_instance_t* env, u32 dest, u32 src, u32 count)
{
    auto* memory = env->memory;
    if (static_cast<uint64_t> (dest) + count > memory->size || static_cast<uint64_t> (src) + count > memory->size)
        wasm_rt_trap (WASM_RT_TRAP_OOB);

    std::memmove (memory->data + dest, memory->data + src, count);
}

struct NoiseSuppressorBackend::Module
{
    Z_rnnoise_instance_t instance{};
    Z_a_instance_t environment{};
    bool instantiated = false;
    bool trapped = false; // after a trap the module's own state can no longer be trusted

    // Addresses inside the module's memory.
    u32 denoiseState = 0;
    u32 inputFrame = 0;
    u32 outputFrame = 0;

    template <typename Fn>
    bool call (Fn&& fn) noexcept
    {
        if (trapped)
            return false;

        using Call = std::remove_reference_t<Fn>;
        auto thunk = [] (void* context) { (*static_cast<Call*> (context))(); };
        trapped = mivora_wasm_call_guarded (thunk, &fn) == 0;
        return !trapped;
    }

    bool holdsFrameAt (u32 address) const noexcept
    {
        return address != 0 && static_cast<uint64_t> (address) + frameSize * sizeof (float) <= instance.w2c_c.size;
    }
};

NoiseSuppressorBackend::NoiseSuppressorBackend()
{
    static std::once_flag moduleInitialised;
    std::call_once (moduleInitialised,
                    []
                    {
                        wasm_rt_init();
                        Z_rnnoise_init_module();
                    });

    auto module = std::make_unique<Module>();
    auto& m = *module;
    m.environment.memory = &m.instance.w2c_c;

    m.call (
        [&]
        {
            Z_rnnoise_instantiate (&m.instance, &m.environment);
            m.instantiated = true;
        });
    if (!m.instantiated)
    {
        Z_rnnoise_free (&m.instance); // whatever was allocated before the trap
        return;
    }

    // The module's start-up (its static constructors), then one state with the built-in
    // weights (no model argument) and the two frame buffers inside the module's memory.
    m.call ([&] { Z_rnnoiseZ_d (&m.instance); });
    m.call ([&] { m.denoiseState = Z_rnnoiseZ_f (&m.instance, 0); });
    m.call ([&] { m.inputFrame = Z_rnnoiseZ_g (&m.instance, frameSize * sizeof (float)); });
    m.call ([&] { m.outputFrame = Z_rnnoiseZ_g (&m.instance, frameSize * sizeof (float)); });

    if (m.trapped || m.denoiseState == 0 || !m.holdsFrameAt (m.inputFrame) || !m.holdsFrameAt (m.outputFrame))
    {
        Z_rnnoise_free (&m.instance);
        return;
    }

    state = module.release();
}

NoiseSuppressorBackend::~NoiseSuppressorBackend()
{
    if (state == nullptr)
        return;

    auto& m = *state;
    m.call ([&] { Z_rnnoiseZ_h (&m.instance, m.denoiseState); });
    Z_rnnoise_free (&m.instance);
    delete state;
}

void NoiseSuppressorBackend::processFrame (const float* input, float* output) noexcept
{
    auto& m = *state;

    // The network was trained on 16-bit audio: a frame beyond full scale is brought into range
    // and scaled back afterwards, so the gain measured from it stays a ratio of the real levels.
    float peak = 0.0f;
    for (int i = 0; i < frameSize; ++i)
        peak = std::max (peak, std::abs (input[i]));
    const float scale = peak > 32768.0f ? 32768.0f / peak : 1.0f;

    // The buffers' addresses were checked at creation, and the memory never shrinks.
    auto* in = reinterpret_cast<float*> (m.instance.w2c_c.data + m.inputFrame);
    for (int i = 0; i < frameSize; ++i)
        in[i] = input[i] * scale;

    // The voice probability it returns is not used.
    const bool done = m.call ([&] { Z_rnnoiseZ_j (&m.instance, m.denoiseState, m.outputFrame, m.inputFrame); });

    if (!done)
    {
        // A module that trapped passes the frame unchanged: no noise reduction, but no harm.
        std::copy (input, input + frameSize, output);
        return;
    }

    const auto* out = reinterpret_cast<const float*> (m.instance.w2c_c.data + m.outputFrame);
    const float unscale = 1.0f / scale;
    for (int i = 0; i < frameSize; ++i)
        output[i] = out[i] * unscale;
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
