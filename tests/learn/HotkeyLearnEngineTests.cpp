/*
 * Exercises HotkeyLearnEngine against a real processor's parameter tree and a pad test rig, with a
 * fake keyboard answering the engine's key-state queries. Each test arms learning with
 * startLearningPad or startLearningParameter and sends the capturing press through handleKeyPress.
 * It then drives the bound target with further presses, and with handleKeyStateChange calls that
 * poll the fake keyboard to release hold pads. Learned and cleared bindings reach the file from
 * getBindingsFile without any timer or save call, so tests parse that file or build a second
 * engine that reads it at construction. SetUp builds a fresh engine per test and wires it to the
 * rig and the keyboard before any press.
 */
#include <gtest/gtest.h>

#include <set>

#include "learn/HotkeyLearnEngine.h"
#include "processor/MivoraAudioProcessor.h"
#include "soundboard/PadTestRig.h"
#include "support/TestSupport.h"

namespace
{
// Modifier sets for the presses; ctrlShift carries both flags, so it is a different set from ctrl
// alone when bindings are matched.
const juce::ModifierKeys noMods;
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys ctrlShift (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);

// Builds a press whose text character is left 0, so the tests identify keys only by code and
// modifiers.
juce::KeyPress key (int code, juce::ModifierKeys mods = noMods)
{
    return juce::KeyPress (code, mods, 0);
}

// Keys the test holds down; everything else is up.
struct FakeKeyboard
{
    // Key codes the query reports as down; tests insert and clear codes between calls to act out
    // holding and releasing keys.
    std::set<int> down;
    HotkeyLearnEngine::KeyStateQuery query()
    {
        // The lambda captures this, so the keyboard must outlive any engine holding the query; in
        // the fixture it is declared before the engine and so destroyed after it.
        return [this] (int code) { return down.count (code) > 0; };
    }
};

class HotkeyLearnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The soundboard and the key-state query are set before any press, since pad triggers and
        // hold releases go through them.
        engine = std::make_unique<HotkeyLearnEngine>();
        engine->setSoundboard (&rig.engine);
        engine->setKeyStateQuery (keyboard.query());
    }

    // Live raw value of the mute switch, 0 or 1 here, read after each press to follow the toggles.
    float mute() { return processor.getValueTreeState().getRawParameterValue ("global_voice_mute")->load(); }

    // Declared first, so it is built before and torn down after every other member.
    test::CleanUserFolder userFolder;
    MivoraAudioProcessor processor;
    test::PadTestRig rig;
    FakeKeyboard keyboard;
    // Declared last, so it is destroyed before the rig and keyboard it points into.
    std::unique_ptr<HotkeyLearnEngine> engine;
};
} // namespace

TEST_F (HotkeyLearnTest, LearnedKeyTriggersItsPadAndReleasingTheKeyStopsAHoldPad)
{
    rig.load (3, PadPlaybackMode::hold);
    engine->startLearningPad (3);

    // The learning press is consumed and saved at once.
    EXPECT_TRUE (engine->handleKeyPress (key (juce::KeyPress::F5Key), processor.getValueTreeState()));
    // No voice yet: the learning press only records the binding and does not trigger the pad.
    EXPECT_EQ (rig.soundingVoices(), 0);
    ASSERT_EQ (engine->getBindings().size(), 1u);
    EXPECT_EQ (engine->getBindings()[0].type, HotkeyBinding::pad);
    EXPECT_EQ (engine->getBindings()[0].keyCode, juce::KeyPress::F5Key);
    EXPECT_EQ (engine->getBindings()[0].modifiers, 0);
    // The file already holds one entry, without any timer tick or explicit save.
    EXPECT_EQ (juce::JSON::parse (HotkeyLearnEngine::getBindingsFile().loadFileAsString()).size(), 1);

    // With F5 reported down, the next press triggers the hold pad and the engine marks it as held.
    keyboard.down.insert (juce::KeyPress::F5Key);
    EXPECT_TRUE (engine->handleKeyPress (key (juce::KeyPress::F5Key), processor.getValueTreeState()));
    EXPECT_EQ (rig.soundingVoices(), 1);

    engine->handleKeyStateChange(); // still down
    EXPECT_EQ (rig.soundingVoices(), 1);

    keyboard.down.clear();
    // The query now reports F5 up, so this poll releases the hold pad and empties the held list.
    engine->handleKeyStateChange();
    EXPECT_EQ (rig.soundingVoices(), 0);
    EXPECT_TRUE (engine->getHeldPads().empty());
}

