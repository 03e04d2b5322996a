#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "dsp/filters/LinearPhaseEqualizer.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <map>
#include <new>

namespace
{
using Settings = std::map<std::string, float>;

struct Case
{
    const char* name;
    bool standalone;
    double rate;
    int quality;
    Settings settings;
    // The Character bands move between blocks and the message thread designs each new Studio
    // Mode filter, so blocks take it over and fade to it under the guard.
    bool movesBands = false;
};

// Every stage engaged in turn, so each module's audio path is exercised.
std::vector<Case> matrix()
{
    const Settings everythingOn{
        {"control_gate_amount", 60},
        {"control_compressor_macro", 70},
        {"control_deesser_amount", 80},
        {"character_low_gain", 6},
        {"character_air_gain", 80},
        {"character_low_cut", 0.3f},
        {"character_high_cut", 0.8f},
        {"atmosphere_reverb_amount", 60},
        {"atmosphere_delay_amount", 50},
        {"atmosphere_reverb_ducking", 50},
        {"atmosphere_delay_ducking", 50},
        {"atmosphere_delay_stereo", 1},
        {"atmosphere_low_cut", 0.2f},
        {"atmosphere_high_cut", 0.7f},
        {"power_amount", 70},
        {"power_intensity", 60},
        {"motion_amount", 60},
        {"motion_intensity", 60},
        {"stage_megaphone_on", 1},
        {"stage_telephone_on", 1},
        {"stage_super_reverb_on", 1},
        {"stage_pitch_stereo_on", 1},
        {"stage_chipmunk_on", 1},
        {"stage_spooky_on", 1},
        {"stage_male_to_female_on", 1},
        {"stage_female_to_male_on", 1},
        {"instrument_on", 1},
        {"instrument_preamp_gain", 60},
        {"instrument_eq_band2_gain", 6},
        {"global_voice_mute", 0},
    };

    std::vector<Case> cases{
        {"defaults", false, 44100.0, 0, {}},
        {"everything", false, 48000.0, 0, everythingOn},
        {"everything standalone", true, 44100.0, 0, everythingOn},
        {"studio", false, 48000.0, 1, everythingOn},
        {"studio 96k", false, 96000.0, 1, everythingOn},
        {"studio, bands moving", false, 48000.0, 1, everythingOn, true},
        {"studio 44.1k, bands moving", true, 44100.0, 1, {{"character_active", 1}}, true},
        {"de-esser listen", false, 44100.0, 0, {{"control_deesser_listen", 1}, {"control_deesser_amount", 100}}},
        {"denoise", false, 48000.0, 0, {{"control_gate_mode", 1}, {"control_gate_amount", 80}}},
        {"denoise resampled", false, 44100.0, 0, {{"control_gate_mode", 1}, {"control_gate_amount", 80}}},
        {"denoise resampled 96k", false, 96000.0, 0, {{"control_gate_mode", 1}, {"control_gate_amount", 80}}},
        {"muted", true, 44100.0, 0, {{"global_voice_mute", 1}, {"instrument_on", 1}}},
        {"bus mix", false, 44100.0, 0, {{"motion_bus_mix", 1}, {"motion_amount", 50}}},
        {"power post", false, 44100.0, 0, {{"power_post_atmosphere", 1}, {"power_amount", 50}}},
    };
    for (int type = 0; type < 6; ++type)
        cases.push_back ({"power type",
                          false,
                          44100.0,
                          0,
                          {{"power_preset_type", (float)type}, {"power_amount", 80}, {"power_intensity", 80}}});
    for (int type = 0; type < 4; ++type)
        cases.push_back ({"motion type",
                          false,
                          96000.0,
                          0,
                          {{"motion_preset_type", (float)type}, {"motion_amount", 80}, {"motion_intensity", 80}}});
    for (int algorithm = 0; algorithm < 9; ++algorithm)
        cases.push_back (
            {"instrument reverb",
             true,
             48000.0,
             0,
             {{"instrument_on", 1}, {"instrument_reverb_algorithm", (float)algorithm}, {"instrument_reverb_mix", 80}}});
    for (int curve = 0; curve < 14; ++curve)
        cases.push_back ({"reverb curve",
                          false,
                          44100.0,
                          0,
                          {{"atmosphere_reverb_curve", (float)curve}, {"atmosphere_reverb_amount", 50}}});
    for (int curve = 0; curve < 7; ++curve)
        cases.push_back ({"compressor curve",
                          false,
                          44100.0,
                          0,
                          {{"control_compressor_curve", (float)curve}, {"control_compressor_macro", 80}}});
    for (int curve = 0; curve < 8; ++curve)
        cases.push_back ({"eq curve", false, 44100.0, 0, {{"character_eq_curve", (float)curve}}});
    return cases;
}

// Gains and mixes that glide when moved while audio runs.
const Settings movedKnobs{
    {"power_amount", 20},
    {"power_gain_db", -9},
    {"motion_amount", 90},
    {"character_air_gain", 20},
    {"instrument_volume", -12},
    {"instrument_reverb_mix", 30},
    {"instrument_preamp_level", -6},
};

// A processor set up as the case says and prepared at its rate.
std::unique_ptr<MivoraAudioProcessor> preparedFor (const Case& c, int maxBlock)
{
    auto p = test::createProcessor (c.standalone);
    for (const auto& [id, value] : c.settings)
        test::setParam (*p, id, value);
    p->setQualityMode (c.quality);
    p->prepareToPlay (c.rate, maxBlock);
    return p;
}

} // namespace

