// What every audio module promises the chain, checked over one table of modules: each module's
// Contract gives its extreme settings, how it is prepared and what it must still sound like there.
#include <gtest/gtest.h>

#include "chain/StageTestSupport.h"
#include "chain/TextureStage.h"
#include "core/InstrumentEqCategory.h"
#include "dsp/TextureTestHelpers.h"
#include "dsp/dynamics/DeEsser.h"
#include "dsp/dynamics/VocalCompressor.h"
#include "dsp/filters/AirExciter.h"
#include "dsp/filters/CharacterEqualizer.h"
#include "dsp/filters/VoiceFilter.h"
#include "dsp/instrument/InstrumentEqualizer.h"
#include "dsp/instrument/InstrumentPreamp.h"
#include "dsp/instrument/InstrumentReverb.h"
#include "dsp/motion/MotionShimmer.h"
#include "dsp/motion/MotionSweep.h"
#include "dsp/motion/VoiceDoubler.h"
#include "dsp/blocks/DspUtils.h"
#include "dsp/pitch/PitchStereo.h"
#include "dsp/space/ModulatedReverb.h"
#include "dsp/space/StereoDelay.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using texture_test::maxAbsDifference;
using texture_test::notANumber;

// The shared rate list copied into a vector, so a Contract's rates() can return it directly.
const std::vector<double> allRates (std::begin (texture_test::allRates), std::end (texture_test::allRates));

// One way to set a module up at a rate: prepared and given its settings, in the order the chain
// does it (some settings are given before prepare, some after).
template <typename Module>
struct Setting
{
    // Shown in the failure trace, with the rate, to name the case.
    std::string name;
    // Does the whole preparation, so each test calls it once on a freshly made module.
    std::function<void (Module&, double rate)> setUp;
};

// What the loud run at an extreme setting must still sound like: finite always; below a peak and
// above a level where the module promises it.
struct Bounds
{
    // Channel whose peak is checked against peakBelowDb.
    int peakChannel = 0;
    // An infinite limit means no peak check; only finiteness is asserted.
    float peakBelowDb = std::numeric_limits<float>::infinity();
    int levelChannel = 0;
    // The RMS level is measured from this many seconds in, which skips a module's start-up.
    double levelFromSeconds = 0.0;
    // Minus infinity turns the level check off, since the test only runs it when the value is
    // finite.
    float levelAboveDb = -std::numeric_limits<float>::infinity();
};

// Modules that take the framework's replacing context.
template <typename Module>
struct BlockModule
{
    // Sends the buffer through test::process; modules with another call style write their own
    // process.
    static void process (Module& module, juce::AudioBuffer<float>& buffer) { test::process (module, buffer); }
    // No extra state to check after the loud run.
    static void checkState (const Module&, double) {}
};

// Runs the module over the buffer in blocks that follow the pattern round and round (an empty
// pattern: the whole buffer at once; zeros in it are empty blocks).
template <typename Contract, typename Module>
void processInPattern (Module& module, juce::AudioBuffer<float>& buffer, const std::vector<int>& pattern)
{
    // An empty pattern runs the whole buffer as one block; a reference run uses this.
    if (pattern.empty())
    {
        Contract::process (module, buffer);
        return;
    }
    // k walks the pattern round and round, and pos only advances by what was processed. With {1,
    // 17, 511, 0, 1300, 64}, the blocks are 1, 17 and 511 samples, then an empty block, then 1300
    // and 64, then the pattern repeats.
    for (int pos = 0, k = 0; pos < buffer.getNumSamples(); ++k)
    {
        // The last block is cut to the samples left, so the buffer's end is never passed.
        const int n = std::min (pattern[(size_t)k % pattern.size()], buffer.getNumSamples() - pos);
        // A view onto the same channel data starting at pos, so the module writes the result into
        // buffer in place.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, n);
        Contract::process (module, view);
        pos += n;
    }
}

// Stereo noise built by the test helpers; the seed lets a test feed identical input to two
// modules.
juce::AudioBuffer<float> loudNoise (int numSamples, float amplitude = 1.0f, int seed = 1)
{
    return test::toStereo (test::noise (numSamples, amplitude, seed));
}

// Only declared, so each type listed in a typed suite below needs its own specialisation. Every
// module gives name, process, checkState, rates, extremes, loud, loudBlocks and bounds. The
// block-size suite also needs the block* members, referenceBlocks and blockTolerance. The NaN
// suite needs spoilable, spoil and spoilInput, and the mono suite needs monoRate, monoSetting and
// monoInput.
template <typename Module>
struct Contract;

// ---- dynamics -------------------------------------------------------------------------------

