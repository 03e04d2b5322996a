#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/views/MivoraAudioProcessorEditor.h"

namespace uitest
{
// A processor with its editor, as a host opens it. onDesktop puts the editor in a window of its
// own at `position`, and mouse events go through that window's peer as the windowing system
// would send them.
struct OpenEditor
{
    explicit OpenEditor (MivoraAudioProcessor& p) : processor (p)
    {
        editor.reset (dynamic_cast<MivoraAudioProcessorEditor*> (p.createEditor()));
    }
    ~OpenEditor()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    void putOnDesktop (juce::Point<int> position)
    {
        editor->setTopLeftPosition (position);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    MainView& view() { return editor->getMainView(); }
    float value (const juce::String& id) const
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 300;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, time);
    }
    void click (juce::Point<float> at, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        send (at, {});
        send (at, button);
        send (at, {});
        runMessageLoop (30);
    }

    MivoraAudioProcessor& processor;
    std::unique_ptr<MivoraAudioProcessorEditor> editor;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace uitest