// A short stereo WAV for the pads, written into the test's HOME.
static juce::File writePadFile()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("rt-pad.wav");
    if (file.existsAsFile())
        return file;
    const auto tone = test::sine (330.0, 44100.0, 44100, 0.3f);
    juce::AudioBuffer<float> data (2, (int)tone.size());
    for (int ch = 0; ch < 2; ++ch)
        data.copyFrom (ch, 0, tone.data(), (int)tone.size());
    test::writeWav (file, data, 44100.0, 16);
    return file;
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    test::CleanUserFolder clean;
    constexpr int maxBlock = 512;
    const auto padFile = writePadFile();

    for (const auto& c : matrix())
    {
        auto p = preparedFor (c, maxBlock);

        // Pads playing in several modes and a learned pad note on every block.
        for (int pad = 0; pad < 4; ++pad)
        {
            ASSERT_TRUE (p->getSoundboard().loadPadFile (pad, padFile));
            p->getSoundboard().setPadMode (pad, pad == 0 ? 4 : pad); // retrigger, hold, loop, toggle
        }
        juce::AudioBuffer<float> learnBlock (2, maxBlock);
        learnBlock.clear();
        juce::MidiBuffer learnMidi;
        p->getMidiLearn().startLearningPad (0);
        learnMidi.clear();
        learnMidi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8)99), 0);
        p->processBlock (learnBlock, learnMidi);

        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        const auto voice = test::harmonicTone (220.0, c.rate, maxBlock, 0.5f);

        // Full, short, odd and empty blocks: hosts may call with any size up to the prepared one.
        int blockIndex = 0;
        for (int n : {maxBlock, maxBlock, 1, 77, 0, maxBlock, 333})
        {
            // Knobs move between blocks, so the gains and mixes glide under the guard.
            if (blockIndex == 1)
                for (const auto& [id, value] : movedKnobs)
                    test::setParam (*p, id, value);
            // Switches flip while running: the gate mode (a latency change at 48 kHz), a module
            // whose latency counts, and modules whose switches fade.
            if (blockIndex == 1 || blockIndex == 5)
                for (const auto* id : {"control_gate_mode", "pitcher_active", "control_active", "character_active",
                                       "stage_chipmunk_on", "stage_spooky_on", "atmosphere_reverb_on"})
                    test::setParam (*p, id, *p->getValueTreeState().getRawParameterValue (id) > 0.5f ? 0.0f : 1.0f);
            if (c.movesBands)
            {
                test::setParam (*p, "character_low_gain", (float)(blockIndex % 3) * 4.0f - 4.0f);
                test::setParam (*p, "character_mid_gain", 6.0f - (float)blockIndex);
                test::setParam (*p, "character_high_cut", 0.9f - 0.05f * (float)blockIndex);
                // One block notes the change; the timer then designs the filter the next block takes.
                juce::AudioBuffer<float> noting (2, 1);
                noting.clear();
                juce::MidiBuffer none;
                p->processBlock (noting, none);
                test::runMessageLoop (LinearPhaseEqualizer::timerIntervalMs + 50);
            }
            ++blockIndex;

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, voice.data(), n);

            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8)99), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 40), 0);
            for (int pad = 1; pad < 4; ++pad)
                p->getSoundboard().triggerPad (pad);

            RealtimeGuard guard;
            p->processBlock (block, midi);
            EXPECT_EQ (guard.allocations(), 0) << c.name << " block " << n;
            EXPECT_EQ (guard.frees(), 0) << c.name << " block " << n;
            EXPECT_EQ (guard.locks(), 0) << c.name << " block " << n;
        }
        EXPECT_TRUE (test::allFinite (buffer)) << c.name;
        p->setQualityMode (0);
    }
}

