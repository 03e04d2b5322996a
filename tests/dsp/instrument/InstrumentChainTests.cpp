/*
 * Exercises the instrument chain, which mixes a processed instrument into the voice output through
 * its EQ category, preamp, reverb, volume and a voice-driven ducker. ChainFixture prepares an
 * enabled chain, and its run method feeds the chain block by block as the processor does. The
 * voice buffer doubles as the output, so the chain adds into the samples it also reads. Most tests
 * compare measured levels in dB with expected gains. Others check bit-exact bypass, independence
 * from block size, rejection of NaN settings, and that setting changes neither allocate nor lock.
 */
#include "dsp/instrument/InstrumentChain.h"
#include "core/InstrumentEqCategory.h"
#include "dsp/TextureTestHelpers.h"
#include "support/RealtimeGuard.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Processes the instrument in place under the voice and adds it to the output, one block.
void addInstrument (InstrumentChain& chain, const juce::AudioBuffer<float>& voice, juce::AudioBuffer<float>& instrument,
                    juce::AudioBuffer<float>& output)
{
    // Wraps the instrument so the chain processes it in place; the voice is passed read-only and
    // the output writable, and callers may pass one buffer for both.
    juce::dsp::AudioBlock<float> instrumentBlock (instrument);
    chain.process (juce::dsp::ProcessContextReplacing<float> (instrumentBlock),
                   juce::dsp::AudioBlock<const float> (voice), juce::dsp::AudioBlock<float> (output));
}

// A chain that passes the instrument unchanged: on, flat preamp and EQ, dry, 0 dB.
struct ChainFixture
{
    explicit ChainFixture (double sampleRate = rate, int blockSize = block)
    {
        chain.setEnabled (true);
        chain.prepare (test::processSpec (sampleRate, blockSize));
    }

    // Runs instrument and voice (mono, same length) through the chain as the processor does:
    // a stereo voice buffer that is also the output, and an instrument scratch buffer of the
    // prepared size of which only the block's samples are valid.
    juce::AudioBuffer<float> run (const std::vector<float>& instrument, const std::vector<float>& voice,
                                  int hostBlock = block, int preparedBlock = block)
    {
        juce::AudioBuffer<float> out = test::toStereo (voice);
        // Sized to the larger block, so a host block longer than the prepared one (700 against
        // 256) still fits.
        juce::AudioBuffer<float> scratch (2, std::max (preparedBlock, hostBlock));
        for (int pos = 0; pos < out.getNumSamples(); pos += hostBlock)
        {
            const int n = std::min (hostBlock, out.getNumSamples() - pos);
            // Cleared each block, so samples past n are zero rather than left over from the
            // previous block.
            scratch.clear();
            for (int ch = 0; ch < 2; ++ch)
                scratch.copyFrom (ch, 0, instrument.data() + pos, n);
            // Refers to out's samples from pos without copying, so the chain reads the voice there
            // and adds into out in place.
            juce::AudioBuffer<float> host (out.getArrayOfWritePointers(), 2, pos, n);
            addInstrument (chain, host, scratch, host);
        }
        return out;
    }

    InstrumentChain chain;
};

std::vector<float> silence (int n)
{
    return std::vector<float> ((size_t)n, 0.0f);
}

float ampDb (float amplitude)
{
    return 20.0f * std::log10 (amplitude);
}
} // namespace