template <>
struct Contract<VocalCompressor>
{
    // Used as the typed test's name through ContractNames.
    static constexpr const char* name = "VocalCompressor";
    // Through its block call, which runs the compressor's runs as the oversampled Control chain
    // does (empty and one-channel blocks included).
    static void process (VocalCompressor& c, juce::AudioBuffer<float>& buffer)
    {
        // The buffer is wrapped in an AudioBlock and run through a replacing context.
        juce::dsp::AudioBlock<float> block (buffer);
        c.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    static void checkState (const VocalCompressor&, double) {}

    // The compressor is run only at 44.1 kHz and above.
    static std::vector<double> rates() { return {44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0}; }
    static std::vector<Setting<VocalCompressor>> extremes()
    {
        std::vector<Setting<VocalCompressor>> s;
        // One setting per curve, each with macro and colour at 100.
        for (int curve = 0; curve < numCompressorCurves; ++curve)
            s.push_back ({"curve " + std::to_string (curve), [curve] (VocalCompressor& c, double rate)
                          {
                              c.prepare (test::processSpec (rate));
                              c.setCurve (curve);
                              c.setMacro (100.0f);
                              c.setColour (100.0f);
                          }});
        return s;
    }
    static juce::AudioBuffer<float> loud (double rate, int)
    {
        // A 300 Hz sine at amplitude 1.5, above full scale, for 0.2 s.
        return test::toStereo (test::sine (300.0, rate, (int)(rate * 0.2), 1.5f));
    }
    static std::vector<int> loudBlocks() { return {}; }
    // There is no peak limit, but channel 0's RMS from 0.1 s on must stay above -20 dB, so the
    // compressor may not crush the voice to near silence.
    static Bounds bounds() { return {0, std::numeric_limits<float>::infinity(), 0, 0.1, -20.0f}; }
};

template <>
struct Contract<DeEsser> : BlockModule<DeEsser>
{
    static constexpr const char* name = "DeEsser";
    static std::vector<double> rates() { return {44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0}; }
    static std::vector<Setting<DeEsser>> extremes()
    {
        std::vector<Setting<DeEsser>> s;
        // Both the cut mode and the listen mode, with amount at full and the band at 12 kHz.
        for (bool listen : {false, true})
            s.push_back ({listen ? "listen" : "cut", [listen] (DeEsser& d, double rate)
                          {
                              d.prepare (test::processSpec (rate, 1));
                              d.setAmount (100.0f);
                              d.setFrequency (12000.0f);
                              d.setListen (listen);
                          }});
        return s;
    }
    // Twenty blocks' worth of noise, run through in 512-sample blocks.
    static juce::AudioBuffer<float> loud (double, int) { return loudNoise (512 * 20, 0.9f); }
    static std::vector<int> loudBlocks() { return {512}; }
    // Channel 0 must peak below 6 dB.
    static Bounds bounds() { return {0, 6.0f}; }
};

// ---- filters --------------------------------------------------------------------------------

template <>
struct Contract<AirExciter> : BlockModule<AirExciter>
{
    static constexpr const char* name = "AirExciter";
    static std::vector<double> rates() { return {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0}; }
    static std::vector<Setting<AirExciter>> extremes()
    {
        std::vector<Setting<AirExciter>> s;
        for (bool vintage : {false, true})
            s.push_back ({vintage ? "vintage" : "modern", [vintage] (AirExciter& air, double rate)
                          {
                              // Vintage is set before prepare, unlike the amount.
                              air.setVintage (vintage);
                              air.prepare (test::processSpec (rate));
                              air.setAmount (100.0f);
                          }});
        return s;
    }
    static juce::AudioBuffer<float> loud (double, int) { return loudNoise (8192, 1.0f, 11); }
    static std::vector<int> loudBlocks() { return {}; }
    // At full amount, the exciter may lift noise peaks, but only to below 24 dB.
    static Bounds bounds() { return {0, 24.0f}; }
};

template <>
struct Contract<CharacterEqualizer> : BlockModule<CharacterEqualizer>
{
    static constexpr const char* name = "CharacterEqualizer";
    static std::vector<double> rates() { return {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0}; }
    static std::vector<Setting<CharacterEqualizer>> extremes()
    {
        std::vector<Setting<CharacterEqualizer>> s;
        // Per curve there are 2 gains × 2 low-cut knob ends × 2 high-cut knob ends, so 8 settings.
        // All of them come before prepare.
        for (int curve = 0; curve < CharacterEqualizer::numCurves; ++curve)
            for (float gain : {-12.0f, 12.0f})
                for (float lowKnob : {0.0f, 1.0f})
                    for (float highKnob : {0.0f, 1.0f})
                        s.push_back ({"curve " + std::to_string (curve) + ", gain " + std::to_string (gain) +
                                          ", cuts " + std::to_string (lowKnob) + "/" + std::to_string (highKnob),
                                      [=] (CharacterEqualizer& eq, double rate)
                                      {
                                          eq.setCurve (curve);
                                          eq.setLowGain (gain);
                                          eq.setMidGain (gain);
                                          eq.setHighGain (gain);
                                          eq.setLowCutHz (dsp::cutKnobToHz (lowKnob));
                                          eq.setHighCutHz (dsp::cutKnobToHz (highKnob));
                                          eq.prepare (test::processSpec (rate));
                                      }});
        return s;
    }
    static juce::AudioBuffer<float> loud (double, int) { return loudNoise (4096, 1.0f, 7); }
    static std::vector<int> loudBlocks() { return {}; }
    // Gains of up to 12 dB on three bands may stack, so the peak limit is 30 dB.
    static Bounds bounds() { return {0, 30.0f}; }
    // The drawn curve must stay finite too.
    static void checkState (const CharacterEqualizer& eq, double rate)
    {
        // The magnitude used for drawing is probed at 1 Hz, 1 kHz and Nyquist.
        for (double hz : {1.0, 1000.0, rate * 0.5})
            ASSERT_TRUE (std::isfinite (eq.getMagnitudeForFrequency (hz))) << hz << " Hz";
    }
};

template <>
struct Contract<VoiceFilter> : BlockModule<VoiceFilter>
{
    static constexpr const char* name = "VoiceFilter";
    static std::vector<double> rates() { return allRates; }
    static std::vector<Setting<VoiceFilter>> extremes()
    {
        std::vector<Setting<VoiceFilter>> s;
        // Telephone and megaphone presets at full intensity, with a 70% mix.
        for (bool telephone : {true, false})
            s.push_back ({telephone ? "telephone" : "megaphone", [telephone] (VoiceFilter& filter, double rate)
                          {
                              filter.prepare (test::processSpec (rate));
                              if (telephone)
                                  filter.loadTelephonePreset();
                              else
                                  filter.loadMegaphonePreset();
                              filter.setEnabled (true);
                              filter.setMix (70.0f);
                              filter.setIntensity (100.0f);
                          }});
        return s;
    }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)(rate * 0.25)); }
    static std::vector<int> loudBlocks() { return {}; }
    // Empty bounds: only finiteness is checked.
    static Bounds bounds() { return {}; }

    static std::vector<double> blockRates() { return allRates; }
    static std::vector<Setting<VoiceFilter>> blockSettings() { return extremes(); }
    static juce::AudioBuffer<float> blockInput (double rate, int setting) { return loud (rate, setting); }
    static std::vector<int> referenceBlocks() { return {}; }
    // 41-sample blocks must match a single whole-buffer run to within 1e-6.
    static std::vector<std::vector<int>> blockPatterns() { return {{41}}; }
    static float blockTolerance() { return 1.0e-6f; }
};