TEST_F (HotkeyLearnTest, AutoRepeatNeverRetriggersPadsButTogglesParameters)
{
    rig.load (4, PadPlaybackMode::retrigger, RetriggerBehaviour::overlap); // each trigger adds a voice
    engine->startLearningPad (4);
    // 'a' goes to pad 4 and 'm' to the mute switch; both learning presses are consumed.
    engine->handleKeyPress (key ('a'), processor.getValueTreeState());
    engine->startLearningParameter ("global_voice_mute");
    engine->handleKeyPress (key ('m'), processor.getValueTreeState());

    keyboard.down.insert ('a');
    // Auto-repeat: each repeated press while 'a' stays down is consumed but adds no voice, so
    // overlap mode still shows only the first trigger.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (engine->handleKeyPress (key ('a'), processor.getValueTreeState()));
        engine->handleKeyStateChange();
    }
    EXPECT_EQ (rig.soundingVoices(), 1);

    // Up: no longer held, and a ONE-SHOT-like pad keeps sounding; the next press triggers again.
    keyboard.down.clear();
    engine->handleKeyStateChange();
    EXPECT_EQ (rig.soundingVoices(), 1);
    engine->handleKeyPress (key ('a'), processor.getValueTreeState());
    // A fresh press after the release triggers again, and overlap adds a second voice next to the
    // one still sounding.
    EXPECT_EQ (rig.soundingVoices(), 2);

    // 'm' is never reported down, yet every press flips the switch: 0 to 1, then 0, then 1.
    for (const float expected : {1.0f, 0.0f, 1.0f})
    {
        engine->handleKeyPress (key ('m'), processor.getValueTreeState());
        EXPECT_FLOAT_EQ (mute(), expected);
    }
}

TEST_F (HotkeyLearnTest, ModifiersMustMatchExactly)
{
    engine->startLearningParameter ("global_voice_mute");
    engine->handleKeyPress (key ('a', ctrl), processor.getValueTreeState());
    // The description starts with "Key: " and names the learned modifier.
    EXPECT_TRUE (engine->describeParameterBinding ("global_voice_mute").startsWith ("Key: "));
    EXPECT_TRUE (engine->describeParameterBinding ("global_voice_mute").containsIgnoreCase ("ctrl"));

    struct Case
    {
        juce::KeyPress press;
        bool handled;
        float muteAfter;
    };
    // Cases run in order on the same mute value, so each muteAfter follows from all earlier
    // presses; only the two handled presses flip it, 0 to 1 and back to 0.
    const Case cases[] = {
        {key ('a'), false, 0.0f},
        {key ('a', ctrlShift), false, 0.0f},
        {key ('a', ctrl), true, 1.0f},
        {key ('b', ctrl), false, 1.0f},
        {key ('a', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier)),
         true, 0.0f}, // a held mouse button is not a key modifier
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.press.getTextDescription().toStdString());
        // An unhandled press returns false and leaves the switch as it was.
        EXPECT_EQ (engine->handleKeyPress (c.press, processor.getValueTreeState()), c.handled);
        EXPECT_FLOAT_EQ (mute(), c.muteAfter);
    }
}

