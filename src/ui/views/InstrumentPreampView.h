#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/RotaryKnob.h"

// The instrument's amp-style preamp page: five large knobs in a row, each a row of its control
// table with a RESET-only menu.
class InstrumentPreampView final : public juce::Component
{
public:
    // The same in every theme; only the knobs follow it.
    static constexpr juce::uint32 fillColour = 0xFF0D0E12;

    explicit InstrumentPreampView (juce::AudioProcessorValueTreeState& parameters);
    ~InstrumentPreampView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void closePopups();

    RotaryKnob gainKnob{"Gain", true};
    RotaryKnob bassKnob{"Bass", true};
    RotaryKnob midKnob{"Mid", true};
    RotaryKnob trebleKnob{"Treble", true};
    RotaryKnob levelKnob{"Level", true};

    // Gain, Bass, Mid, Treble, Level.
    std::array<RotaryKnob*, 5> getKnobs() noexcept { return {&gainKnob, &bassKnob, &midKnob, &trebleKnob, &levelKnob}; }

    ControlTable controls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPreampView)
};