// The category table as the instrument players know it: each band, boosted alone by 12 dB, lifts a
// sine at its frequency by 12 dB (a peak) or 6 dB (a shelf at its corner).
TEST (InstrumentChain, EachCategoryBoostsAtItsBandFrequencies)
{
    struct Band
    {
        float hz;
        char shape; // 'p' peak, 'l' low shelf, 'h' high shelf
    };
    // Rows follow the category table's order, and bands within a row follow band order.
    const std::vector<std::vector<Band>> categories = {
        {{60, 'l'}, {148, 'p'}, {1002, 'p'}, {3754, 'p'}, {6010, 'p'}, {7056, 'h'}},
        {{55, 'l'}, {107, 'p'}, {250, 'p'}, {1192, 'p'}, {8087, 'p'}, {10157, 'h'}},
        {{101, 'p'}, {167, 'p'}, {497, 'p'}, {6019, 'p'}, {10172, 'h'}},
        {{505, 'p'}, {901, 'p'}, {4022, 'p'}},
        {{60, 'l'}, {148, 'p'}, {471, 'p'}, {851, 'p'}, {1478, 'p'}, {2497, 'p'}, {3839, 'p'}},
        {{60, 'l'}, {114, 'p'}, {250, 'p'}, {806, 'p'}, {4064, 'p'}, {6019, 'p'}, {7045, 'p'}},
    };
    // Stops before any indexing if the table and this list differ in length.
    ASSERT_EQ (getInstrumentEqCategories().size(), categories.size());

    const float amplitude = 0.05f;
    for (int c = 0; c < (int)categories.size(); ++c)
        for (int k = 0; k < (int)categories[(size_t)c].size(); ++k)
        {
            const auto band = categories[(size_t)c][(size_t)k];
            SCOPED_TRACE (getInstrumentEqCategories()[(size_t)c].name + " band " + juce::String (k));
            auto gainAt = [&] (double hz)
            {
                // Uses a fresh fixture per probe so no filter state carries over; every other band
                // keeps its flat default.
                ChainFixture f;
                f.chain.setEqCategory (c);
                f.chain.setBandGain (k, 12.0f);
                const int n = (int)rate / 4;
                const auto out = f.run (test::sine (hz, rate, n, amplitude), silence (n));
                // Measured from sample n/2 = 6000 onward, relative to the input's -26 dB.
                return test::levelAtDb (test::channel (out, 0, n / 2), hz, rate) - ampDb (amplitude);
            };

            if (band.shape == 'p')
            {
                const float centre = gainAt (band.hz);
                EXPECT_NEAR (centre, 12.0f, 0.3f);
                // A peak must fall off on both sides: a factor of 1.5 above and below the centre,
                // the gain must be more than 0.3 dB lower.
                EXPECT_LT (gainAt (band.hz * 1.5), centre - 0.3f);
                EXPECT_LT (gainAt (band.hz / 1.5), centre - 0.3f);
            }
            else
            {
                EXPECT_NEAR (gainAt (band.hz), 6.0f, 0.6f);
                // Two octaves below a low shelf's corner, or at 20 kHz for a high shelf, most of
                // the 12 dB must be present; three octaves the other way, none.
                EXPECT_GT (gainAt (band.shape == 'l' ? band.hz / 4.0 : 20000.0), 9.0f);
                EXPECT_NEAR (gainAt (band.shape == 'l' ? band.hz * 8.0 : band.hz / 8.0), 0.0f, 0.6f);
            }
        }
}

TEST (InstrumentChain, SwitchingCategoriesRestoresRowsAndKeepsHiddenGains)
{
    InstrumentChain chain;
    chain.prepare (test::processSpec (rate, block));
    chain.setEqCategory (5); // Guitar, seven bands
    for (int k = 0; k < 7; ++k)
        chain.setBandGain (k, (float)k);

    chain.setEqCategory (3); // Keyboards, three bands
    const auto& eq = chain.getEqualizer();
    // Category 3 has three rows, so bands 0 to 2 stay enabled and bands 3 to 6 are switched off.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (eq.getBand (k).enabled, k < 3) << k;
    EXPECT_FLOAT_EQ (eq.getBand (1).frequency, 901.0f);
    // Band 6 is hidden, yet it keeps the 6 dB set under Guitar.
    EXPECT_FLOAT_EQ (eq.getBand (6).gainDb, 6.0f);

    chain.setEqCategory (5);
    const auto& guitar = getInstrumentEqCategories()[5].bands;
    // Back on Guitar, each band's frequency, q and type come from the table again, and the gains
    // of 0 to 6 dB set earlier survive.
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_TRUE (eq.getBand (k).enabled);
        EXPECT_EQ (eq.getBand (k).frequency, guitar[(size_t)k].frequency);
        EXPECT_EQ (eq.getBand (k).q, guitar[(size_t)k].q);
        EXPECT_EQ (eq.getBand (k).type, guitar[(size_t)k].type);
        EXPECT_FLOAT_EQ (eq.getBand (k).gainDb, (float)k);
    }

    // An index past the end reads back 5 and a negative one reads back 0, the table's two ends.
    chain.setEqCategory (7);
    EXPECT_EQ (chain.getEqCategory(), 5);
    chain.setEqCategory (-1);
    EXPECT_EQ (chain.getEqCategory(), 0);
}

TEST (InstrumentChain, OffAddsNothingWhateverTheSettings)
{
    ChainFixture f;
    f.chain.setEnabled (false);
    // Reverb and volume are turned up, yet the disabled chain must leave the voice bit-identical
    // on both channels.
    f.chain.setReverbMix (100.0f);
    f.chain.setVolumeDb (12.0f);
    const int n = 4800;
    const auto voice = test::sine (220.0, rate, n, 0.3f);
    const auto out = f.run (test::noise (n, 0.5f), voice);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (test::channel (out, ch), voice);
}