TEST_F (HotkeyLearnTest, OneKeyOnTwoPadsAndClearingWhileHeld)
{
    rig.load (2, PadPlaybackMode::hold);
    rig.load (5, PadPlaybackMode::hold);
    engine->startLearningPad (2);
    engine->handleKeyPress (key ('b'), processor.getValueTreeState());
    engine->startLearningPad (5); // a key already bound elsewhere keeps that binding too
    engine->handleKeyPress (key ('b'), processor.getValueTreeState());
    ASSERT_EQ (engine->getBindings().size(), 2u);

    // One press with 'b' down triggers both hold pads, one voice each.
    keyboard.down.insert ('b');
    engine->handleKeyPress (key ('b'), processor.getValueTreeState());
    EXPECT_EQ (rig.soundingVoices(), 2);
    keyboard.down.clear();
    engine->handleKeyStateChange();
    EXPECT_EQ (rig.soundingVoices(), 0);

    // With its binding gone, a held pad is released at the next key event even though the key is down.
    keyboard.down.insert ('b');
    engine->handleKeyPress (key ('b'), processor.getValueTreeState());
    engine->clearPadBinding (2);
    engine->handleKeyStateChange();
    EXPECT_EQ (rig.soundingVoices(), 1);
    EXPECT_FALSE (rig.engine.isPadPlaying (2));
    EXPECT_TRUE (rig.engine.isPadPlaying (5));
    // Pad 5 stays held, since its binding still matches the key that is down.
    EXPECT_EQ (engine->getHeldPads(), std::vector<int>{5});
    // A pad with no binding describes as an empty string.
    EXPECT_EQ (engine->describePadBinding (2), "");
}

TEST_F (HotkeyLearnTest, SavedFileHoldsEveryKeyInOrderWithItsJsonType)
{
    engine->startLearningPad (6);
    // F5 with ctrl and shift for pad 6, plain 'q' for the mute switch; each learn writes the file.
    engine->handleKeyPress (key (juce::KeyPress::F5Key, ctrlShift), processor.getValueTreeState());
    engine->startLearningParameter ("global_voice_mute");
    engine->handleKeyPress (key ('q'), processor.getValueTreeState());

    const auto saved = juce::JSON::parse (HotkeyLearnEngine::getBindingsFile().loadFileAsString());
    ASSERT_TRUE (saved.isArray());
    ASSERT_EQ (saved.size(), 2);

    // Every entry carries all five keys in this order, including the one its type does not use.
    const juce::StringArray expectedKeys{"type", "keyCode", "modifiers", "paramID", "padIndex"};
    for (int i = 0; i < 2; ++i)
    {
        juce::StringArray keys;
        if (auto* o = saved[i].getDynamicObject())
            for (const auto& property : o->getProperties())
                keys.add (property.name.toString());
        EXPECT_EQ (keys, expectedKeys) << i;
        EXPECT_TRUE (saved[i]["type"].isString() && saved[i]["paramID"].isString()) << i;
        EXPECT_TRUE (saved[i]["keyCode"].isInt() && saved[i]["modifiers"].isInt() && saved[i]["padIndex"].isInt()) << i;
    }

    EXPECT_EQ (saved[0]["type"].toString(), "pad");
    EXPECT_EQ (static_cast<int> (saved[0]["keyCode"]), juce::KeyPress::F5Key);
    // Modifiers are stored as the raw flag bits of juce::ModifierKeys.
    EXPECT_EQ (static_cast<int> (saved[0]["modifiers"]), ctrlShift.getRawFlags());
    // Unused fields get placeholders: an empty paramID for pads and padIndex -1 for parameters.
    EXPECT_EQ (saved[0]["paramID"].toString(), "");
    EXPECT_EQ (static_cast<int> (saved[0]["padIndex"]), 6);
    EXPECT_EQ (saved[1]["type"].toString(), "parameter");
    EXPECT_EQ (static_cast<int> (saved[1]["keyCode"]), 'q');
    EXPECT_EQ (static_cast<int> (saved[1]["modifiers"]), 0);
    EXPECT_EQ (saved[1]["paramID"].toString(), "global_voice_mute");
    EXPECT_EQ (static_cast<int> (saved[1]["padIndex"]), -1);
    // CRLF line ends show the array is written over several lines.
    EXPECT_TRUE (HotkeyLearnEngine::getBindingsFile().loadFileAsString().contains ("\r\n"));

    // Clearing the last binding writes an empty array at once.
    engine->clearPadBinding (6);
    // Each clear writes the file; after the second it holds an empty array rather than vanishing.
    engine->clearParameterBinding ("global_voice_mute");
    const auto empty = juce::JSON::parse (HotkeyLearnEngine::getBindingsFile().loadFileAsString());
    EXPECT_TRUE (empty.isArray());
    EXPECT_EQ (empty.size(), 0);
}