// Pads past their first second play from the reader thread's buffers: resampled, retriggered,
// paused and resumed over the stream, with the reader filling beside the audio thread.
TEST (RealtimeSafety, StreamedPadsNeitherAllocateNorLock)
{
    test::CleanUserFolder clean;
    constexpr int maxBlock = 512;
    constexpr double rate = 48000.0;

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("rt-long-pad.wav");
    {
        const auto tone = test::sine (330.0, 44100.0, 3 * 44100, 0.3f);
        juce::AudioBuffer<float> data (2, (int)tone.size());
        for (int ch = 0; ch < 2; ++ch)
            data.copyFrom (ch, 0, tone.data(), (int)tone.size());
        test::writeWav (file, data, 44100.0, 16);
    }

    auto p = test::createProcessor (false);
    test::neutralise (*p);
    p->prepareToPlay (rate, maxBlock);
    auto& pads = p->getSoundboard();
    const int modes[] = {PadPlaybackMode::loop, PadPlaybackMode::retrigger, PadPlaybackMode::playPause,
                         PadPlaybackMode::oneShot};
    for (int pad = 0; pad < 4; ++pad)
    {
        ASSERT_TRUE (pads.loadPadFile (pad, file));
        pads.setPadMode (pad, modes[pad]);
        pads.setPadRetrigger (pad, RetriggerBehaviour::overlap);
        pads.triggerPad (pad);
    }

    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    long allocations = 0, frees = 0, locks = 0;
    int soundingStreamedBlocks = 0;
    const int blocks = static_cast<int> (2.5 * rate / maxBlock);
    const int firstStreamedBlock = static_cast<int> (1.1 * rate / maxBlock);

    for (int b = 0; b < blocks; ++b)
    {
        // Played at about the device's pace, so the reader keeps up as it would in a host.
        juce::Thread::sleep (static_cast<int> (1000.0 * maxBlock / rate));
        if (b == firstStreamedBlock + 10)
            for (int pad : {1, 2, 3}) // a second overlap voice, a pause, a restart over the stream
                pads.triggerPad (pad);
        if (b == firstStreamedBlock + 30)
            pads.triggerPad (2); // resumes from the stream

        buffer.clear();
        RealtimeGuard guard;
        p->processBlock (buffer, midi);
        allocations += guard.allocations();
        frees += guard.frees();
        locks += guard.locks();

        // Before the new triggers, only the streams can sound; their first half second was read ahead
        // while the first second played from memory.
        if (b >= firstStreamedBlock && b < firstStreamedBlock + 10 && buffer.getMagnitude (0, 0, maxBlock) > 0.01f)
            ++soundingStreamedBlocks;
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (soundingStreamedBlocks, 10);
    EXPECT_TRUE (test::allFinite (buffer));
}

TEST (RealtimeSafety, GuardSeesAllocationsAndLocks)
{
    RealtimeGuard guard;
    auto* v = new std::vector<int> (100);
    delete v;
    juce::CriticalSection lock;
    {
        const juce::ScopedLock sl (lock);
    }
    EXPECT_GE (guard.allocations(), 2);
    EXPECT_GE (guard.locks(), 1);

    // C code's allocations count too; called through pointers the compiler cannot see through.
    RealtimeGuard cGuard;
    void* (*volatile allocate) (std::size_t) = &std::malloc;
    void* (*volatile reallocate) (void*, std::size_t) = &std::realloc;
    void* (*volatile allocateZeroed) (std::size_t, std::size_t) = &std::calloc;
    std::free (reallocate (allocate (16), 64));
    std::free (allocateZeroed (4, 4));
    EXPECT_EQ (cGuard.allocations(), RealtimeGuard::countsCAllocations ? 3 : 0);
    EXPECT_EQ (cGuard.frees(), RealtimeGuard::countsCAllocations ? 2 : 0);
}

// Aligned blocks are what FFT libraries and the framework's SIMD buffers take: each way of asking
// for one counts, and so does giving it back.
TEST (RealtimeSafety, GuardSeesAlignedAllocationsAndFrees)
{
    {
        RealtimeGuard guard;
        auto* aligned = new (std::align_val_t (64)) float[16];
        ::operator delete[] (aligned, std::align_val_t (64));
        EXPECT_EQ (guard.allocations(), 1);
        EXPECT_EQ (guard.frees(), 1);
    }

    if (!RealtimeGuard::countsCAllocations)
        return;

    // Called through pointers the compiler cannot see through.
    int (*volatile posixAligned) (void**, std::size_t, std::size_t) = &posix_memalign;
    void* (*volatile alignedAlloc) (std::size_t, std::size_t) = &aligned_alloc;
    void* (*volatile memAlign) (std::size_t, std::size_t) = &memalign;
    void* (*volatile pageAligned) (std::size_t) = &valloc;
    void (*volatile release) (void*) = &std::free;

    struct Case
    {
        const char* name;
        std::function<void*()> allocate;
        std::size_t alignment;
    };
    const Case cases[] = {
        {"posix_memalign",
         [&]
         {
             void* p = nullptr;
             return posixAligned (&p, 32, 100) == 0 ? p : nullptr;
         },
         32},
        {"aligned_alloc", [&] { return alignedAlloc (64, 128); }, 64},
        {"memalign", [&] { return memAlign (16, 10); }, 16},
        {"valloc", [&] { return pageAligned (10); }, 4096},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RealtimeGuard guard;
        void* block = c.allocate();
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % c.alignment, 0u);
        EXPECT_EQ (guard.allocations(), 1);
        EXPECT_EQ (guard.frees(), 0);
        release (block);
        EXPECT_EQ (guard.frees(), 1);
    }

    // Nothing given back is no free.
    RealtimeGuard nothing;
    release (nullptr);
    EXPECT_EQ (nothing.frees(), 0);
}

