#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "support/TestSupport.h"

#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/HoverInfoTarget.h"
#include "ui/toolkit/MivoraLookAndFeel.h"
#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/toolkit/Theme.h"

namespace uitest
{
// Sees every repaint request of the component it is set on, without a window whose exposures
// would add paints of their own.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources() override {}
    int requests = 0;
};

// A processor that holds a real parameter tree with the given layout and does nothing else.
struct TreeOnlyProcessor : juce::AudioProcessor
{
    explicit TreeOnlyProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo())),
          tree (*this, nullptr, "state", std::move (layout))
    {
    }
    const juce::String getName() const override { return "Tree"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

inline void runMessageLoop (int milliseconds = 50)
{
    test::runMessageLoop (milliseconds);
}

// Runs the message loop until the condition holds, or gives up after the timeout: a Debug
// build on a busy machine may need many times what a fixed wait allows.
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMilliseconds = 5000)
{
    return test::waitUntil (std::forward<Condition> (condition), timeoutMilliseconds);
}

// Paints a component (and its children) into an image of its size.
inline juce::Image paint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (c.getWidth(), 1), juce::jmax (c.getHeight(), 1), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// Runs a drawing into a blank image.
template <typename Draw>
juce::Image draw (int width, int height, Draw&& drawing)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawing (g);
    return image;
}

inline juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// Blended pixels (anti-aliased edges, translucent fills) may differ from exact arithmetic by one step.
inline ::testing::AssertionResult closeTo (juce::uint32 actual, juce::uint32 expected, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs ((int)((actual >> shift) & 0xFF) - (int)((expected >> shift) & 0xFF)) > tolerance)
            return ::testing::AssertionFailure()
                   << juce::String::toHexString ((juce::int64)actual) << " is not close to "
                   << juce::String::toHexString ((juce::int64)expected);
    return ::testing::AssertionSuccess();
}

// A help line that shows nothing, for a view that needs one.
struct NoHelpLine final : HoverInfoTarget
{
    void showHoverInfo (const juce::String&) override {}
    void clearHoverInfo() override {}
};

// Makes one theme current for a scope, chosen as a user would choose it (the stored choice is
// the test process's own), and delivers the change to whatever already listens.
struct ScopedTheme
{
    explicit ScopedTheme (int index) : saved (getCurrentThemeIndex()) { choose (index); }
    ~ScopedTheme() { choose (saved); }
    static void choose (int index)
    {
        setCurrentTheme (index);
        getThemeChangeBroadcaster().dispatchPendingMessages();
    }
    int saved;
};

// A real window on the virtual display holding one component at its top left, with our
// look-and-feel, and mouse events sent through its peer as the windowing system would.
struct TestWindow : juce::Component
{
    explicit TestWindow (juce::Component& content, int width, int height, juce::Point<int> topLeft = {100, 100})
    {
        setLookAndFeel (&lookAndFeel);
        setOpaque (true);
        addAndMakeVisible (content);
        content.setBounds (0, 0, width, height);
        setBounds (topLeft.x, topLeft.y, width + 40, height + 40);
        addToDesktop (0);
        setVisible (true);
    }
    ~TestWindow() override
    {
        removeFromDesktop();
        removeAllChildren();
        setLookAndFeel (nullptr);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 300; // far enough apart that presses do not count as double-clicks
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, time);
    }
    void move (juce::Point<float> at) { send (at, {}); }
    void press (juce::Point<float> at, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        move (at);
        send (at, button);
    }
    void drag (juce::Point<float> to, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        send (to, button);
    }
    void release (juce::Point<float> at) { send (at, {}); }
    void click (juce::Point<float> at, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        press (at, button);
        release (at);
    }
    void doubleClick (juce::Point<float> at)
    {
        move (at);
        for (int i = 0; i < 2; ++i)
        {
            time += 40;
            getPeer()->handleMouseEvent (
                juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
            time += 40;
            getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, time);
        }
    }
    void wheel (juce::Point<float> at, float deltaX, float deltaY)
    {
        move (at);
        juce::MouseWheelDetails details{deltaX, deltaY, false, false, false};
        time += 300;
        getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, time, details);
    }

    MivoraLookAndFeel lookAndFeel;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// What a host sees of every parameter, in order: "[" a gesture begins, "v" a value arrives,
// "]" the gesture ends.
struct GestureHost final : juce::AudioProcessorListener
{
    explicit GestureHost (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureHost() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { events[i] += "v"; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { events[i] += "["; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { events[i] += "]"; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::String of (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    {
        return events[tree.getParameter (id)->getParameterIndex()];
    }
    void clear() { events.clear(); }

    // Every value inside a gesture, every gesture closed.
    static bool allWrapped (const juce::String& events)
    {
        bool open = false;
        for (auto c : events)
        {
            if (c == '[' && !open)
                open = true;
            else if (c == ']' && open)
                open = false;
            else if (c != 'v' || !open)
                return false;
        }
        return !open;
    }

    juce::AudioProcessor& processor;
    std::map<int, juce::String> events;
};

#define UI_NEEDS_DISPLAY()                  \
    if (std::getenv ("DISPLAY") == nullptr) \
    GTEST_SKIP() << "no display; run the suite through make test"
// The content of the right-click popup open on the desktop, if any.
inline RightClickPopupContent* findOpenRightClickPopup()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
            for (auto* child : box->getChildren())
                if (auto* content = dynamic_cast<RightClickPopupContent*> (child))
                    return content;
    return nullptr;
}

// The "Couldn't Save" message open on the desktop, if one shows.
inline juce::AlertWindow* findWriteFailure()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (w->isVisible() && w->getName() == writeFailureTitle)
                return w;
    return nullptr;
}
} // namespace uitest