// ---- motion ---------------------------------------------------------------------------------

template <>
struct Contract<MotionSweep> : BlockModule<MotionSweep>
{
    static constexpr const char* name = "MotionSweep";
    // Builds a named setting; prepare comes before mix and feedback.
    static Setting<MotionSweep> at (float feedback, float mix)
    {
        return {"feedback " + std::to_string (feedback) + ", mix " + std::to_string (mix),
                [=] (MotionSweep& sweep, double rate)
                {
                    sweep.prepare (test::processSpec (rate, 0));
                    sweep.setMix (mix);
                    sweep.setFeedback (feedback);
                }};
    }
    static std::vector<double> rates() { return allRates; }
    // Feedback and mix both at 100.
    static std::vector<Setting<MotionSweep>> extremes() { return {at (100.0f, 100.0f)}; }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)rate); }
    static std::vector<int> loudBlocks() { return {}; }
    static Bounds bounds() { return {}; }

    static std::vector<double> blockRates() { return allRates; }
    static std::vector<Setting<MotionSweep>> blockSettings() { return extremes(); }
    static juce::AudioBuffer<float> blockInput (double rate, int setting) { return loud (rate, setting); }
    static std::vector<int> referenceBlocks() { return {}; }
    static std::vector<std::vector<int>> blockPatterns() { return {{7}}; }
    // Zero tolerance: 7-sample blocks must give exactly the whole-buffer result.
    static float blockTolerance() { return 0.0f; }

    // The NaN test starts from feedback 70 and mix 60.
    static std::vector<Setting<MotionSweep>> spoilable() { return {at (70.0f, 60.0f)}; }
    static void spoil (MotionSweep& sweep)
    {
        // Both settings get NaN after a valid setup; the output must not change.
        sweep.setFeedback (notANumber);
        sweep.setMix (notANumber);
    }
    static juce::AudioBuffer<float> spoilInput() { return loudNoise (9600, 0.5f, 5); }

    static double monoRate() { return 44100.0; }
    // The mono test uses feedback 60 and mix 70 at 44.1 kHz on 10000 samples.
    static Setting<MotionSweep> monoSetting() { return at (60.0f, 70.0f); }
    static std::vector<float> monoInput() { return test::noise (10000, 0.5f); }
};

template <>
struct Contract<MotionShimmer> : BlockModule<MotionShimmer>
{
    static constexpr const char* name = "MotionShimmer";
    // Builds a named setting with maxBlock as the prepared block size.
    static Setting<MotionShimmer> at (float depth, float mix, int maxBlock)
    {
        return {"depth " + std::to_string (depth) + ", mix " + std::to_string (mix),
                [=] (MotionShimmer& shimmer, double rate)
                {
                    shimmer.prepare (test::processSpec (rate, maxBlock));
                    shimmer.setMix (mix);
                    shimmer.setDepth (depth);
                }};
    }
    static std::vector<double> rates() { return allRates; }
    static std::vector<Setting<MotionShimmer>> extremes() { return {at (100.0f, 100.0f, 512)}; }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)rate); }
    // 1031-sample blocks, larger than the 512 given to prepare, so the shimmer must cope with
    // blocks bigger than it was prepared for.
    static std::vector<int> loudBlocks() { return {1031}; }
    // A delayed copy of the voice: never louder than the voice.
    static Bounds bounds() { return {1, std::nextafter (0.0f, 1.0f)}; }

    // The NaN and mono settings prepare with a block size of 0.
    static std::vector<Setting<MotionShimmer>> spoilable() { return {at (70.0f, 60.0f, 0)}; }
    static void spoil (MotionShimmer& shimmer)
    {
        shimmer.setDepth (notANumber);
        shimmer.setMix (notANumber);
    }
    static juce::AudioBuffer<float> spoilInput() { return loudNoise (9600, 0.5f, 4); }

    static double monoRate() { return 48000.0; }
    static Setting<MotionShimmer> monoSetting() { return at (80.0f, 60.0f, 0); }
    static std::vector<float> monoInput() { return test::noise (20000, 0.5f); }
};