// A learned controller leaves its value for the message thread to tell the host, so the audio
// thread neither allocates nor locks, and the chain hears the new value in the same block.
TEST (RealtimeSafety, LearnedControllerWritesWithoutAllocating)
{
    test::CleanUserFolder clean;
    auto file = MidiLearnEngine::getBindingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (R"([{"type": "parameter", "channel": 1, "ccOrNote": 22, "paramID": "no_such_param"},
                              {"type": "parameter", "channel": 1, "ccOrNote": 23, "paramID": "motion_intensity"}])");
    MivoraAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    auto* intensity = p.getValueTreeState().getParameter ("motion_intensity");

    // The first block takes over the index built from the loaded file, its parameters looked up.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 64), 0);
    {
        RealtimeGuard guard;
        p.processBlock (block, midi);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.locks(), 0);
    }
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 23, 127), 0);
    p.processBlock (block, midi);
    EXPECT_TRUE (test::waitUntil ([&] { return intensity->getValue() == 1.0f; }));
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("motion_intensity")->load(), 100.0f);

    midi.clear();
    p.getMidiLearn().startLearningParameter ("motion_intensity");
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 64), 0);
    p.processBlock (block, midi);

    for (int value = 0; value < 128; value += 9)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, value), 0);
        RealtimeGuard guard;
        p.processBlock (block, midi);
        EXPECT_EQ (guard.allocations(), 0) << value;
        EXPECT_EQ (guard.locks(), 0) << value;
    }
    EXPECT_TRUE (test::waitUntil ([&] { return std::abs (intensity->getValue() - 126.0f / 127.0f) < 1.0e-5f; }));
    EXPECT_NEAR (p.getValueTreeState().getRawParameterValue ("motion_intensity")->load(), 100.0f * 126.0f / 127.0f,
                 0.01f);
}

