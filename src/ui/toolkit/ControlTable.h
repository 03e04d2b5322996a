#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/toolkit/ParameterBinding.h"

class HoverInfoTarget;
class MidiLearnEngine;
class HotkeyLearnEngine;
class RightClickReset;

// A panel's controls as rows: what kind of control, its parameter, its hover text and its RESET
// value. One loop turns each row into its binding, its hover help and its right-click menu, so a
// panel's own code is only its look and its layout. The table must be declared after the controls
// it binds, so that it goes first.
class ControlTable final
{
public:
    enum class Kind
    {
        knob,      // a RotaryKnob: bound through its slider, the menu on the slider, hover on the knob
        slider,    // a linear slider
        toggle,    // any button that toggles its parameter
        valueBox,  // a DragValueBox, number or choice
        selector,  // a combo box whose item index is the parameter (no menu)
        cutRange,  // a two-thumb slider over a low and a high cut parameter
        hoverOnly, // no parameter: hover help alone
    };

    enum class Learn
    {
        none,
        midi,
        midiAndHotkeys,
    };

    struct Row
    {
        Kind kind;
        juce::Component& control;
        juce::String parameterId;
        juce::String hoverText;
        // The RESET value in the parameter's units; none: no right-click menu.
        std::optional<double> reset;
        ValueUnit unit = ValueUnit::percent;
        Learn learn = Learn::none;
        // Value boxes: parameter units per shown unit (1000 shows Hz as kHz).
        double naturalPerShown = 1.0;
        // Cut ranges: the high cut parameter and its thumb's RESET value.
        juce::String highParameterId = {};
        double highReset = 1.0;
        // Selectors: runs after every choice.
        std::function<void (int)> onChosen = {};
    };

    // The hover target and the learn engines may be null where a table offers none.
    ControlTable (juce::AudioProcessorValueTreeState& parameters, HoverInfoTarget* hoverTarget,
                  MidiLearnEngine* midiLearn = nullptr, HotkeyLearnEngine* hotkeys = nullptr);
    ~ControlTable();

    void add (const Row& row);
    void add (std::initializer_list<Row> rows);

    // The right-click menu of a control (or of a knob's slider); null when it has none.
    RightClickReset* menuFor (const juce::Component& control) const;

    void setFocusReturnTarget (juce::Component* component);
    void closePopups();

private:
    struct Entry;

    juce::AudioProcessorValueTreeState& parameters;
    HoverInfoTarget* hoverTarget;
    MidiLearnEngine* midiLearn;
    HotkeyLearnEngine* hotkeys;
    std::vector<std::unique_ptr<Entry>> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlTable)
};