// The ducker follows the voice's level: none at -50 dB and below, full 65 % (about -9.1 dB) at
// -6 dB and above, linear in dB between.
TEST (InstrumentChain, VoiceDucksTheInstrument)
{
    struct Case
    {
        float voiceLevel;
        float expectedDb;
    };
    // Silence and -60 dB are at or below -50 dB, so no ducking. -30 dB is 20 dB into the 44 dB
    // ramp: 1 - 0.65 × 20/44 ≈ 0.70, about -3.0 dB. 0.5 (-6.0 dB) and 1.0 both get 0.35, about
    // -9.1 dB.
    const Case cases[] = {
        {0.0f, 0.0f},
        {std::pow (10.0f, -60.0f / 20.0f), 0.0f},
        {std::pow (10.0f, -30.0f / 20.0f), ampDb (1.0f - 0.65f * 20.0f / 44.0f)},
        {0.5f, ampDb (0.35f)},
        {1.0f, ampDb (0.35f)},
    };
    const int n = (int)rate;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voiceLevel);
        ChainFixture f;
        // A constant voice level holds the ducker steady; the 300 Hz instrument is read on the
        // second channel over the second half-second.
        const auto out = f.run (test::sine (300.0, rate, n, 0.1f), test::dc (n, c.voiceLevel));
        EXPECT_NEAR (test::levelAtDb (test::channel (out, 1, n / 2), 300.0, rate) - ampDb (0.1f), c.expectedDb, 0.1f);
    }
}

TEST (InstrumentChain, PreampDrivesOnlyWhileActive)
{
    const int n = (int)rate / 2;
    for (const bool active : {true, false})
    {
        SCOPED_TRACE (active);
        ChainFixture f;
        f.chain.setPreampActive (active);
        // Gain 100 and a +6 dB level make the driven and bypassed outputs clearly different.
        f.chain.getPreamp().setGain (100.0f);
        f.chain.getPreamp().setLevelDb (6.0f);
        const auto out = test::channel (f.run (test::sine (500.0, rate, n, 0.5f), silence (n)), 0, n / 2);
        if (active)
        {
            // The expected peak is tanh of the 0.5 sine scaled by 15, divided by 15: tanh(7.5)/15
            // ≈ 0.0667, or -23.5 dB, plus 6 dB, about -17.5 dB. The third harmonic at 1500 Hz must
            // come within 20 dB of the fundamental.
            EXPECT_NEAR (test::peakDb (out), ampDb (std::tanh (7.5f) / 15.0f) + 6.0f, 0.3f);
            EXPECT_GT (test::levelAtDb (out, 1500.0, rate), test::levelAtDb (out, 500.0, rate) - 20.0f);
        }
        else
        {
            // When inactive, the sine must leave at its input peak of 0.5, whatever the gain and
            // level.
            EXPECT_NEAR (test::peakDb (out), ampDb (0.5f), 0.05f);
        }
    }
}

TEST (InstrumentChain, EqOnlyWhileActive)
{
    const int n = (int)rate / 4;
    for (const bool active : {true, false})
    {
        ChainFixture f;
        f.chain.setEqActive (active);
        f.chain.setBandGain (1, -12.0f); // General "Bass", 148 Hz
        const auto out = test::channel (f.run (test::sine (148.0, rate, n, 0.1f), silence (n)), 0, n / 2);
        // The fixture leaves the category at General, whose band 1 sits at 148 Hz; the -12 dB cut
        // is heard only while the EQ is active.
        EXPECT_NEAR (test::levelAtDb (out, 148.0, rate) - ampDb (0.1f), active ? -12.0f : 0.0f, 0.3f) << active;
    }
}

TEST (InstrumentChain, ReverbMixAndVolumeSetTheBlend)
{
    const int n = (int)rate / 2;
    // A unit impulse at sample 0, so out[0] is the dry path's gain alone.
    const auto click = test::impulse (n, 0, 1.0f);
    // Before the first comb returns (about 23 ms) only the dry path can be heard.
    const int early = 1000;

    struct Case
    {
        float mixPercent, volumeDb, expectedDryPeak;
        bool wetHeard;
    };
    // The dry peak is (100 - mix)% times the volume's linear gain: 0 % at +6 dB gives 1.995 and 50
    // % gives 0.5. 100 % leaves no dry signal, and -100 dB silences wet and dry alike.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, false},     {0.0f, 6.0f, std::pow (10.0f, 6.0f / 20.0f), false},
        {50.0f, 0.0f, 0.5f, true},     {100.0f, -6.0f, 0.0f, true},
        {30.0f, -100.0f, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mixPercent) + "% at " + juce::String (c.volumeDb) + " dB");
        ChainFixture f;
        f.chain.setReverbMix (c.mixPercent);
        f.chain.setVolumeDb (c.volumeDb);
        const auto out = test::channel (f.run (click, silence (n)), 0);
        EXPECT_NEAR (out[0], c.expectedDryPeak, 1.0e-4f);
        // The samples after the click, up to sample 999, must be near silent, because neither path
        // has produced anything there yet.
        EXPECT_LT (test::peakDb (out, 1, early - 1), -80.0f);
        if (c.wetHeard)
            EXPECT_GT (test::rmsDb (out, early), -70.0f);
        else
            EXPECT_LT (test::peakDb (out, early), -120.0f);
    }
}

