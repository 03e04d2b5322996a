/*
 * Tests MidiLearnEngine end to end: loading bindings from its JSON file, learning from the first
 * controller or note-on, dispatching MIDI blocks to parameters and soundboard pads, saving,
 * clearing and use from two threads at once. processMidi takes a block and a parameter tree;
 * parameter changes first land in the engine's learned values, which a ParameterReader sees at
 * once, and reach the tree only when flushLearnedValues runs. Changes to the list mark the engine
 * dirty, and timerCallback, saveBindings or destruction write the file. The last test checks the
 * lookup index from buildIndex against a brute-force search over a large generated list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <thread>

#include "chain/ParameterReader.h"
#include "core/JsonReader.h"
#include "learn/MidiLearnEngine.h"
#include "processor/MivoraAudioProcessor.h"
#include "soundboard/PadTestRig.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

namespace
{
// Places the messages at sample positions 0, 1, 2 and on, so the buffer keeps them in the given
// order.
juce::MidiBuffer bufferOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    int position = 0;
    for (const auto& m : messages)
        buffer.addEvent (m, position++);
    return buffer;
}

// Creates the user folder first so the write has somewhere to go, then replaces the bindings file
// whole.
void writeBindingsText (const juce::String& text)
{
    auto file = MidiLearnEngine::getBindingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

// Raw value in the parameter's own units, such as dB, not its normalised 0..1 value.
float valueOf (MivoraAudioProcessor& p, const char* id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

// Linear search of the id table; an unknown id records a failure and falls back to controlGainDb
// so the test can go on.
ParamIndex indexOf (const char* id)
{
    for (int i = 0; i < numParameters; ++i)
        if (juce::String (allParameterIds()[i]) == id)
            return static_cast<ParamIndex> (i);
    ADD_FAILURE() << id;
    return ParamIndex::controlGainDb;
}

// Counts parameter bindings on one id, used to check that a repeated learn replaces rather than
// adds.
int bindingsFor (const MidiLearnEngine& engine, const juce::String& paramID)
{
    int n = 0;
    for (const auto& b : engine.getBindings())
        n += (b.type == MidiBinding::parameter && b.paramID == paramID) ? 1 : 0;
    return n;
}

class MidiLearnTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before and torn down after the processor.
    test::CleanUserFolder userFolder;
    MivoraAudioProcessor processor;
};
} // namespace

//==============================================================================
struct DispatchCase
{
    const char* name;
    juce::MidiMessage message;
    const char* paramID; // checked when set
    float expected;
    int pad2Playing; // -1: not checked
    int pad4Voices;  // -1: not checked
};

TEST_F (MidiLearnTest, DispatchesEventsToMatchingBindings)
{
    // Missing keys take defaults: the first pad entry has no channel and so reads as channel 0,
    // which matches every channel. The last two entries point at an unknown parameter and at pad
    // 99; both must do nothing.
    writeBindingsText (R"([
        {"type": "parameter", "channel": 3, "isNoteOn": false, "ccOrNote": 7, "paramID": "control_gain_db", "padIndex": -1},
        {"type": "parameter", "channel": 0, "isNoteOn": false, "ccOrNote": 10, "paramID": "global_output_gain_db"},
        {"type": "parameter", "channel": 1, "isNoteOn": true, "ccOrNote": 60, "paramID": "global_voice_mute"},
        {"type": "parameter", "channel": 2, "isNoteOn": true, "ccOrNote": 61, "paramID": "control_gain_db"},
        {"type": "pad", "isNoteOn": true, "ccOrNote": 36, "padIndex": 2},
        {"type": "pad", "channel": 4, "isNoteOn": true, "ccOrNote": 38, "padIndex": 4},
        {"type": "pad", "channel": 5, "isNoteOn": false, "ccOrNote": 20, "padIndex": 4},
        {"type": "parameter", "channel": 0, "isNoteOn": false, "ccOrNote": 11, "paramID": "no_such_param"},
        {"type": "pad", "channel": 0, "isNoteOn": true, "ccOrNote": 40, "padIndex": 99}
    ])");

    test::PadTestRig rig;
    // Pad 2 sounds only while its note is held; pad 4 adds a voice on every trigger.
    rig.load (2, PadPlaybackMode::hold);
    rig.load (4, PadPlaybackMode::retrigger, RetriggerBehaviour::overlap);

    MidiLearnEngine engine;
    engine.setSoundboard (&rig.engine);
    // All nine entries load, the unknown parameter and the out-of-range pad included.
    ASSERT_EQ (engine.getBindings().size(), 9u);

    using M = juce::MidiMessage;
    // Cases run in order on shared state, so each expectation builds on the ones before.
    // control_gain_db spans -24 to 24 dB: CC 64 gives -24 + 48 * 64 / 127, about 0.19 dB. The note
    // on 61 then finds 64/127, at or above half, and flips to -24; the next flips back to 24.
    const DispatchCase cases[] = {
        {"CC 0 gives the minimum", M::controllerEvent (3, 7, 0), "control_gain_db", -24.0f, -1, -1},
        {"CC 127 gives the maximum", M::controllerEvent (3, 7, 127), "control_gain_db", 24.0f, -1, -1},
        {"CC 64 gives 64/127", M::controllerEvent (3, 7, 64), "control_gain_db", -24.0f + 48.0f * 64.0f / 127.0f, -1,
         -1},
        {"other channel is ignored", M::controllerEvent (4, 7, 0), "control_gain_db", -24.0f + 48.0f * 64.0f / 127.0f,
         -1, -1},
        {"channel 0 binding hears every channel", M::controllerEvent (9, 10, 127), "global_output_gain_db", 12.0f, -1,
         -1},
        {"note toggles a switch on", M::noteOn (1, 60, (juce::uint8)100), "global_voice_mute", 1.0f, -1, -1},
        {"note-off leaves it", M::noteOff (1, 60), "global_voice_mute", 1.0f, -1, -1},
        {"next note toggles it off", M::noteOn (1, 60, (juce::uint8)100), "global_voice_mute", 0.0f, -1, -1},
        {"note on another channel is ignored", M::noteOn (2, 60, (juce::uint8)100), "global_voice_mute", 0.0f, -1, -1},
        {"a controller of the same number is ignored", M::controllerEvent (1, 60, 127), "global_voice_mute", 0.0f, -1,
         -1},
        {"note flips a float at or above half to its minimum", M::noteOn (2, 61, (juce::uint8)90), "control_gain_db",
         -24.0f, -1, -1},
        {"and back to its maximum", M::noteOn (2, 61, (juce::uint8)90), "control_gain_db", 24.0f, -1, -1},
        {"pad note triggers on any channel", M::noteOn (9, 36, (juce::uint8)1), nullptr, 0.0f, 1, -1},
        {"velocity 0 releases a HOLD pad", M::noteOn (9, 36, (juce::uint8)0), nullptr, 0.0f, 0, -1},
        {"trigger again", M::noteOn (16, 36, (juce::uint8)127), nullptr, 0.0f, 1, -1},
        {"note-off releases", M::noteOff (16, 36), nullptr, 0.0f, 0, -1},
        {"channel-bound pad note", M::noteOn (4, 38, (juce::uint8)100), nullptr, 0.0f, -1, 1},
        {"on the wrong channel nothing", M::noteOn (5, 38, (juce::uint8)100), nullptr, 0.0f, -1, 1},
        {"a second voice", M::noteOn (4, 38, (juce::uint8)100), nullptr, 0.0f, -1, 2},
        {"controller pad bindings never trigger", M::controllerEvent (5, 20, 127), nullptr, 0.0f, -1, 2},
        {"unknown parameter does nothing", M::controllerEvent (1, 11, 127), "control_gain_db", 24.0f, 0, 2},
        {"pad index out of range does nothing", M::noteOn (1, 40, (juce::uint8)100), nullptr, 0.0f, 0, 2},
    };

    // What the chain reads follows at once; the host hears of it when the message thread flushes,
    // here after every other event, so notes also toggle from a value the host does not know yet.
    const ParameterReader reader (processor.getValueTreeState(), &engine.getLearnedValues());
    // Toggled before each check, so the flush runs after the first, third, fifth and every other
    // odd case.
    bool flush = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.processMidi (bufferOf ({c.message}), processor.getValueTreeState());
        rig.soundingVoices(); // carries out the queued pad requests

        if (c.paramID != nullptr)
        {
            // The reader sees the new value before any flush, through the engine's learned values.
            EXPECT_NEAR (reader.get (indexOf (c.paramID)), c.expected, 1.0e-3f);
        }
        if ((flush = !flush))
        {
            // After a flush every learned slot is NaN again, meaning nothing is pending, and the
            // tree now holds the value.
            engine.flushLearnedValues();
            for (int i = 0; i < numParameters; ++i)
                EXPECT_TRUE (std::isnan (engine.getLearnedValues().get (i))) << allParameterIds()[i];
            if (c.paramID != nullptr)
            {
                EXPECT_NEAR (valueOf (processor, c.paramID), c.expected, 1.0e-3f);
            }
        }
        if (c.pad2Playing >= 0)
        {
            EXPECT_EQ (rig.engine.isPadPlaying (2), c.pad2Playing == 1);
        }
        if (c.pad4Voices >= 0)
        {
            // A playing pad 2 adds one voice, so the remainder are pad 4's.
            EXPECT_EQ (rig.soundingVoices() - (rig.engine.isPadPlaying (2) ? 1 : 0), c.pad4Voices);
        }
    }
}

TEST_F (MidiLearnTest, LearnCapturesTheFirstControllerOrNoteOn)
{
    MidiLearnEngine engine;
    engine.startLearningParameter ("control_gain_db");

    // None of these end learning.
    engine.processMidi (
        bufferOf ({juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::pitchWheel (1, 9000),
                   juce::MidiMessage::programChange (1, 5), juce::MidiMessage::noteOn (1, 62, (juce::uint8)0)}),
        processor.getValueTreeState());
    // Note-off, pitch wheel, program change and a velocity-0 note-on leave learning armed and add
    // no binding.
    EXPECT_TRUE (engine.isLearning());
    EXPECT_TRUE (engine.getBindings().empty());

    // The capturing controller is consumed; the next one in the same block already acts.
    engine.processMidi (
        bufferOf ({juce::MidiMessage::controllerEvent (3, 7, 0), juce::MidiMessage::controllerEvent (3, 7, 127)}),
        processor.getValueTreeState());
    EXPECT_FALSE (engine.isLearning());
    ASSERT_EQ (engine.getBindings().size(), 1u);
    const auto learned = engine.getBindings().front();
    EXPECT_EQ (learned.type, MidiBinding::parameter);
    EXPECT_EQ (learned.channel, 3);
    EXPECT_FALSE (learned.isNoteOn);
    EXPECT_EQ (learned.ccOrNote, 7);
    EXPECT_EQ (learned.paramID, "control_gain_db");
    EXPECT_EQ (learned.padIndex, -1);
    // The tree reads 24 dB, the value of the second controller event, so the first was only
    // captured.
    engine.flushLearnedValues();
    EXPECT_FLOAT_EQ (valueOf (processor, "control_gain_db"), 24.0f);
    // The description names the controller number and its channel.
    EXPECT_EQ (engine.describeParameterBinding ("control_gain_db"), "CC 7 (Ch 3)");

    // The timer saves the change once.
    EXPECT_TRUE (engine.isDirty());
    // One tick writes the file and clears the dirty flag.
    engine.timerCallback();
    EXPECT_FALSE (engine.isDirty());
    const auto saved = juce::JSON::parse (MidiLearnEngine::getBindingsFile().loadFileAsString());
    ASSERT_EQ (saved.size(), 1);
    EXPECT_EQ (saved[0]["paramID"].toString(), "control_gain_db");
    EXPECT_EQ (static_cast<int> (saved[0]["channel"]), 3);

    // A second learn for the same parameter replaces its binding.
    engine.startLearningParameter ("control_gain_db");
    engine.processMidi (bufferOf ({juce::MidiMessage::controllerEvent (3, 8, 10)}), processor.getValueTreeState());
    // Still one binding for the parameter, now on CC 8.
    EXPECT_EQ (bindingsFor (engine, "control_gain_db"), 1);
    EXPECT_EQ (engine.describeParameterBinding ("control_gain_db"), "CC 8 (Ch 3)");

    // The same controller learned for another parameter adds a binding; it then moves both.
    engine.startLearningParameter ("global_output_gain_db");
    // The learning event, CC 8 value 10, is consumed; the following CC 8 value 0 moves both bound
    // parameters to their minimums, -24 dB and -12 dB.
    engine.processMidi (bufferOf ({juce::MidiMessage::controllerEvent (3, 8, 10)}), processor.getValueTreeState());
    engine.processMidi (bufferOf ({juce::MidiMessage::controllerEvent (3, 8, 0)}), processor.getValueTreeState());
    engine.flushLearnedValues();
    EXPECT_FLOAT_EQ (valueOf (processor, "control_gain_db"), -24.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "global_output_gain_db"), -12.0f);

    // Re-arming replaces the target; velocity 0 is no capture; a note-on is.
    engine.startLearningPad (5);
    // Arming pad 2 replaces pad 5 as the target, so pad 5 gets no binding.
    engine.startLearningPad (2);
    // The velocity-0 note-on is skipped; the velocity-80 note-on on channel 10 is captured.
    engine.processMidi (bufferOf ({juce::MidiMessage::noteOn (10, 50, (juce::uint8)0),
                                   juce::MidiMessage::noteOn (10, 50, (juce::uint8)80)}),
                        processor.getValueTreeState());
    EXPECT_EQ (engine.describePadBinding (2), "Note 50 (Ch 10)");
    EXPECT_EQ (engine.describePadBinding (5), "");
    // New bindings go to the end of the list, with an empty paramID for pads.
    EXPECT_EQ (engine.getBindings().back().padIndex, 2);
    EXPECT_TRUE (engine.getBindings().back().paramID.isEmpty());
}

TEST_F (MidiLearnTest, ClearingRemovesTheTargetsBindingsAndAlwaysSaves)
{
    // Two bindings for control_gain_db and two pad bindings, one of them on channel 0.
    writeBindingsText (R"([
        {"type": "parameter", "channel": 1, "ccOrNote": 7, "paramID": "control_gain_db"},
        {"type": "pad", "channel": 1, "isNoteOn": true, "ccOrNote": 36, "padIndex": 2},
        {"type": "parameter", "channel": 2, "ccOrNote": 8, "paramID": "control_gain_db"},
        {"type": "pad", "channel": 0, "isNoteOn": true, "ccOrNote": 37, "padIndex": 3}
    ])");

    // Reads the four entries at construction, before the file is changed below.
    MidiLearnEngine engine;
    // Another instance learns the key since: this one's clear removes it from the file too.
    const auto withAnother = MidiLearnEngine::getBindingsFile().loadFileAsString().trimEnd().dropLastCharacters (1) +
                             R"(, {"type": "parameter", "channel": 3, "ccOrNote": 9, "paramID": "pitcher_key"}])";
    writeBindingsText (withAnother);

    engine.clearParameterBinding ("pitcher_key"); // has none here: still marks the list changed
    EXPECT_TRUE (engine.isDirty());
    engine.timerCallback();
    EXPECT_EQ (juce::JSON::parse (MidiLearnEngine::getBindingsFile().loadFileAsString()).size(), 4);
    // The engine never read the appended entry, so it describes nothing for pitcher_key.
    EXPECT_EQ (engine.describeParameterBinding ("pitcher_key"), "");

    // One call removes both control_gain_db bindings.
    engine.clearParameterBinding ("control_gain_db");
    engine.clearPadBinding (2);
    const auto left = engine.getBindings();
    ASSERT_EQ (left.size(), 1u);
    EXPECT_EQ (left[0].padIndex, 3);
    // A channel-0 binding describes with no channel part.
    EXPECT_EQ (engine.describePadBinding (3), "Note 37");
    EXPECT_EQ (engine.describeParameterBinding ("control_gain_db"), "");
}

TEST_F (MidiLearnTest, UnsavedChangesAreWrittenAtDestruction)
{
    {
        MidiLearnEngine engine;
        // Learns a pad note and a controller, leaving the engine dirty, then lets it go out of
        // scope unsaved.
        engine.startLearningPad (7);
        engine.processMidi (bufferOf ({juce::MidiMessage::noteOn (2, 44, (juce::uint8)100)}),
                            processor.getValueTreeState());
        engine.startLearningParameter ("global_voice_mute");
        engine.processMidi (bufferOf ({juce::MidiMessage::controllerEvent (16, 64, 1)}), processor.getValueTreeState());
    } // no timer tick happened

    // Only the destructor's write could have put these bindings in the file.
    MidiLearnEngine restored;
    const auto bindings = restored.getBindings();
    ASSERT_EQ (bindings.size(), 2u);
    EXPECT_EQ (bindings[0].type, MidiBinding::pad);
    EXPECT_TRUE (bindings[0].isNoteOn);
    EXPECT_EQ (bindings[0].padIndex, 7);
    EXPECT_EQ (bindings[0].paramID, "");
    EXPECT_EQ (restored.describeParameterBinding ("global_voice_mute"), "CC 64 (Ch 16)");
    // Loading a file marks nothing dirty.
    EXPECT_FALSE (restored.isDirty());
}

namespace
{
// Property names in the order the object holds them, which for parsed JSON is the file's order.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}
} // namespace

TEST_F (MidiLearnTest, SavedFileHoldsEveryKeyInOrderWithItsJsonType)
{
    MidiLearnEngine engine;
    engine.startLearningPad (4);
    engine.processMidi (bufferOf ({juce::MidiMessage::noteOn (10, 36, (juce::uint8)90)}),
                        processor.getValueTreeState());
    engine.startLearningParameter ("control_gain_db");
    engine.processMidi (bufferOf ({juce::MidiMessage::controllerEvent (1, 74, 3)}), processor.getValueTreeState());
    // Written directly instead of waiting for the timer.
    engine.saveBindings();

    const auto saved = juce::JSON::parse (MidiLearnEngine::getBindingsFile().loadFileAsString());
    ASSERT_TRUE (saved.isArray());
    ASSERT_EQ (saved.size(), 2);

    // Every entry has all six keys in this order, whatever its type uses.
    const juce::StringArray expectedKeys{"type", "channel", "isNoteOn", "ccOrNote", "paramID", "padIndex"};
    for (int i = 0; i < 2; ++i)
    {
        const auto& b = saved[i];
        EXPECT_EQ (keysOf (b), expectedKeys) << i;
        EXPECT_TRUE (b["type"].isString() && b["paramID"].isString()) << i;
        // isNoteOn is a JSON boolean, never a number.
        EXPECT_TRUE (b["isNoteOn"].isBool()) << i;
        EXPECT_TRUE (b["channel"].isInt() && b["ccOrNote"].isInt() && b["padIndex"].isInt()) << i;
    }

    EXPECT_EQ (saved[0]["type"].toString(), "pad");
    EXPECT_EQ (static_cast<int> (saved[0]["channel"]), 10);
    EXPECT_TRUE (static_cast<bool> (saved[0]["isNoteOn"]));
    EXPECT_EQ (static_cast<int> (saved[0]["ccOrNote"]), 36);
    EXPECT_EQ (saved[0]["paramID"].toString(), "");
    EXPECT_EQ (static_cast<int> (saved[0]["padIndex"]), 4);

    EXPECT_EQ (saved[1]["type"].toString(), "parameter");
    EXPECT_FALSE (static_cast<bool> (saved[1]["isNoteOn"]));
    EXPECT_EQ (static_cast<int> (saved[1]["ccOrNote"]), 74);
    EXPECT_EQ (saved[1]["paramID"].toString(), "control_gain_db");
    EXPECT_EQ (static_cast<int> (saved[1]["padIndex"]), -1);

    // Written over several lines with CRLF ends; an empty list is an empty array.
    EXPECT_TRUE (MidiLearnEngine::getBindingsFile().loadFileAsString().contains ("\r\n"));
    engine.clearPadBinding (4);
    engine.clearParameterBinding ("control_gain_db");
    // An emptied list saves as an empty array rather than removing the file.
    engine.saveBindings();
    const auto empty = juce::JSON::parse (MidiLearnEngine::getBindingsFile().loadFileAsString());
    EXPECT_TRUE (empty.isArray());
    EXPECT_EQ (empty.size(), 0);
}

TEST_F (MidiLearnTest, BindingFileBadInputs)
{
    struct Case
    {
        const char* text;
        size_t count;
        int firstType;
        int firstChannel;
        bool firstIsNote;
        int firstNumber;
        int firstPad;
    };
    // A top-level object or non-JSON text gives no bindings; a missing channel reads as 0; a type
    // other than exactly "pad" gives type 0; each non-object element becomes a default binding;
    // numbers beyond int range clamp to its limits.
    const Case cases[] = {
        {R"({"type": "pad"})", 0, 0, 0, false, 0, -1},
        {"not json at all", 0, 0, 0, false, 0, -1},
        {R"([{"type": "pad", "isNoteOn": true, "ccOrNote": 36, "padIndex": 2}])", 1, 1, 0, true, 36, 2},
        {R"([{"type": "Pad", "ccOrNote": 5}])", 1, 0, 0, false, 5, -1},
        {R"([5, "x", null])", 3, 0, 0, false, 0, -1},
        {R"([{"channel": 1e40, "ccOrNote": -1e40}])", 1, 0, std::numeric_limits<int>::max(), false,
         std::numeric_limits<int>::min(), -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        writeBindingsText (c.text);
        MidiLearnEngine engine;
        const auto bindings = engine.getBindings();
        ASSERT_EQ (bindings.size(), c.count);
        if (c.count > 0)
        {
            EXPECT_EQ (bindings[0].type, c.firstType);
            EXPECT_EQ (bindings[0].channel, c.firstChannel);
            EXPECT_EQ (bindings[0].isNoteOn, c.firstIsNote);
            EXPECT_EQ (bindings[0].ccOrNote, c.firstNumber);
            EXPECT_EQ (bindings[0].padIndex, c.firstPad);
        }
        // Nothing changed, so nothing is rewritten.
        EXPECT_FALSE (engine.isDirty());
    }

    // A folder where the file should be counts as no file.
    MidiLearnEngine::getBindingsFile().deleteFile();
    // A directory at the file's path: loading reads no file and leaves the list empty.
    MidiLearnEngine::getBindingsFile().createDirectory();
    MidiLearnEngine engine;
    EXPECT_TRUE (engine.getBindings().empty());
}

TEST_F (MidiLearnTest, AudioThreadLearnsAndDispatchesWhileTheInterfaceRearmsAndClears)
{
    test::PadTestRig rig;
    rig.load (1, PadPlaybackMode::hold);

    MidiLearnEngine engine;
    engine.setSoundboard (&rig.engine);

    // Targets the interface thread re-arms in turn, with pad indices 0 to 11 in between; only pad
    // 1 has a loaded sound.
    const juce::StringArray targets{"control_gain_db", "global_output_gain_db", "global_voice_mute", "pitcher_key"};
    std::atomic<bool> done{false};

    // Each of the 20000 blocks carries a controller plus a note-on and note-off on notes 36 to 39,
    // with channels cycling 1 to 16, so any armed learn is captured almost at once; the soundboard
    // is mixed after each block.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 64);
            for (int i = 0; i < 20000; ++i)
            {
                const int channel = 1 + i % 16;
                engine.processMidi (bufferOf ({juce::MidiMessage::controllerEvent (channel, i % 128, i % 128),
                                               juce::MidiMessage::noteOn (channel, 36 + i % 4, (juce::uint8)100),
                                               juce::MidiMessage::noteOff (channel, 36 + i % 4)}),
                                    processor.getValueTreeState());
                block.clear();
                rig.engine.mixInto (block);
            }
            done = true;
        });

    // Until the audio thread finishes, this loop re-arms, clears, describes and saves, racing each
    // learn against the capture.
    for (int i = 0; !done.load(); ++i)
    {
        if (i % 5 == 4)
            engine.startLearningPad (i % 12);
        else
            engine.startLearningParameter (targets[i % targets.size()]);
        if (i % 7 == 0)
            engine.clearParameterBinding (targets[(i / 7) % targets.size()]);
        engine.describeParameterBinding (targets[i % targets.size()]);
        if (i % 50 == 0)
            engine.timerCallback();
    }
    // Joined before the list is read, so no capture is still running.
    audio.join();

    // Learning keeps its promise: no target ever holds two bindings.
    std::map<juce::String, int> perTarget;
    // Pads are keyed as "pad N" and parameters by id, so a pad and a parameter never share a key.
    for (const auto& b : engine.getBindings())
        ++perTarget[b.type == MidiBinding::pad ? "pad " + juce::String (b.padIndex) : b.paramID];
    for (const auto& [target, count] : perTarget)
        EXPECT_EQ (count, 1) << target;
}

// Bindings keep the parameter they were resolved to; that must follow reloads, clears and the
// tree the engine is given.
TEST_F (MidiLearnTest, ResolvedParametersFollowReloadsClearsAndTheTree)
{
    // Two bindings share channel 1 CC 7, one of them for an unknown name; a third puts CC 8 on the
    // output gain.
    writeBindingsText (R"([
        {"type": "parameter", "channel": 1, "ccOrNote": 7, "paramID": "control_gain_db"},
        {"type": "parameter", "channel": 1, "ccOrNote": 7, "paramID": "no_such_param"},
        {"type": "parameter", "channel": 1, "ccOrNote": 8, "paramID": "global_output_gain_db"}
    ])");
    MidiLearnEngine engine;
    using M = juce::MidiMessage;

    engine.processMidi (bufferOf ({M::controllerEvent (1, 7, 127)}), processor.getValueTreeState());
    engine.flushLearnedValues();
    EXPECT_FLOAT_EQ (valueOf (processor, "control_gain_db"), 24.0f);

    // Records behind a removed one move; each still drives its own parameter.
    engine.clearParameterBinding ("control_gain_db");
    // CC 7 now reaches only the unknown name, so the gain keeps 24 dB, while CC 8 still reaches
    // the output gain and sets its minimum, -12 dB.
    engine.processMidi (bufferOf ({M::controllerEvent (1, 7, 0), M::controllerEvent (1, 8, 0)}),
                        processor.getValueTreeState());
    engine.flushLearnedValues();
    EXPECT_FLOAT_EQ (valueOf (processor, "control_gain_db"), 24.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "global_output_gain_db"), -12.0f);

    // A reloaded list is resolved afresh: controller 8 now drives the mute.
    writeBindingsText (R"([{"type": "parameter", "channel": 1, "isNoteOn": false, "ccOrNote": 8,
                            "paramID": "global_voice_mute"}])");
    // Reloading replaces the list, so the old CC 8 binding to the output gain is gone and its -12
    // dB stays.
    engine.loadBindings();
    engine.processMidi (bufferOf ({M::controllerEvent (1, 8, 127)}), processor.getValueTreeState());
    engine.flushLearnedValues();
    EXPECT_FLOAT_EQ (valueOf (processor, "global_voice_mute"), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "global_output_gain_db"), -12.0f);

    // Given another processor's tree, the engine drives that tree's parameters, learned ones included.
    MivoraAudioProcessor other;
    engine.startLearningParameter ("control_gain_db");
    // The first CC 9 on channel 2 is captured for control_gain_db, the second sets the other
    // tree's gain to -24 dB, and CC 8 value 0 sets the other tree's mute to 0; the fixture
    // processor keeps 24 dB with mute on.
    engine.processMidi (
        bufferOf ({M::controllerEvent (2, 9, 0), M::controllerEvent (2, 9, 0), M::controllerEvent (1, 8, 0)}),
        other.getValueTreeState());
    engine.flushLearnedValues();
    EXPECT_FLOAT_EQ (valueOf (other, "control_gain_db"), -24.0f);
    EXPECT_FLOAT_EQ (valueOf (other, "global_voice_mute"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "control_gain_db"), 24.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "global_voice_mute"), 1.0f);
}

namespace
{
// 34,000 bindings over every channel (and some that no event has), controllers and notes, the
// processor's parameters, unknown names and pads in and out of range: about what the file's size
// cap allows.
std::vector<MidiBinding> largeBindingList (const juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    // A fixed seed makes the list the same on every run.
    std::minstd_rand rng (3);
    std::vector<MidiBinding> list (34000);
    for (auto& b : list)
    {
        // Channels run 0 to 17, where 0 matches any channel and 17 none; numbers run to 129, past
        // the MIDI range; pad indices run -1 to 12; about one parameter binding in 40 names
        // nothing.
        b.type = rng() % 5 == 0 ? MidiBinding::pad : MidiBinding::parameter;
        b.channel = (int)(rng() % 18);
        b.isNoteOn = rng() % 3 == 0;
        b.ccOrNote = (int)(rng() % 130);
        if (b.type == MidiBinding::pad)
            b.padIndex = (int)(rng() % 14) - 1;
        else
            b.paramID = rng() % 40 == 0 ? juce::String ("no_such_param") : ids[(int)(rng() % (unsigned)ids.size())];
    }
    return list;
}

// Map key shared by the brute-force search and the index walk.
juce::String targetName (int type, const juce::String& paramID, int padIndex)
{
    return type == MidiBinding::pad ? "pad " + juce::String (padIndex) : paramID;
}

// The bindings an event acts through, by a search of the whole list: target -> number of bindings.
std::map<juce::String, int> actingBindings (const std::vector<MidiBinding>& list,
                                            juce::AudioProcessorValueTreeState& tree, int channel, bool isNote,
                                            int number)
{
    std::map<juce::String, int> found;
    for (const auto& b : list)
    {
        // A binding matches on number, on kind (note or controller) and on channel, with channel 0
        // matching any.
        if (b.ccOrNote != number || (b.channel != 0 && b.channel != channel) || b.isNoteOn != isNote)
            continue;
        // Pad bindings act only on notes and only with an index in range; parameter bindings only
        // when the tree knows the id.
        const bool acts = b.type == MidiBinding::pad
                              ? isNote && b.padIndex >= 0 && b.padIndex < SoundboardEngine::numPads
                              : tree.getParameter (b.paramID) != nullptr;
        if (acts)
            ++found[targetName (b.type, b.paramID, b.padIndex)];
    }
    return found;
}
} // namespace

// A file near its size cap: for every event the index gives exactly the bindings a search of the
// whole list finds, and events move the parameters as the list says.
TEST_F (MidiLearnTest, IndexOfALargeFileFindsWhatASearchOfTheListFinds)
{
    const auto list = largeBindingList (processor);
    juce::Array<juce::var> entries;
    for (const auto& b : list)
        entries.add (MidiLearnEngine::bindingToVar (b));
    // Passing true writes the array on one line, which keeps the text small.
    const auto text = juce::JSON::toString (juce::var (entries), true);
    // The size is asserted so the test works only with a file the reader's cap admits.
    ASSERT_LT (text.getNumBytesAsUTF8(), (size_t)JsonReader::maxFileBytes);
    writeBindingsText (text);

    MidiLearnEngine engine;
    ASSERT_EQ (engine.getBindings().size(), list.size());
    auto& tree = processor.getValueTreeState();
    // Built directly from the loaded bindings and the tree their names resolve against.
    const auto index = MidiLearnEngine::buildIndex (engine.getBindings(), &tree);

    int eventsWithBindings = 0;
    // 4160 events in all: 16 channels, controller and note, numbers 0 to 129.
    for (int channel = 1; channel <= 16; ++channel)
        for (const bool isNote : {false, true})
            for (int number = 0; number < 130; ++number)
            {
                std::map<juce::String, int> found;
                // An event reaches bindings under its own channel's key and under channel 0's key;
                // for key k, its entries run from starts[k] up to starts[k + 1].
                for (const int key :
                     {MidiLearnEngine::keyOf (channel, isNote, number), MidiLearnEngine::keyOf (0, isNote, number)})
                    for (int e = index->starts[(size_t)key]; e < index->starts[(size_t)key + 1]; ++e)
                    {
                        const auto& entry = index->entries[(size_t)e];
                        const auto& target = index->targets[(size_t)entry.target];
                        // entry.count says how many bindings of this key share one target, so
                        // summing the counts rebuilds the brute-force tallies.
                        found[targetName (target.target.type, target.target.paramID, target.target.padIndex)] +=
                            entry.count;
                    }
                const auto expected = actingBindings (list, tree, channel, isNote, number);
                ASSERT_EQ (found, expected) << "channel " << channel << (isNote ? " note " : " CC ") << number;
                eventsWithBindings += expected.empty() ? 0 : 1;
            }
    // More than 3000 of the 4160 events must hit bindings, so the comparison is not vacuous.
    EXPECT_GT (eventsWithBindings, 3000);

    // Controllers and notes through the engine, against the same events applied binding by binding
    // (in the list's order) to a second processor.
    MivoraAudioProcessor reference;
    engine.setParameters (tree);
    juce::MidiBuffer events;
    std::minstd_rand rng (11);
    for (int i = 0; i < 200; ++i)
    {
        // Values run 1 to 127, so no note-on has velocity 0.
        const int channel = 1 + (int)(rng() % 16), number = (int)(rng() % 128), value = 1 + (int)(rng() % 127);
        // Every fourth event is a note-on; the rest are controllers.
        const bool isNote = i % 4 == 3;
        events.addEvent (isNote ? juce::MidiMessage::noteOn (channel, number, (juce::uint8)value)
                                : juce::MidiMessage::controllerEvent (channel, number, value),
                         i);
        // The reference applies each matching parameter binding in list order: a note toggles
        // across 0.5 and a controller sets value / 127. Two note bindings on one parameter toggle
        // it twice, back to where it was.
        for (const auto& b : list)
        {
            if (b.ccOrNote != number || (b.channel != 0 && b.channel != channel) || b.isNoteOn != isNote ||
                b.type != MidiBinding::parameter)
                continue;
            if (auto* param = reference.getValueTreeState().getParameter (b.paramID))
                param->setValueNotifyingHost (isNote ? (param->getValue() < 0.5f ? 1.0f : 0.0f)
                                                     : (float)value / 127.0f);
        }
    }
    // All 200 events go in one buffer at positions 0 to 199, followed by a single flush.
    engine.processMidi (events, tree);
    engine.flushLearnedValues();

    int moved = 0;
    for (auto* param : processor.getParameters())
    {
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*param).paramID;
        const auto* expected = reference.getValueTreeState().getParameter (id);
        // Exact equality: the engine must reach the same normalised value as the
        // binding-by-binding reference.
        EXPECT_EQ (param->getValue(), expected->getValue()) << id;
        moved += param->getValue() != param->getDefaultValue() ? 1 : 0;
    }
    // More than 50 parameters left their defaults, so the comparison covers real changes.
    EXPECT_GT (moved, 50);
}
