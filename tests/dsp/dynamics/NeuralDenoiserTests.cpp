#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "dsp/dynamics/NeuralDenoiser.h"
#include "support/RealtimeGuard.h"
#include "support/TestSupport.h"

#if MIVORA_DENOISER_RNNOISE
#include "dsp/dynamics/RNNoiseWasmRuntime.h"
#include <wasm-rt.h>
#endif

#include <csignal>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int delay = 480; // the latency the processor reports for this stage

float dbToAmp (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Runs the denoiser over the buffer in blocks whose sizes cycle through the given list.
void processInBlocks (NeuralDenoiser& d, juce::AudioBuffer<float>& buffer, std::initializer_list<int> sizes)
{
    int pos = 0;
    auto it = sizes.begin();
    while (pos < buffer.getNumSamples())
    {
        const int len = std::min (*it, buffer.getNumSamples() - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, len);
        d.process (view);
        pos += len;
        if (++it == sizes.end())
            it = sizes.begin();
    }
}

juce::AudioBuffer<float> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> b (2, (int)left.size());
    b.copyFrom (0, 0, left.data(), (int)left.size());
    b.copyFrom (1, 0, right.data(), (int)right.size());
    return b;
}
} // namespace

namespace
{
// The suppressor hears 48 kHz; at every other rate the voice is resampled for it, and the
// delay grows by the resampler's and by the gathering of its input.
struct RateRow
{
    double rate;
    int latency;
};
constexpr RateRow rateTable[] = {{22050.0, 285}, {44100.0, 505},  {48000.0, delay},
                                 {88200.0, 973}, {96000.0, 1054}, {192000.0, 2076}};
} // namespace

TEST (NeuralDenoiser, RunsAtEveryRateWithItsOwnDelay)
{
    NeuralDenoiser d;
    EXPECT_FALSE (d.isEnabled());
    EXPECT_EQ (d.getLatencySamples(), 0);

    // Prepared again at another rate, it takes that rate's delay.
    for (const auto row :
         {rateTable[1], rateTable[2], rateTable[4], rateTable[2], rateTable[0], rateTable[5], rateTable[3]})
    {
        d.prepare (row.rate);
        EXPECT_TRUE (d.isEnabled()) << row.rate;
        EXPECT_EQ (d.getLatencySamples(), row.latency) << row.rate;
    }
}

// A denoiser that was never prepared has no suppressor to ask, so each sample passes as it is.
TEST (NeuralDenoiser, SampleBySamplePassesWhileNotEnabled)
{
    const auto x = test::noise (3 * delay, 0.3f, 5);
    NeuralDenoiser d;
    d.setAmount (100.0f);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (d.processSample (x[i]), x[i]) << "sample " << i;
}

// At every rate the delay is exactly the reported one whatever the host's block sizes, and at
// amount 0 the voice comes out unchanged (never resampled): the mono mix of the two sides, on both.
TEST (NeuralDenoiser, DelaysByExactlyItsLatency)
{
    for (const auto row : rateTable)
    {
        const int latency = row.latency;
        const int n = 4 * latency + 100;
        for (auto sizes : {std::initializer_list<int>{n}, {1}, {37, 0, 512, 479}, {480}})
        {
            for (int click : {0, 1, latency - 1, latency, 1000})
            {
                NeuralDenoiser d;
                d.prepare (row.rate);
                d.setAmount (0.0f);
                auto b = stereo (test::impulse (n, click, 1.0f), test::impulse (n, click, 0.5f));
                processInBlocks (d, b, sizes);

                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto y = test::channel (b, ch);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (y[(size_t)i], i == click + latency ? 0.75f : 0.0f)
                            << "rate " << row.rate << " click " << click << " channel " << ch << " sample " << i
                            << " first block " << *sizes.begin();
                }
            }
        }
    }
}