// A host block shorter (or longer) than the prepared one advances every stage by exactly its own
// samples: the sound equals the one of whole prepared blocks.
TEST (InstrumentChain, OddHostBlocksSoundLikeWholeBlocks)
{
    const int n = (int)rate / 2;
    auto voice = test::sine (180.0, rate, n, 0.4f);
    // The voice drops out for its middle third, so the ducker both releases and re-engages during
    // the render.
    std::fill (voice.begin() + n / 3, voice.begin() + 2 * n / 3, 0.0f);
    const auto instrument = test::noise (n, 0.3f, 7);

    auto render = [&] (int hostBlock, int preparedBlock)
    {
        ChainFixture f (rate, preparedBlock);
        f.chain.setReverbMix (40.0f);
        f.chain.setEqCategory (4);
        f.chain.setBandGain (2, 6.0f);
        f.chain.getPreamp().setGain (30.0f);
        f.chain.getReverb().setAlgorithm (InstrumentReverb::spring);
        return f.run (instrument, voice, hostBlock, preparedBlock);
    };

    const auto reference = render (block, block);
    // 37 does not divide 512, 1 is a single sample, and 700 exceeds its prepared 256; each must
    // match the 512/512 reference within 1e-5.
    for (const auto& [hostBlock, preparedBlock] : {std::pair{37, block}, std::pair{1, 64}, std::pair{700, 256}})
    {
        SCOPED_TRACE (juce::String (hostBlock) + " of " + juce::String (preparedBlock));
        const auto out = render (hostBlock, preparedBlock);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (out.getSample (ch, i), reference.getSample (ch, i), 1.0e-5f) << ch << " @ " << i;
    }
}

TEST (InstrumentChain, MonoInstrumentFeedsBothSides)
{
    ChainFixture f;
    f.chain.setReverbMix (50.0f);
    const int n = block;
    juce::AudioBuffer<float> out (2, n), mono (1, n);
    out.clear();
    const auto tone = test::sine (400.0, rate, n, 0.2f);
    mono.copyFrom (0, 0, tone.data(), n);
    addInstrument (f.chain, out, mono, out);
    // At sample 100 the reverb has not yet returned, so each side holds the dry half of the tone
    // at 50 % mix; the silent voice means no ducking.
    EXPECT_NEAR (out.getSample (0, 100), 0.5f * tone[100], 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 100), 0.5f * tone[100], 1.0e-6f);
}

