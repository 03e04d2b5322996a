#pragma once

#include <gtest/gtest.h>

#include <map>

#include "learn/MidiLearnEngine.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/HoverInfoTarget.h"
#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/views/AtmosphereContent.h"
#include "ui/views/CharacterContent.h"
#include "ui/views/ControlContent.h"
#include "ui/views/MotionContent.h"
#include "ui/views/PitcherContent.h"
#include "ui/views/PowerContent.h"

namespace paneltest
{
// The plug-in's own parameter tree on a processor that does nothing else.
struct TreeProcessor final : uitest::TreeOnlyProcessor
{
    TreeProcessor() : uitest::TreeOnlyProcessor (MivoraAudioProcessor::createParameterLayout()) {}
};

struct HoverRecorder final : HoverInfoTarget
{
    void showHoverInfo (const juce::String& text) override { shown = text; }
    void clearHoverInfo() override { shown.clear(); }
    juce::String shown;
};

// Counts every value notification of the parameters it watches, from any writer.
struct WriteCounter final : juce::AudioProcessorParameter::Listener
{
    explicit WriteCounter (juce::AudioProcessorValueTreeState& t) : tree (t) {}
    ~WriteCounter() override
    {
        for (auto& entry : counts)
            tree.getParameter (entry.first)->removeListener (this);
    }
    void watch (const juce::String& id)
    {
        if (counts.emplace (id, 0).second)
            tree.getParameter (id)->addListener (this);
    }
    int count (const juce::String& id) const { return counts.count (id) ? counts.at (id) : 0; }
    void reset()
    {
        for (auto& entry : counts)
            entry.second = 0;
    }
    void parameterValueChanged (int index, float) override
    {
        for (auto& entry : counts)
            if (tree.getParameter (entry.first)->getParameterIndex() == index)
                ++entry.second;
    }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorValueTreeState& tree;
    std::map<juce::String, int> counts;
};

inline float natural (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* p = tree.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

// As a preset, automation or a MIDI binding would set it.
inline void setFromOutside (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* p = tree.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Long enough for an outside change to reach the controls (the bindings pass changes from other
// threads on asynchronously, the Atmosphere meters tick every 66 ms), with room for a busy machine.
inline void waitOneTick()
{
    uitest::runMessageLoop (250);
}

// The six panels side by side at the sizes the 1200 x 660 editor gives them, Texture and Motion
// compact as the main view makes them.
struct PanelBoard final : juce::Component
{
    explicit PanelBoard (juce::AudioProcessorValueTreeState& tree, MidiLearnEngine& midi, HoverInfoTarget& hover)
        : control (hover, tree), character (hover, tree),
          atmosphere (
              hover, tree, [this] { return levels[0]; }, [this] { return levels[1]; }, [this] { return levels[2]; },
              [this] { return levels[3]; }, [this] { return levels[4]; }, [this] { return levels[5]; }),
          texture (hover, tree), motion (hover, tree), pitcher (hover, tree, midi)
    {
        for (juce::Component* c :
             {(juce::Component*)&control, (juce::Component*)&character, (juce::Component*)&atmosphere,
              (juce::Component*)&texture, (juce::Component*)&motion, (juce::Component*)&pitcher})
            addAndMakeVisible (c);
        texture.setCompact (true);
        motion.setCompact (true);
        setSize (850, 520);
    }
    void resized() override
    {
        control.setBounds (0, 0, 207, 408);
        character.setBounds (210, 0, 207, 408);
        atmosphere.setBounds (420, 0, 207, 408);
        texture.setBounds (630, 0, 207, 221);
        motion.setBounds (630, 230, 207, 221);
        pitcher.setBounds (0, 420, 443, 87);
    }
    // The centre of a control, in board (and window) coordinates.
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    float levels[6] = {-100.0f, 0.0f, -100.0f, -100.0f, 0.0f, -100.0f};
    ControlContent control;
    CharacterContent character;
    AtmosphereContent atmosphere;
    PowerContent texture;
    MotionContent motion;
    PitcherContent pitcher;
};

// A test window out of the display's reach from its first moment. The events sent here leave the
// display's real pointer where it is, with no button down; a window that ever lies under it gets
// the display's crossing events, which carry that state, and one arriving late in the middle of a
// sent drag reads as a release (the drag then goes on as a second press). Under load such an event
// came more than a second after a window made on-screen had been moved away.
struct OffscreenWindow final : uitest::TestWindow
{
    explicit OffscreenWindow (juce::Component& content)
        : uitest::TestWindow (content, content.getWidth(), content.getHeight(), {-3000, -3000})
    {
        uitest::runMessageLoop (100); // the display's own events for the new window come first
    }
};

struct PanelTest : ::testing::Test
{
    test::CleanUserFolder clean;
    TreeProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.tree;
    MidiLearnEngine midi;
    HoverRecorder hover;
};
} // namespace paneltest