template <>
struct Contract<VoiceDoubler> : BlockModule<VoiceDoubler>
{
    static constexpr const char* name = "VoiceDoubler";
    // Twin Voice or Wild Motion, set up after prepare and before intensity and mix.
    static Setting<VoiceDoubler> at (bool twin, float intensity, float mix)
    {
        return {std::string (twin ? "Twin Voice" : "Wild Motion") + " " + std::to_string (intensity) + "/" +
                    std::to_string (mix),
                [=] (VoiceDoubler& doubler, double rate)
                {
                    doubler.prepare (test::processSpec (rate));
                    if (twin)
                        doubler.configureTwinVoice();
                    else
                        doubler.configureWildMotion();
                    doubler.setIntensity (intensity);
                    doubler.setMix (mix);
                }};
    }
    static std::vector<double> rates() { return allRates; }
    // Wild Motion at full intensity and mix.
    static std::vector<Setting<VoiceDoubler>> extremes() { return {at (false, 100.0f, 100.0f)}; }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)(rate * 0.5)); }
    static std::vector<int> loudBlocks() { return {1031}; }
    // No peak limit, but channel 0's RMS from 0.25 s on must stay above -20 dB.
    static Bounds bounds() { return {0, std::numeric_limits<float>::infinity(), 0, 0.25, -20.0f}; }

    // Longer than one internal chunk, or not a whole number of them: the same voices.
    static std::vector<double> blockRates() { return {44100.0}; }
    // The block check uses Twin Voice with intensity 80 and mix 70.
    static std::vector<Setting<VoiceDoubler>> blockSettings() { return {at (true, 80.0f, 70.0f)}; }
    static juce::AudioBuffer<float> blockInput (double rate, int)
    {
        // A 0.8 s sine at 2 kHz, long enough for the 30000-sample pattern to cover it in one
        // block.
        return test::toStereo (test::sine (2000.0, rate, (int)(rate * 0.8), 0.5f));
    }
    // The reference is run in 256-sample blocks, not as one whole buffer.
    static std::vector<int> referenceBlocks() { return {256}; }
    static std::vector<std::vector<int>> blockPatterns()
    {
        // Blocks of exactly maxChunk, one more than maxChunk, and far longer, must all sound like
        // the reference.
        return {{37}, {VoiceDoubler::maxChunk}, {VoiceDoubler::maxChunk + 1}, {30000}};
    }
    static float blockTolerance() { return 1.0e-6f; }

    static std::vector<Setting<VoiceDoubler>> spoilable()
    {
        // Both configurations must ignore NaN settings.
        return {at (true, 70.0f, 60.0f), at (false, 70.0f, 60.0f)};
    }
    static void spoil (VoiceDoubler& doubler)
    {
        doubler.setIntensity (notANumber);
        doubler.setMix (notANumber);
    }
    static juce::AudioBuffer<float> spoilInput() { return loudNoise (9600, 0.5f, 3); }
};

// ---- pitch ----------------------------------------------------------------------------------

template <>
struct Contract<PitchStereo> : BlockModule<PitchStereo>
{
    static constexpr const char* name = "PitchStereo";
    static std::vector<double> rates() { return allRates; }
    static std::vector<Setting<PitchStereo>> extremes()
    {
        return {{"full depth", [] (PitchStereo& s, double rate)
                 {
                     // Prepared with a block size of 0, then enabled at full mix and depth.
                     s.prepare (test::processSpec (rate, 0));
                     s.setEnabled (true);
                     s.setMix (100.0f);
                     s.setDepth (100.0f);
                 }}};
    }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)rate); }
    static std::vector<int> loudBlocks() { return {}; }
    static Bounds bounds() { return {}; }

    static std::vector<double> blockRates() { return allRates; }
    static std::vector<Setting<PitchStereo>> blockSettings() { return extremes(); }
    static juce::AudioBuffer<float> blockInput (double rate, int setting) { return loud (rate, setting); }
    static std::vector<int> referenceBlocks() { return {}; }
    // Single-sample blocks must match the whole-buffer run bit for bit.
    static std::vector<std::vector<int>> blockPatterns() { return {{1}}; }
    static float blockTolerance() { return 0.0f; }
};

// ---- space ----------------------------------------------------------------------------------