// What the suppressor hears is gathered in fixed chunks, so with noise being cut the output is
// the same to the bit at any host block size.
TEST (NeuralDenoiser, SameOutputAtEveryBlockSize)
{
    for (const double r : {44100.0, 96000.0})
    {
        const int n = (int)r * 2;
        auto x = test::pinkNoise (n, -30.0f, 43);
        const auto tone = test::harmonicTone (160.0, r, n, dbToAmp (-14.0f));
        for (int i = n / 2; i < n; ++i)
            x[(size_t)i] += tone[(size_t)i];

        std::vector<float> reference;
        for (auto sizes : {std::initializer_list<int>{4096}, {1}, {64}, {37, 0, 512, 479}, {2048}})
        {
            NeuralDenoiser d;
            d.prepare (r);
            d.setAmount (100.0f);
            auto b = test::toStereo (x);
            processInBlocks (d, b, sizes);
            const auto y = test::channel (b, 0);
            if (reference.empty())
            {
                reference = y;
                ASSERT_LT (test::rmsDb (y, n / 4, n / 4), test::rmsDb (x, n / 4, n / 4) - 6.0f) << "rate " << r;
            }
            else
                EXPECT_EQ (y, reference) << "rate " << r << " first block " << *sizes.begin();
        }
    }
}

TEST (NeuralDenoiser, OneChannelIsProcessedAlone)
{
    const int n = 3000;
    const auto x = test::sine (300.0, rate, n, 0.5f);
    NeuralDenoiser d;
    d.prepare (rate);
    juce::AudioBuffer<float> b (1, n);
    b.copyFrom (0, 0, x.data(), n);
    d.process (b);
    const auto y = test::channel (b, 0);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (y[(size_t)i], i < delay ? 0.0f : x[(size_t)(i - delay)]) << i;
}

// Voice-like bursts over steady hiss: in the pauses the hiss is turned down, the bursts keep
// their level. The amount blends between the two.
TEST (NeuralDenoiser, LowersTheNoiseFloorAndKeepsTheVoice)
{
    const int n = (int)(rate * 6);
    const int burst = (int)(rate * 0.5);
    auto x = test::noise (n, dbToAmp (-40.0f), 7);
    const auto tone = test::harmonicTone (180.0, rate, n, dbToAmp (-12.0f));
    for (int i = 0; i < n; ++i)
        if ((i / burst) % 2 == 1)
            x[(size_t)i] += tone[(size_t)i];

    struct Case
    {
        float amount, leastNoiseCutDb, mostNoiseCutDb;
    };
    for (const auto c : {Case{0.0f, 0.0f, 0.0f}, Case{50.0f, 3.0f, 9.0f}, Case{100.0f, 10.0f, 60.0f}})
    {
        NeuralDenoiser d;
        d.prepare (rate);
        d.setAmount (c.amount);
        auto b = test::toStereo (x);
        d.process (b);
        const auto y = test::channel (b, 0);

        // Skip the first pause and burst while the suppressor learns the noise; measure the
        // middle of each later segment, aligned for the delay.
        for (int seg = 2; seg < n / burst - 1; ++seg)
        {
            const int start = seg * burst + burst / 4;
            const float cut = test::rmsDb (x, start, burst / 2) - test::rmsDb (y, start + delay, burst / 2);
            if (seg % 2 == 0)
            {
                EXPECT_GE (cut, c.leastNoiseCutDb - 0.01f) << "amount " << c.amount << " pause " << seg;
                EXPECT_LE (cut, c.mostNoiseCutDb + 0.01f) << "amount " << c.amount << " pause " << seg;
            }
            else
            {
                EXPECT_NEAR (cut, 0.0f, 1.0f) << "amount " << c.amount << " burst " << seg;
            }
        }
    }
}

// A change of amount glides in over about 20 ms rather than stepping: on steady hiss the cut is
// barely started 1 ms after the change, about two thirds in after 20 ms and complete by 150 ms.
TEST (NeuralDenoiser, AmountChangesGlideOverTwentyMilliseconds)
{
    const int ms = (int)(rate / 1000.0);
    const int before = 2000 * ms, after = 300 * ms;
    // Pink, like most room and hiss noise: the network leaves a flat, steady white hiss at this
    // level largely alone.
    const auto x = test::pinkNoise (before + after + delay, -40.0f, 11);

    NeuralDenoiser d;
    d.prepare (rate);
    d.setAmount (0.0f);
    auto first = test::toStereo (std::vector<float> (x.begin(), x.begin() + before));
    d.process (first);
    d.setAmount (100.0f);
    auto second = test::toStereo (std::vector<float> (x.begin() + before, x.end()));
    d.process (second);
    const auto y = test::channel (second, 0);

    // Share of the input removed over a window starting t ms after the change; the output lags
    // the input by one frame.
    auto cutAt = [&] (int t, int len)
    {
        const float in = std::pow (10.0f, test::rmsDb (x, before + t * ms - delay, len * ms) / 20.0f);
        const float out = std::pow (10.0f, test::rmsDb (y, t * ms, len * ms) / 20.0f);
        return 1.0f - out / in;
    };
    const float full = cutAt (200, 50);
    ASSERT_GT (full, 0.5f) << "the suppressor should remove most of steady hiss";
    EXPECT_LT (cutAt (0, 1), 0.1f * full);
    EXPECT_NEAR (cutAt (19, 2), 0.63f * full, 0.12f * full);
    EXPECT_NEAR (cutAt (150, 50), full, 0.05f * full);
}

