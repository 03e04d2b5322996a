#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/DragValueBox.h"
#include "ui/toolkit/FirstModeSelector.h"
#include "ui/toolkit/RightClickSlider.h"
#include "ui/toolkit/RotaryKnob.h"

// The panel of the Control module: the gate with its choice of classic gate or neural noise
// reduction, the compressor with its colour, and the de-esser with its frequency and listen
// switch. Every control is a row of its control table.
class ControlContent final : public juce::Component, private juce::ChangeListener
{
public:
    ControlContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters);
    ~ControlContent() override;

    void resized() override;
    // Closes the open right-click menu, if any.
    void closePopups();

    RightClickSlider gateSlider{juce::Slider::LinearVertical, juce::Slider::NoTextBox};
    juce::TextButton gateButton{"GATE"};
    juce::TextButton aiButton{"AI"};
    RotaryKnob compressorKnob{"Compressor", true};
    DragValueBox colorBox{DragValueBox::number};
    RotaryKnob deesserKnob{"De-esser", false};
    DragValueBox freqBox{DragValueBox::number};
    juce::TextButton listenButton{"L"};
    juce::Label gateLabel{{}, "Gate"};

    // RESET of the colour box: the clean setting, not the parameter's default.
    static constexpr double colorResetValue = 0.0;
    static constexpr double freqResetHz = 5200.0;

    ControlTable controls;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    std::unique_ptr<FirstModeSelector> gateModeFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlContent)
};