// As a user plays: the editor open (its controls follow the parameters through the framework's
// attachments), learned controllers and notes moving knobs, choices and switches over every
// setting of the matrix, and a learn captured while audio runs. The host hears of each move from
// the message thread.
TEST (RealtimeSafety, LearnedMovesWithTheEditorOpenNeitherAllocateNorLock)
{
    test::CleanUserFolder clean;
    auto file = MidiLearnEngine::getBindingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (R"([{"type": "parameter", "channel": 1, "ccOrNote": 23, "paramID": "motion_intensity"},
                              {"type": "parameter", "channel": 0, "ccOrNote": 24, "paramID": "atmosphere_reverb_curve"},
                              {"type": "parameter", "channel": 1, "ccOrNote": 25, "paramID": "character_mid_gain"},
                              {"type": "parameter", "channel": 1, "ccOrNote": 26, "paramID": "global_output_gain_db"},
                              {"type": "parameter", "channel": 1, "isNoteOn": true, "ccOrNote": 60,
                               "paramID": "stage_telephone_on"}])");
    constexpr int maxBlock = 512;

    for (const auto& c : matrix())
    {
        auto p = preparedFor (c, maxBlock);
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
        ASSERT_NE (editor, nullptr);
        auto& tree = p->getValueTreeState();
        p->getMidiLearn().startLearningParameter ("power_intensity");

        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        const auto voice = test::harmonicTone (220.0, c.rate, maxBlock, 0.5f);
        const float telephoneBefore = tree.getParameter ("stage_telephone_on")->getValue();

        int blockIndex = 0;
        for (int n : {maxBlock, maxBlock, 1, 77, 0, maxBlock, 333})
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, voice.data(), n);

            const int value = (blockIndex * 37 + 5) % 128;
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, value), 0); // learned at the first
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 23, value), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (5, 24, 127 - value), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 25, value), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 26, 64 + value / 4), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

            {
                RealtimeGuard guard;
                p->processBlock (block, midi);
                EXPECT_EQ (guard.allocations(), 0) << c.name << " block " << blockIndex;
                EXPECT_EQ (guard.frees(), 0) << c.name << " block " << blockIndex;
                EXPECT_EQ (guard.locks(), 0) << c.name << " block " << blockIndex;
            }

            // The host is told from the message thread, and the editor's controls follow there.
            auto* intensity = tree.getParameter ("motion_intensity");
            const float held = intensity->convertTo0to1 (intensity->convertFrom0to1 ((float)value / 127.0f));
            EXPECT_TRUE (test::waitUntil ([&] { return intensity->getValue() == held; }))
                << c.name << " block " << blockIndex;
            ++blockIndex;
        }

        EXPECT_TRUE (test::allFinite (buffer)) << c.name;
        EXPECT_FALSE (p->getMidiLearn().isLearning()) << c.name;
        // Seven toggles: the switch ends the other way round.
        EXPECT_TRUE (
            test::waitUntil ([&] { return tree.getParameter ("stage_telephone_on")->getValue() != telephoneBefore; }))
            << c.name;
        EXPECT_TRUE (test::waitUntil (
            [&] { return std::abs (tree.getParameter ("power_intensity")->getValue() - 99.0f / 127.0f) < 1.0e-5f; }))
            << c.name;
        p->setQualityMode (0);
    }
}