template <>
struct Contract<StereoDelay> : BlockModule<StereoDelay>
{
    static constexpr const char* name = "StereoDelay";
    static std::vector<double> rates() { return {22050.0, 32000.0, 44100.0, 96000.0, 192000.0}; }
    static std::vector<Setting<StereoDelay>> extremes()
    {
        return {{"fastest sync, ping-pong", [] (StereoDelay& delay, double rate)
                 {
                     delay.prepare (test::processSpec (rate));
                     // Tempo sync with 240 and 3, together with ping-pong.
                     delay.setTempoSync (240.0f, 3);
                     delay.setPingPong (true);
                 }}};
    }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)rate); }
    // 441-sample blocks, which is 10 ms at 44.1 kHz.
    static std::vector<int> loudBlocks() { return {441}; }
    // The feedback of 0.4 cannot build up.
    static Bounds bounds() { return {0, 6.0f, 1, 0.0, -30.0f}; }

    static std::vector<double> blockRates() { return {48000.0}; }
    static std::vector<Setting<StereoDelay>> blockSettings()
    {
        return {{"123.4 ms, ping-pong", [] (StereoDelay& delay, double rate)
                 {
                     delay.prepare (test::processSpec (rate));
                     // 123.4 ms is 5923.2 samples at 48 kHz, so the delay falls between samples.
                     delay.setDelayMs (123.4f);
                     delay.setPingPong (true);
                 }}};
    }
    static juce::AudioBuffer<float> blockInput (double, int) { return loudNoise (30000, 0.5f, 9); }
    static std::vector<int> referenceBlocks() { return {}; }
    // 1-, 17- and 1000-sample blocks must all match the whole-buffer run exactly.
    static std::vector<std::vector<int>> blockPatterns() { return {{1}, {17}, {1000}}; }
    static float blockTolerance() { return 0.0f; }
};

template <>
struct Contract<ModulatedReverb> : BlockModule<ModulatedReverb>
{
    static constexpr const char* name = "ModulatedReverb";
    static std::vector<double> rates() { return {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0}; }
    static std::vector<Setting<ModulatedReverb>> extremes()
    {
        return {{"out-of-range settings", [] (ModulatedReverb& reverb, double rate)
                 {
                     reverb.prepare (test::processSpec (rate));
                     // Room size 5, damping -1, a NaN width and tone shifts of 50 are all handed
                     // over unfiltered; the run must still stay finite.
                     reverb.setRoomSize (5.0f);
                     reverb.setDamping (-1.0f);
                     reverb.setWidth (std::nanf (""));
                     reverb.setToneShift (50.0f, 50.0f);
                 }}};
    }
    // 1.5 s of noise, so the tail has time to build.
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)(rate * 1.5)); }
    static std::vector<int> loudBlocks() { return {441}; }
    // Peak below 60 dB on channel 0, and channel 1 above -40 dB RMS.
    static Bounds bounds() { return {0, 60.0f, 1, 0.0, -40.0f}; }

    // At 8 kHz the shortest comb is shorter than a run of the comb loop, which then has to stop
    // before reading what it wrote itself; one-sample blocks never read ahead.
    static std::vector<double> blockRates() { return {48000.0, 8000.0}; }
    static std::vector<Setting<ModulatedReverb>> blockSettings()
    {
        // Default settings, only prepared.
        return {{"defaults", [] (ModulatedReverb& reverb, double rate) { reverb.prepare (test::processSpec (rate)); }}};
    }
    static juce::AudioBuffer<float> blockInput (double, int) { return loudNoise (20000, 0.5f, 7); }
    static std::vector<int> referenceBlocks() { return {}; }
    // Blocks of 1, 7, 333 and 4096 samples must all match one whole-buffer run exactly.
    static std::vector<std::vector<int>> blockPatterns() { return {{1}, {7}, {333}, {4096}}; }
    static float blockTolerance() { return 0.0f; }
};

// ---- instrument -----------------------------------------------------------------------------

template <>
struct Contract<InstrumentPreamp> : BlockModule<InstrumentPreamp>
{
    static constexpr const char* name = "InstrumentPreamp";
    static std::vector<double> rates() { return {22050.0, 32000.0, 44100.0, 96000.0, 192000.0}; }
    static std::vector<Setting<InstrumentPreamp>> extremes()
    {
        return {{"full drive, tone at its ends", [] (InstrumentPreamp& preamp, double rate)
                 {
                     // Every knob is set before prepare.
                     preamp.setGain (100.0f);
                     preamp.setBass (12.0f);
                     preamp.setMid (-12.0f);
                     preamp.setTreble (12.0f);
                     preamp.prepare (test::processSpec (rate));
                 }}};
    }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)rate / 4, 0.9f); }
    static std::vector<int> loudBlocks() { return {}; }
    // The peak check is on channel 1, which must stay below 6 dB at full drive.
    static Bounds bounds() { return {1, 6.0f}; }
};