TEST_F (HotkeyLearnTest, BindingFileRoundTripAndBadInputs)
{
    engine->startLearningPad (9);
    engine->handleKeyPress (key (juce::KeyPress::F5Key, ctrl), processor.getValueTreeState());
    engine->startLearningParameter ("global_voice_mute");
    engine->handleKeyPress (key ('q'), processor.getValueTreeState());
    engine->clearParameterBinding ("nothing_bound"); // saves again, same content

    // No loadBindings call: the constructor alone reads the file written above.
    HotkeyLearnEngine restored;
    ASSERT_EQ (restored.getBindings().size(), 2u);
    EXPECT_EQ (restored.getBindings()[0].padIndex, 9);
    // Only the ctrl flag comes back, exactly as learned.
    EXPECT_EQ (restored.getBindings()[0].modifiers, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (restored.describePadBinding (9), engine->describePadBinding (9));
    EXPECT_EQ (restored.getBindings()[1].paramID, "global_voice_mute");
    EXPECT_EQ (restored.getBindings()[1].padIndex, -1);

    struct Case
    {
        const char* text;
        size_t count;
        int firstType;
    };
    // Type names match exactly, so "Pad" reads as a parameter binding; a non-object element still
    // counts as a binding; a top-level object and unparsable text yield none.
    const Case cases[] = {{R"([{"type": "Pad", "keyCode": 65, "padIndex": 1}])", 1, HotkeyBinding::parameter},
                          {R"([{"type": "pad", "keyCode": 65, "padIndex": 1}, 7])", 2, HotkeyBinding::pad},
                          {R"({"type": "pad"})", 0, 0},
                          {"[{]", 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Replaced per case; each case's engine reads it at construction, while the fixture's
        // engine is unaffected.
        HotkeyLearnEngine::getBindingsFile().replaceWithText (c.text);
        HotkeyLearnEngine loaded;
        ASSERT_EQ (loaded.getBindings().size(), c.count);
        if (c.count > 0)
        {
            EXPECT_EQ (loaded.getBindings()[0].type, c.firstType);
        }
    }
}

TEST_F (HotkeyLearnTest, LoadedBindingsDriveTheirParametersAndUnknownNamesAreHarmless)
{
    // Makes the folder in case it is missing, writes the text, then reloads it into the fixture's
    // engine.
    const auto load = [this] (const char* text)
    {
        HotkeyLearnEngine::getBindingsFile().getParentDirectory().createDirectory();
        HotkeyLearnEngine::getBindingsFile().replaceWithText (text);
        engine->loadBindings();
    };
    const auto gain = [this] { return processor.getValueTreeState().getRawParameterValue ("control_gain_db")->load(); };

    // 109 and 117 are the character codes of 'm' and 'u', so key ('m') and key ('u') match these
    // entries.
    load (R"([{"type": "parameter", "keyCode": 109, "paramID": "global_voice_mute"},
              {"type": "parameter", "keyCode": 117, "paramID": "no_such_param"}])");
    const auto gainBefore = gain();
    EXPECT_TRUE (engine->handleKeyPress (key ('m'), processor.getValueTreeState()));
    EXPECT_FLOAT_EQ (mute(), 1.0f);
    EXPECT_TRUE (engine->handleKeyPress (key ('u'), processor.getValueTreeState())); // handled, changes nothing
    EXPECT_FLOAT_EQ (mute(), 1.0f);
    EXPECT_FLOAT_EQ (gain(), gainBefore);

    // A reloaded list is resolved afresh: 'm' now names nothing the tree knows.
    load (R"([{"type": "parameter", "keyCode": 109, "paramID": "no_such_param"}])");
    // Still handled though the name resolves to nothing, so mute keeps its 1.
    EXPECT_TRUE (engine->handleKeyPress (key ('m'), processor.getValueTreeState()));
    EXPECT_FLOAT_EQ (mute(), 1.0f);

    // Given another processor's tree, the key drives that tree's parameter.
    load (R"([{"type": "parameter", "keyCode": 109, "paramID": "global_voice_mute"}])");
    MivoraAudioProcessor other;
    // The tree passed with the press decides which processor the key drives; the fixture
    // processor's mute stays at 1.
    engine->handleKeyPress (key ('m'), other.getValueTreeState());
    EXPECT_FLOAT_EQ (other.getValueTreeState().getRawParameterValue ("global_voice_mute")->load(), 1.0f);
    EXPECT_FLOAT_EQ (mute(), 1.0f);
}