TEST (NeuralDenoiser, SilenceIsNotAttenuatedAndOutputStaysFinite)
{
    NeuralDenoiser d;
    d.prepare (rate);
    d.setAmount (100.0f);

    auto silent = test::toStereo (test::dc (4 * delay, 0.0f));
    d.process (silent);
    EXPECT_FLOAT_EQ (d.getFrameGain(), 1.0f);

    // One bad sample must not poison the suppressor for what follows.
    auto x = test::sine (440.0, rate, 20 * delay, 0.5f);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[11] = std::numeric_limits<float>::infinity();
    auto b = test::toStereo (x);
    d.process (b);
    const auto y = test::channel (b, 0, 8 * delay);
    EXPECT_TRUE (test::allFinite (y));
    EXPECT_GT (test::rmsDb (y), -20.0f);
}

namespace
{
// A short recorded phrase: the voice recordings that alsa-utils installs, read at test time,
// joined with pauses and taken to the given rate. Returns the clean phrase; pauses holds the
// [start, end) of each pause.
std::vector<float> recordedPhrase (double atRate, std::vector<std::pair<int, int>>& pauses)
{
    const int pause = (int)(rate * 0.6);
    std::vector<float> phrase ((size_t)pause, 0.0f);
    std::vector<std::pair<int, int>> pausesAt48k;
    juce::WavAudioFormat wav;
    for (const auto* name : {"Front_Center.wav", "Front_Left.wav", "Rear_Right.wav", "Side_Left.wav"})
    {
        const juce::File file (juce::String ("/usr/share/sounds/alsa/") + name);
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr || reader->sampleRate != rate)
            return {};
        juce::AudioBuffer<float> words (1, (int)reader->lengthInSamples);
        reader->read (&words, 0, words.getNumSamples(), 0, true, false);
        const auto* w = words.getReadPointer (0);
        phrase.insert (phrase.end(), w, w + words.getNumSamples());
        pausesAt48k.push_back ({(int)phrase.size(), (int)phrase.size() + pause});
        phrase.resize (phrase.size() + (size_t)pause, 0.0f);
    }

    const double ratio = rate / atRate;
    for (const auto& [start, end] : pausesAt48k)
        pauses.push_back ({(int)(start / ratio), (int)(end / ratio)});
    if (ratio == 1.0)
        return phrase;

    std::vector<float> resampled ((size_t)((double)phrase.size() / ratio) - 64);
    phrase.resize (phrase.size() + 256, 0.0f);
    juce::WindowedSincInterpolator interpolator;
    interpolator.process (ratio, phrase.data(), resampled.data(), (int)resampled.size());
    return resampled;
}

// Level in dB over the 10 ms windows where the recorded voice stands above the noise, read
// `lag` samples late.
float speechLevelDb (const std::vector<float>& clean, const std::vector<float>& x, double atRate, int lag,
                     float noiseDb)
{
    const int window = (int)(atRate * 0.01);
    double sum = 0.0;
    int count = 0;
    for (int start = 0; start + window + lag <= (int)clean.size(); start += window)
    {
        if (test::rmsDb (clean, start, window) < noiseDb)
            continue;
        for (int i = start + lag; i < start + lag + window; ++i)
            sum += (double)x[(size_t)i] * x[(size_t)i];
        count += window;
    }
    return (float)(10.0 * std::log10 (sum / std::max (count, 1)));
}
} // namespace