template <>
struct Contract<InstrumentReverb> : BlockModule<InstrumentReverb>
{
    static constexpr const char* name = "InstrumentReverb";
    // Builds a named setting. Algorithm and knobs are set before prepare, which gets maxBlock as
    // its block size.
    static Setting<InstrumentReverb> at (int algorithm, float decay, float p1, float p2, float p3, int maxBlock)
    {
        return {"algorithm " + std::to_string (algorithm) + ", knobs " + std::to_string (decay) + "/" +
                    std::to_string (p1) + "/" + std::to_string (p2) + "/" + std::to_string (p3),
                [=] (InstrumentReverb& reverb, double rate)
                {
                    reverb.setAlgorithm (algorithm);
                    reverb.setDecay (decay);
                    reverb.setParam1 (p1);
                    reverb.setParam2 (p2);
                    reverb.setParam3 (p3);
                    reverb.prepare (test::processSpec (rate, maxBlock));
                }};
    }
    static std::vector<double> rates() { return {22050.0, 32000.0, 44100.0, 96000.0, 192000.0}; }
    static std::vector<Setting<InstrumentReverb>> extremes()
    {
        std::vector<Setting<InstrumentReverb>> s;
        // Each algorithm with every knob at 0, then at 100, so twice numAlgorithms settings.
        for (int algorithm = 0; algorithm < InstrumentReverb::numAlgorithms; ++algorithm)
            for (float knob : {0.0f, 100.0f})
                s.push_back (at (algorithm, knob, knob, knob, knob, 256));
        return s;
    }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)rate / 4); }
    static std::vector<int> loudBlocks() { return {}; }
    // Peak below 12 dB on channel 0.
    static Bounds bounds() { return {0, 12.0f}; }

    static std::vector<double> blockRates() { return {48000.0}; }
    static std::vector<Setting<InstrumentReverb>> blockSettings()
    {
        std::vector<Setting<InstrumentReverb>> s;
        // Lofi's noise is drawn per block, so it is left out of the comparison.
        for (int algorithm = 0; algorithm < InstrumentReverb::numAlgorithms; ++algorithm)
            s.push_back (at (algorithm, 60, 40, algorithm == InstrumentReverb::lofi ? 0.0f : 70.0f, 80, 512));
        return s;
    }
    // A pause in the middle lets the envelopes restart.
    static juce::AudioBuffer<float> blockInput (double rate, int)
    {
        auto signal = test::noise ((int)rate, 0.5f);
        // The quarter to half second is silenced; at 48 kHz that is samples 12000 to 24000.
        std::fill (signal.begin() + (int)rate / 4, signal.begin() + (int)rate / 2, 0.0f);
        return test::toStereo (signal);
    }
    // The reference runs in 512-sample blocks, the size given to prepare.
    static std::vector<int> referenceBlocks() { return {512}; }
    // This pattern mixes tiny, odd and larger-than-prepared blocks with an empty block.
    static std::vector<std::vector<int>> blockPatterns() { return {{1, 17, 511, 0, 1300, 64}}; }
    // Just under 1e-6, so a difference of exactly 1e-6 fails.
    static float blockTolerance() { return std::nextafter (1.0e-6f, 0.0f); }
};

template <>
struct Contract<InstrumentEqualizer> : BlockModule<InstrumentEqualizer>
{
    static constexpr const char* name = "InstrumentEqualizer";
    static std::vector<double> rates() { return {22050.0, 32000.0, 44100.0, 96000.0, 192000.0}; }
    static std::vector<Setting<InstrumentEqualizer>> extremes()
    {
        // The Piano's 10172 Hz shelf is above Nyquist's safe zone at 22.05 kHz; a -100 dB gain is
        // a zero factor.
        return {{"Piano, floor and top gains", [] (InstrumentEqualizer& eq, double rate)
                 {
                     // Prepared first, then every band is set as the category gives it, unused
                     // ones disabled, and every gain cleared to 0 dB.
                     eq.prepare (test::processSpec (rate));
                     // Index 2 is Piano.
                     const auto& category = getInstrumentEqCategories()[2];
                     for (int k = 0; k < InstrumentEqualizer::numBands; ++k)
                     {
                         const bool used = k < (int)category.bands.size();
                         eq.setBandEnabled (k, used);
                         if (used)
                             eq.setBand (k, category.bands[(size_t)k].frequency, category.bands[(size_t)k].q,
                                         category.bands[(size_t)k].type);
                         eq.setBandGain (k, 0.0f);
                     }
                     // Band 4 gets the top gain of +24 dB and band 3 the floor of -100 dB.
                     eq.setBandGain (4, 24.0f);
                     eq.setBandGain (3, -100.0f);
                 }}};
    }
    static juce::AudioBuffer<float> loud (double rate, int) { return loudNoise ((int)rate / 4, 0.5f); }
    static std::vector<int> loudBlocks() { return {}; }
    static Bounds bounds() { return {0, 30.0f}; }
};

// ---- the Power stage ------------------------------------------------------------------------

// The Power module as the chain owns it (drive, telephone filter, width), with the settings it
// is handed each block.
struct PowerStage
{
    // Must be declared before texture, which is built from parameters.reader(); members are made
    // in declaration order.
    stage_test::Parameters parameters;
    TextureStage texture{parameters.reader()};
    // Handed to process on every block, as the chain does.
    TextureStage::Settings settings;
};

template <>
struct Contract<PowerStage>
{
    // The name shown in test output is "TextureStage".
    static constexpr const char* name = "TextureStage";
    static void process (PowerStage& power, juce::AudioBuffer<float>& buffer)
    {
        // Settings go in with each call, not stored in the stage beforehand.
        power.texture.process (buffer, power.settings);
    }
    static void checkState (const PowerStage&, double) {}