TEST (InstrumentChain, StaysFiniteAtEverySampleRate)
{
    for (const double sr : {22050.0, 32000.0, 44100.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE (sr);
        // Host and prepared blocks of 480 at each rate, with every setting below pushed to an
        // extreme.
        ChainFixture f (sr, 480);
        f.chain.setReverbMix (100.0f);
        f.chain.setVolumeDb (12.0f);
        f.chain.setEqCategory (2);
        for (int k = 0; k < 7; ++k)
            f.chain.setBandGain (k, k % 2 == 0 ? 12.0f : -100.0f);
        auto& preamp = f.chain.getPreamp();
        preamp.setGain (100.0f);
        preamp.setBass (12.0f);
        preamp.setTreble (12.0f);
        preamp.setLevelDb (12.0f);
        f.chain.getReverb().setAlgorithm (InstrumentReverb::shimmer);
        f.chain.getReverb().setParam2 (100.0f);
        const int n = (int)sr / 2;
        const auto out = f.run (test::noise (n, 1.0f), test::noise (n, 0.2f, 3), 480, 480);
        EXPECT_TRUE (test::allFinite (out));
    }
}

// A NaN knob value leaves the setting it would replace, for every setting the processor feeds the
// chain and under every reverb algorithm (Lofi's hold and the drift stage would otherwise turn a
// NaN into a sample count or a read position, and a NaN gain would poison the filters for good).
TEST (InstrumentChain, NaNSettingsAreIgnored)
{
    using texture_test::notANumber;
    const auto instrument = test::noise (4 * block, 0.3f, 6);
    const auto voice = test::sine (220.0, rate, 4 * block, 0.05f);

    for (int algorithm = 0; algorithm < InstrumentReverb::numAlgorithms; ++algorithm)
    {
        // Both fixtures get identical settings, and only bad then receives NaN for every float
        // setter, so any NaN that is accepted shows up as a difference.
        ChainFixture good, bad;
        for (auto* f : {&good, &bad})
        {
            auto& chain = f->chain;
            chain.setEqCategory (5);
            for (int k = 0; k < 7; ++k)
                chain.setBandGain (k, 3.0f - (float)k);
            chain.setReverbMix (40.0f);
            chain.setVolumeDb (-3.0f);
            auto& preamp = chain.getPreamp();
            preamp.setGain (30.0f);
            preamp.setBass (2.0f);
            preamp.setMid (-2.0f);
            preamp.setTreble (4.0f);
            preamp.setLevelDb (-1.0f);
            auto& reverb = chain.getReverb();
            reverb.setAlgorithm (algorithm);
            reverb.setDecay (60.0f);
            reverb.setParam1 (40.0f);
            reverb.setParam2 (60.0f);
            reverb.setParam3 (70.0f);
        }

        auto& chain = bad.chain;
        for (int k = 0; k < 7; ++k)
            chain.setBandGain (k, notANumber);
        chain.setReverbMix (notANumber);
        chain.setVolumeDb (notANumber);
        auto& preamp = chain.getPreamp();
        preamp.setGain (notANumber);
        preamp.setBass (notANumber);
        preamp.setMid (notANumber);
        preamp.setTreble (notANumber);
        preamp.setLevelDb (notANumber);
        auto& reverb = chain.getReverb();
        reverb.setDecay (notANumber);
        reverb.setParam1 (notANumber);
        reverb.setParam2 (notANumber);
        reverb.setParam3 (notANumber);

        const auto a = good.run (instrument, voice);
        const auto b = bad.run (instrument, voice);
        SCOPED_TRACE ("algorithm " + std::to_string (algorithm));
        EXPECT_TRUE (test::allFinite (b));
        // The output must equal the clean chain exactly, not just approximately.
        EXPECT_EQ (texture_test::maxAbsDifference (a, b), 0.0f);
    }
}

// Settings arrive on the audio thread every block; a change rebuilds filter coefficients in place,
// so switching categories, algorithms, band gains, tone and reverb knobs allocates nothing.
TEST (InstrumentChain, SettingChangesAllocateNothing)
{
    ChainFixture f;
    const auto voice = test::toStereo (test::sine (220.0, rate, block, 0.5f));
    const auto instrument = test::toStereo (test::noise (block, 0.3f, 7));
    juce::AudioBuffer<float> out (2, block), scratch (2, block);

    for (int step = 0; step < 54; ++step)
    {
        // Gives each parameter a value from 0 to 100 that changes per step: the step times a
        // per-parameter factor, modulo 101.
        const auto knob = [step] (int k) { return (float)((step * k) % 101); };
        out.makeCopyOf (voice, true);
        scratch.makeCopyOf (instrument, true);

        // Created after the buffer copies, so only the setters and the one processed block are
        // counted.
        RealtimeGuard guard;
        auto& chain = f.chain;
        chain.setEqCategory (step % 6);
        for (int k = 0; k < 7; ++k)
            chain.setBandGain (k, knob (k + 3) / 4.0f - 12.0f);
        chain.setReverbMix (knob (7));
        chain.setVolumeDb (knob (11) / 10.0f - 6.0f);
        auto& preamp = chain.getPreamp();
        preamp.setGain (knob (13));
        preamp.setBass (knob (17) / 4.0f - 12.0f);
        preamp.setMid (knob (19) / 4.0f - 12.0f);
        preamp.setTreble (knob (23) / 4.0f - 12.0f);
        preamp.setLevelDb (knob (29) / 10.0f - 6.0f);
        auto& reverb = chain.getReverb();
        reverb.setAlgorithm (step % InstrumentReverb::numAlgorithms);
        reverb.setDecay (knob (31));
        reverb.setParam1 (knob (37));
        reverb.setParam2 (knob (41));
        reverb.setParam3 (knob (43));
        addInstrument (chain, out, scratch, out);
        EXPECT_EQ (guard.allocations(), 0) << "step " << step;
        EXPECT_EQ (guard.locks(), 0) << "step " << step;
    }
    // Whatever values the last step left, the output must still be finite.
    EXPECT_TRUE (test::allFinite (out));
}
