#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "ui/toolkit/BypassToggleButton.h"
#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/RotaryKnob.h"

class MidiLearnEngine;

// The instrument's channel strip on the stage: the EQ and preamp bypass buttons (whose right
// click the owner turns into opening their pages), the reverb algorithm with its arrows, and
// five reverb knobs whose last three captions follow the algorithm.
class InstrumentContent final : public juce::Component
{
public:
    // The instrument reverb's algorithms; the index is the parameter's value.
    static const juce::StringArray& getAlgorithmNames();
    // The three algorithm knobs' captions for an algorithm, clamped to the list.
    static std::array<juce::String, 3> getParamCaptions (int algorithm);

    InstrumentContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                       MidiLearnEngine& midiLearn);
    ~InstrumentContent() override;

    void resized() override;

    void updateParamCaptions (int algorithm);
    // -1 or +1, wrapping around the list.
    void stepAlgorithm (int step);

    void setFocusReturnTarget (juce::Component* component);
    void closePopups();

    BypassToggleButton eqButton{"EQ"};
    BypassToggleButton preampButton{"PREAMP"};
    juce::TextButton previousButton{"<"};
    juce::ComboBox algorithmBox;
    juce::TextButton nextButton{">"};
    RotaryKnob decayKnob{"Decay", false};
    RotaryKnob mixKnob{"Mix", false};
    RotaryKnob firstKnob{"HP", false};
    RotaryKnob secondKnob{"LP", false};
    RotaryKnob thirdKnob{"Drift", false};

    ControlTable controls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentContent)
};