// The suppressor on real speech in pink noise, at its own rate and resampled for it: the noise
// in the pauses goes down by a measured amount while the words keep their level.
TEST (NeuralDenoiser, RecordedSpeechInNoise)
{
    // The network removes far more than the fallback suppressor and keeps the voice closer.
    const bool network = std::string (NoiseSuppressorBackend::getName()) == "RNNoise";
    const float leastPauseCutDb = network ? 12.0f : 5.0f;
    const float mostSpeechChangeDb = network ? 1.5f : 2.0f;

    for (const double atRate : {48000.0, 44100.0, 96000.0})
    {
        std::vector<std::pair<int, int>> pauses;
        const auto clean = recordedPhrase (atRate, pauses);
        ASSERT_FALSE (clean.empty()) << "the voice recordings of alsa-utils are missing";

        auto noisy = clean;
        const auto hiss = test::pinkNoise ((int)clean.size(), -25.0f, 17);
        for (size_t i = 0; i < noisy.size(); ++i)
            noisy[i] += hiss[i];

        for (float amount : {0.0f, 100.0f})
        {
            NeuralDenoiser d;
            d.prepare (atRate);
            d.setAmount (amount);
            const int lag = d.getLatencySamples();
            auto padded = noisy;
            padded.resize (padded.size() + (size_t)lag, 0.0f); // room for the delayed tail
            auto b = test::toStereo (padded);
            processInBlocks (d, b, {512});
            const auto y = test::channel (b, 0);
            SCOPED_TRACE ("rate " + std::to_string (atRate) + " amount " + std::to_string (amount));

            // The middle of each pause, away from the words' edges and the 20 ms glides.
            for (const auto& [start, end] : pauses)
            {
                const int from = start + (int)(atRate * 0.1), length = end - start - (int)(atRate * 0.2);
                const float cut = test::rmsDb (noisy, from, length) - test::rmsDb (y, from + lag, length);
                if (amount == 0.0f)
                    EXPECT_NEAR (cut, 0.0f, 0.01f) << "pause at " << start;
                else
                    EXPECT_GE (cut, leastPauseCutDb) << "pause at " << start;
            }

            // The words where they stand above the noise: at amount 0 as they came in, at 100 at
            // the level they were recorded at.
            const float reference = speechLevelDb (clean, amount == 0.0f ? noisy : clean, atRate, 0, -25.0f);
            const float speechChange = speechLevelDb (clean, y, atRate, lag, -25.0f) - reference;
            EXPECT_LE (std::abs (speechChange), amount == 0.0f ? 0.01f : mostSpeechChangeDb);
        }
    }
}

// A voice that gets louder from one frame to the next keeps its level. The suppressor's output
// lags its input by a frame; measured against the wrong frame, the first loud frame would be
// cut by about the size of the step.
TEST (NeuralDenoiser, AVoiceGettingLouderIsNotCutAtTheStep)
{
    if (NoiseSuppressorBackend::latencyFrames == 0)
        GTEST_SKIP() << "the suppressor in this build does not lag";

    const int step = 100 * delay; // on a frame boundary, after a second of the quiet voice
    const int n = step + 20 * delay;
    auto x = test::harmonicTone (150.0, rate, n, dbToAmp (-36.0f));
    const auto hiss = test::pinkNoise (n, -60.0f, 41);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = x[(size_t)i] * (i < step ? 1.0f : dbToAmp (24.0f)) + hiss[(size_t)i];

    NeuralDenoiser d;
    d.prepare (rate);
    d.setAmount (100.0f);
    auto b = test::toStereo (x);
    d.process (b);
    const auto y = test::channel (b, 0);

    for (int frame = 0; frame < 4; ++frame)
    {
        const int start = step + frame * delay;
        EXPECT_GT (test::rmsDb (y, start + delay, delay) - test::rmsDb (x, start, delay), -1.5f) << "frame " << frame;
    }
}

// Far beyond full scale: the frame is measured at a level the suppressor knows, it does not
// boost, and the suppressor still works on what follows.
TEST (NeuralDenoiser, FramesBeyondFullScaleKeepTheSuppressorWorking)
{
    NeuralDenoiser d;
    d.prepare (rate);
    d.setAmount (100.0f);

    auto loud = test::toStereo (test::noise (10 * delay, 1.0e6f, 23));
    d.process (loud);
    EXPECT_TRUE (test::allFinite (loud));
    EXPECT_LE (d.getFrameGain(), 1.0f);

    auto hiss = test::toStereo (test::pinkNoise (100 * delay, -40.0f, 29));
    d.process (hiss);
    const bool network = std::string (NoiseSuppressorBackend::getName()) == "RNNoise";
    EXPECT_LT (d.getFrameGain(), network ? 0.3f : 0.9f);
}