    static std::vector<double> rates() { return allRates; }
    static std::vector<Setting<PowerStage>> extremes()
    {
        std::vector<Setting<PowerStage>> s;
        // Types 0 to 5, each with the same other values.
        for (int type = 0; type < 6; ++type)
            s.push_back ({"type " + std::to_string (type), [type] (PowerStage& power, double rate)
                          {
                              // Prepared with a 512-sample block size through the stage helpers.
                              power.texture.prepare (stage_test::processSpec (rate, 512));
                              power.settings = TextureStage::Settings{true, type, 100.0f, 100.0f, 6.0f};
                          }});
        return s;
    }
    static juce::AudioBuffer<float> loud (double rate, int setting)
    {
        // The seed is setting + 1, so each type gets its own noise.
        return loudNoise ((int)(rate * 0.3), 0.9f, setting + 1);
    }
    static std::vector<int> loudBlocks() { return {}; }
    static Bounds bounds() { return {}; }

    static std::vector<double> blockRates() { return allRates; }
    static std::vector<Setting<PowerStage>> blockSettings() { return extremes(); }
    static juce::AudioBuffer<float> blockInput (double rate, int setting) { return loud (rate, setting); }
    static std::vector<int> referenceBlocks() { return {}; }
    // Blocks of 1 and 37 samples must match to within 1e-6.
    static std::vector<std::vector<int>> blockPatterns() { return {{1}, {37}}; }
    static float blockTolerance() { return 1.0e-6f; }
};

struct ContractNames
{
    // gtest's name generator: each typed test is named after its module's contract name instead of
    // a number.
    template <typename Module>
    static std::string GetName (int)
    {
        return Contract<Module>::name;
    }
};

// ---- the clauses ----------------------------------------------------------------------------

template <typename Module>
struct EveryModule : testing::Test
{
};

using AllModules = testing::Types<VocalCompressor, DeEsser, AirExciter, CharacterEqualizer, VoiceFilter, MotionSweep,
                                  MotionShimmer, VoiceDoubler, PitchStereo, StereoDelay, ModulatedReverb,
                                  InstrumentPreamp, InstrumentReverb, InstrumentEqualizer, PowerStage>;
// Every module listed here has a full Contract; the suites below each take a subset.
TYPED_TEST_SUITE (EveryModule, AllModules, ContractNames);

// Loud input at each extreme setting at every rate stays finite and within the module's bounds,
// and silence afterwards stays finite: nothing blows up or leaves a NaN behind in the state.
TYPED_TEST (EveryModule, StaysFiniteAtEveryRateWithExtremeSettings)
{
    using C = Contract<TypeParam>;
    // Bounds and settings are the same for all rates, so they are fetched once.
    const auto bounds = C::bounds();
    const auto settings = C::extremes();
    for (double rate : C::rates())
        for (int s = 0; s < (int)settings.size(); ++s)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << settings[(size_t)s].name);
            // A fresh module for each rate and setting, so state never carries over between cases.
            auto module = std::make_unique<TypeParam>();
            settings[(size_t)s].setUp (*module, rate);

            // The setting's index is passed too; PowerStage uses it to pick its noise seed.
            auto buffer = C::loud (rate, s);
            processInPattern<C> (*module, buffer, C::loudBlocks());
            // ASSERT ends the test at the first failing case, leaving that case's trace as the
            // last one shown.
            ASSERT_TRUE (test::allFinite (buffer));
            ASSERT_LT (test::peakDb (test::channel (buffer, bounds.peakChannel)), bounds.peakBelowDb);
            if (std::isfinite (bounds.levelAboveDb))
            {
                ASSERT_GT (
                    test::rmsDb (test::channel (buffer, bounds.levelChannel), (int)(rate * bounds.levelFromSeconds)),
                    bounds.levelAboveDb);
            }
            // Module-specific checks, such as CharacterEqualizer's drawn curve.
            C::checkState (*module, rate);

            // 4096 silent samples after the loud run, in the same block pattern, catch a NaN or
            // blow-up left in the state.
            juce::AudioBuffer<float> silence (2, 4096);
            silence.clear();
            processInPattern<C> (*module, silence, C::loudBlocks());
            ASSERT_TRUE (test::allFinite (silence));
        }
}

// A block without samples is a block the module must take, and one that leaves no trace: what
// follows sounds as if it never came. A block without channels is taken too.
TYPED_TEST (EveryModule, EmptyBlocksLeaveNoTrace)
{
    using C = Contract<TypeParam>;
    // Uses the first extreme setting at 48 kHz on two identically set modules.
    const auto setting = C::extremes().front();
    auto touched = std::make_unique<TypeParam>(), fresh = std::make_unique<TypeParam>();
    setting.setUp (*touched, 48000.0);
    setting.setUp (*fresh, 48000.0);

    juce::AudioBuffer<float> empty (2, 0);
    // Only the touched module gets two empty 2-channel blocks.
    C::process (*touched, empty);
    C::process (*touched, empty);

    // b starts as a copy of a, so both modules hear the same noise.
    auto a = loudNoise (4096, 0.5f, 2), b = a;
    processInPattern<C> (*touched, a, C::loudBlocks());
    processInPattern<C> (*fresh, b, C::loudBlocks());
    EXPECT_TRUE (test::allFinite (a));
    // Exact equality: the empty blocks must leave no trace.
    EXPECT_EQ (maxAbsDifference (a, b), 0.0f);

    // Zero channels and 64 samples; the only demand is that the call is taken and what follows
    // stays finite.
    juce::AudioBuffer<float> none (0, 64);
    C::process (*touched, none);
    processInPattern<C> (*touched, a, C::loudBlocks());
    EXPECT_TRUE (test::allFinite (a));
}

