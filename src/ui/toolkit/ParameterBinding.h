#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "core/ValueText.h"

class DragValueBox;

// The one way the editor writes a parameter. Values go in and come out in the parameter's own
// units, snapped to its legal values. Every write is wrapped in a host gesture: inside a drag it is
// part of the drag's gesture, any other write is a gesture of its own, so a host recording touch
// automation sees every move. With something to show, the framework's attachment reports changes
// from any writer (the audio thread's MIDI, automation, presets) on the message thread, which is
// the one re-read the controls that write themselves need; a binding that only writes does not
// listen, so a change on the audio thread posts nothing for it.
class ParameterBinding final
{
public:
    using Show = std::function<void (float naturalValue)>;

    // show may be empty; it is not called here, see showCurrent.
    ParameterBinding (juce::RangedAudioParameter& parameter, Show show);
    ~ParameterBinding();

    // The current value: the normalised value clamped, converted and snapped.
    float read() const;
    void showCurrent();

    // Nested pairs are counted: only the outermost reaches the host.
    void beginGesture();
    void endGesture();

    // Snapped, clamped and written with host notification; a value that is not finite is dropped.
    void write (double naturalValue);

private:
    juce::RangedAudioParameter& parameter;
    Show show;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int gestureDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterBinding)
};

// A knob or linear slider: the parameter's range, a bubble in the parameter's unit, a gesture from
// drag start to drag end, and outside changes shown as they come.
class SliderBinding final : private juce::Slider::Listener
{
public:
    SliderBinding (juce::Slider& slider, juce::RangedAudioParameter& parameter, ValueUnit unit);
    ~SliderBinding() override;

    ParameterBinding& getBinding() noexcept { return binding; }

private:
    void show (float value);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    ParameterBinding binding;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderBinding)
};

// A toggle (power, on/off, a mode button, a bypass toggle): on at 0.5 and above.
class ButtonBinding final : private juce::Button::Listener
{
public:
    ButtonBinding (juce::Button& button, juce::RangedAudioParameter& parameter);
    ~ButtonBinding() override;

    ParameterBinding& getBinding() noexcept { return binding; }

private:
    void show (float value);
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    ParameterBinding binding;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonBinding)
};

// A drag value box: a number shown in units of shownPerNatural (1000 shows Hz as kHz), or in choice
// mode the parameter's index. A drag is one gesture from its first change to the release.
class ValueBoxBinding final
{
public:
    ValueBoxBinding (DragValueBox& box, juce::RangedAudioParameter& parameter, double naturalPerShown = 1.0);
    ~ValueBoxBinding();

    ParameterBinding& getBinding() noexcept { return binding; }

private:
    void show (float value);

    DragValueBox& box;
    const double naturalPerShown;
    ParameterBinding binding;
    bool pressed = false, pressGestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBoxBinding)
};

// A selector whose item index is the parameter's value. It shows what it finds when built and the
// user's later choices; outside changes are not followed. onChosen runs after every choice, also
// when nothing is selected (index -1, nothing written).
class SelectorBinding final
{
public:
    SelectorBinding (juce::ComboBox& box, juce::RangedAudioParameter& parameter,
                     std::function<void (int index)> onChosen = {});
    ~SelectorBinding();

    ParameterBinding& getBinding() noexcept { return binding; }

private:
    juce::ComboBox& box;
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorBinding)
};
