#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/RotaryKnob.h"

class MidiLearnEngine;

// The panel of the Pitcher module: retune speed and correction knobs (with MIDI learn), and the
// target key and scale, all rows of its control table. The selectors show what they found when
// built and the user's later choices; they do not follow outside changes.
class PitcherContent final : public juce::Component
{
public:
    PitcherContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                    MidiLearnEngine& midiLearn);
    ~PitcherContent() override;

    void resized() override;
    // The editor tells every view of a theme change this way; the captions take its colour.
    void lookAndFeelChanged() override;
    void closePopups();

    static const juce::StringArray& keyNames();
    static const juce::StringArray& scaleNames();

    RotaryKnob retuneKnob{"Retune Speed", false};
    RotaryKnob correctionKnob{"Correction", false};
    juce::Label keyLabel{{}, "Key"};
    juce::ComboBox keyBox;
    juce::Label scaleLabel{{}, "Scale"};
    juce::ComboBox scaleBox;

    static constexpr double retuneResetValue = 35.0;
    static constexpr double correctionResetValue = 100.0;

    ControlTable controls;

private:
    void setUpSelector (juce::Label& label, juce::ComboBox& box, const juce::StringArray& names);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitcherContent)
};