template <typename Module>
struct BlockSizeContract : testing::Test
{
};

using BlockSizeInvariantModules = testing::Types<VoiceFilter, MotionSweep, VoiceDoubler, PitchStereo, StereoDelay,
                                                 ModulatedReverb, InstrumentReverb, PowerStage>;
TYPED_TEST_SUITE (BlockSizeContract, BlockSizeInvariantModules, ContractNames);

// A host's block size, odd or changing from block to block, never changes the sound.
TYPED_TEST (BlockSizeContract, SameSoundAtAnyBlockSize)
{
    using C = Contract<TypeParam>;
    // Each rate and setting gets one reference run, then one fresh module per block pattern.
    const auto settings = C::blockSettings();
    for (double rate : C::blockRates())
        for (int s = 0; s < (int)settings.size(); ++s)
        {
            const auto& setting = settings[(size_t)s];
            const auto input = C::blockInput (rate, s);
            auto reference = std::make_unique<TypeParam>();
            setting.setUp (*reference, rate);
            auto expected = input;
            // Uses referenceBlocks; an empty list means the whole buffer in one call.
            processInPattern<C> (*reference, expected, C::referenceBlocks());
            EXPECT_TRUE (test::allFinite (expected)) << rate << " Hz, " << setting.name;

            for (const auto& pattern : C::blockPatterns())
            {
                // Names the pattern by its first block size.
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << setting.name << ", blocks from " << pattern[0]);
                auto module = std::make_unique<TypeParam>();
                setting.setUp (*module, rate);
                auto out = input;
                processInPattern<C> (*module, out, pattern);
                EXPECT_TRUE (test::allFinite (out)); // a NaN would hide from the difference
                // The allowed difference is the contract's tolerance, which is 0 for modules that
                // must be bit-exact.
                EXPECT_LE (maxAbsDifference (out, expected), C::blockTolerance());
            }
        }
}

template <typename Module>
struct SettingsContract : testing::Test
{
};

using ModulesWithSettingGuards = testing::Types<MotionSweep, MotionShimmer, VoiceDoubler>;
TYPED_TEST_SUITE (SettingsContract, ModulesWithSettingGuards, ContractNames);

// What a misbehaving host or a damaged state can hand a setting: a NaN changes nothing at all.
TYPED_TEST (SettingsContract, NaNSettingsAreIgnored)
{
    using C = Contract<TypeParam>;
    // Each spoilable setting is tested on its own pair of modules.
    for (const auto& setting : C::spoilable())
    {
        SCOPED_TRACE (setting.name);
        auto good = std::make_unique<TypeParam>(), bad = std::make_unique<TypeParam>();
        setting.setUp (*good, 48000.0);
        setting.setUp (*bad, 48000.0);
        // Only the bad module gets NaN settings, after a valid setup.
        C::spoil (*bad);

        auto a = C::spoilInput(), b = a;
        C::process (*good, a);
        C::process (*bad, b);
        EXPECT_TRUE (test::allFinite (b));
        // The NaN must change nothing at all, so the outputs must match exactly.
        EXPECT_EQ (maxAbsDifference (a, b), 0.0f);
    }
}

template <typename Module>
struct MonoContract : testing::Test
{
};

using ModulesWithAMonoPath = testing::Types<MotionSweep, MotionShimmer>;
TYPED_TEST_SUITE (MonoContract, ModulesWithAMonoPath, ContractNames);

// A one-channel buffer sounds as the left side of a stereo run with the voice on both sides.
TYPED_TEST (MonoContract, MonoBufferIsTheLeftSideOfAStereoRun)
{
    using C = Contract<TypeParam>;
    // The same voice goes to both modules: on both sides of the stereo buffer, and alone in the
    // mono buffer.
    const auto voice = C::monoInput();
    const int n = (int)voice.size();
    auto stereo = std::make_unique<TypeParam>(), mono = std::make_unique<TypeParam>();
    C::monoSetting().setUp (*stereo, C::monoRate());
    C::monoSetting().setUp (*mono, C::monoRate());

    auto both = test::toStereo (voice);
    C::process (*stereo, both);
    juce::AudioBuffer<float> one (1, n);
    one.copyFrom (0, 0, voice.data(), n);
    C::process (*mono, one);
    // Exact equality of sample vectors: the mono output must be the stereo run's left side, bit
    // for bit.
    EXPECT_EQ (test::channel (one, 0), test::channel (both, 0));
}
} // namespace