// One suppressor per denoiser, each with its own state: two instances fed the same audio give
// the same result, whatever a third one is doing in between.
TEST (NeuralDenoiser, InstancesKeepTheirOwnState)
{
    const auto x = test::pinkNoise (20 * delay, -30.0f, 31);
    const auto other = test::sine (300.0, rate, 20 * delay, 0.5f);
    NeuralDenoiser a, b, c;
    for (auto* d : {&a, &b, &c})
    {
        d->prepare (rate);
        d->setAmount (100.0f);
    }
    auto bufferA = test::toStereo (x), bufferB = test::toStereo (x), bufferC = test::toStereo (other);
    processInBlocks (a, bufferA, {480});
    for (int i = 0; i < 20; ++i)
    {
        juce::AudioBuffer<float> viewB (bufferB.getArrayOfWritePointers(), 2, i * delay, delay);
        juce::AudioBuffer<float> viewC (bufferC.getArrayOfWritePointers(), 2, i * delay, delay);
        b.process (viewB);
        c.process (viewC);
    }
    EXPECT_EQ (test::channel (bufferA, 0), test::channel (bufferB, 0));
}

TEST (NoiseSuppressorBackend, FrameCallNeitherAllocatesNorLocks)
{
    NoiseSuppressorBackend backend;
    ASSERT_TRUE (backend.isValid());
    const auto x = test::pinkNoise (NoiseSuppressorBackend::frameSize * 20, -20.0f, 37);
    float in[NoiseSuppressorBackend::frameSize], out[NoiseSuppressorBackend::frameSize];
    for (int f = 0; f < 20; ++f)
    {
        for (int i = 0; i < NoiseSuppressorBackend::frameSize; ++i)
            in[i] = x[(size_t)(f * NoiseSuppressorBackend::frameSize + i)] * 32768.0f;
        RealtimeGuard guard;
        backend.processFrame (in, out);
        EXPECT_EQ (guard.allocations(), 0) << "frame " << f;
        EXPECT_EQ (guard.locks(), 0) << "frame " << f;
    }
}

// A plug-in must never take over the host's crash handling: creating and running suppressors
// leaves SIGSEGV and SIGBUS with whatever handler the host had.
TEST (NoiseSuppressorBackend, LeavesTheHostsSignalHandlersAlone)
{
#if MIVORA_DENOISER_RNNOISE
    EXPECT_EQ (mivora_wasm_uses_signal_handler(), 0);
#endif
    struct sigaction hostAction
    {
    }, previousSegv{}, previousBus{};
    hostAction.sa_handler = [] (int) {};
    sigemptyset (&hostAction.sa_mask);
    ASSERT_EQ (sigaction (SIGSEGV, &hostAction, &previousSegv), 0);
    ASSERT_EQ (sigaction (SIGBUS, &hostAction, &previousBus), 0);

    {
        NoiseSuppressorBackend first, second;
        float in[NoiseSuppressorBackend::frameSize] = {}, out[NoiseSuppressorBackend::frameSize];
        in[7] = 1000.0f;
        first.processFrame (in, out);
        second.processFrame (in, out);
    }

    struct sigaction segv
    {
    }, bus{};
    sigaction (SIGSEGV, &previousSegv, &segv);
    sigaction (SIGBUS, &previousBus, &bus);
    EXPECT_EQ (segv.sa_handler, hostAction.sa_handler);
    EXPECT_EQ (bus.sa_handler, hostAction.sa_handler);
}

// A trap inside the module (an out-of-bounds access, say) comes back as a failed call on the
// thread that made it, rather than taking the host down.
TEST (NoiseSuppressorBackend, ATrapInsideTheModuleIsCaught)
{
#if MIVORA_DENOISER_RNNOISE
    int reached = 0;
    EXPECT_EQ (mivora_wasm_call_guarded ([] (void* r) { *static_cast<int*> (r) = 1; }, &reached), 1);
    EXPECT_EQ (reached, 1);

    EXPECT_EQ (mivora_wasm_call_guarded (
                   [] (void* r)
                   {
                       *static_cast<int*> (r) = 2;
                       wasm_rt_trap (WASM_RT_TRAP_OOB);
                   },
                   &reached),
               0);
    EXPECT_EQ (reached, 2);

    // Still usable afterwards.
    EXPECT_EQ (mivora_wasm_call_guarded ([] (void* r) { *static_cast<int*> (r) = 3; }, &reached), 1);
    EXPECT_EQ (reached, 3);
#else
    GTEST_SKIP() << "built with the SpeexDSP suppressor";
#endif
}
