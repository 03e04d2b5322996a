#include "ui/toolkit/ParameterBinding.h"

#include <cmath>
#include <utility>

#include "ui/toolkit/DragValueBox.h"

//==============================================================================
ParameterBinding::ParameterBinding (juce::RangedAudioParameter& p, Show s) : parameter (p), show (std::move (s))
{
    if (show)
        attachment = std::make_unique<juce::ParameterAttachment> (p, [this] (float value) { show (value); });
}

ParameterBinding::~ParameterBinding()
{
    // A host must never be left inside a gesture, whatever went away mid-drag.
    while (gestureDepth > 0)
        endGesture();
}

float ParameterBinding::read() const
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

void ParameterBinding::showCurrent()
{
    if (show)
        show (read());
}

void ParameterBinding::beginGesture()
{
    if (gestureDepth++ == 0)
        parameter.beginChangeGesture();
}

void ParameterBinding::endGesture()
{
    if (gestureDepth > 0 && --gestureDepth == 0)
        parameter.endChangeGesture();
}

void ParameterBinding::write (double naturalValue)
{
    // The range's clamp lets NaN through, and a NaN parameter would reach the audio thread.
    if (!std::isfinite (naturalValue))
        return;

    // Every write notifies, also of an unchanged value: a control and its parameter always agree.
    const float normalised = parameter.convertTo0to1 ((float)naturalValue);
    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

//==============================================================================
SliderBinding::SliderBinding (juce::Slider& s, juce::RangedAudioParameter& parameter, ValueUnit unit)
    : slider (s), binding (parameter, [this] (float value) { show (value); })
{
    const auto& range = parameter.getNormalisableRange();
    slider.setNormalisableRange (
        juce::NormalisableRange<double> (range.start, range.end, range.interval, range.skew, range.symmetricSkew));
    slider.setTextValueSuffix ({});
    slider.textFromValueFunction = [unit] (double value) { return formatValue (unit, value); };

    binding.showCurrent();
    slider.addListener (this);
}

SliderBinding::~SliderBinding()
{
    slider.removeListener (this);
}

void SliderBinding::show (float value)
{
    // Synchronous, so the slider's other listeners (a caption showing the value) follow too.
    const juce::ScopedValueSetter<bool> guard (showing, true);
    slider.setValue (value, juce::sendNotificationSync);
}

void SliderBinding::sliderValueChanged (juce::Slider*)
{
    if (!showing)
        binding.write (slider.getValue());
}

void SliderBinding::sliderDragStarted (juce::Slider*)
{
    binding.beginGesture();
}

void SliderBinding::sliderDragEnded (juce::Slider*)
{
    binding.endGesture();
}

//==============================================================================
ButtonBinding::ButtonBinding (juce::Button& b, juce::RangedAudioParameter& parameter)
    : button (b), binding (parameter, [this] (float value) { show (value); })
{
    binding.showCurrent();
    button.addListener (this);
}

ButtonBinding::~ButtonBinding()
{
    button.removeListener (this);
}

void ButtonBinding::show (float value)
{
    // With notification, so a radio group and the button's own listeners follow.
    const juce::ScopedValueSetter<bool> guard (showing, true);
    button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

void ButtonBinding::buttonClicked (juce::Button*)
{
    if (!showing)
        binding.write (button.getToggleState() ? 1.0 : 0.0);
}

//==============================================================================
ValueBoxBinding::ValueBoxBinding (DragValueBox& b, juce::RangedAudioParameter& parameter, double scale)
    : box (b), naturalPerShown (scale), binding (parameter, [this] (float value) { show (value); })
{
    binding.showCurrent();
    // The value's own unit may follow a typed number; a box showing another scale has its suffix.
    if (naturalPerShown == 1.0 && parameter.getLabel().isNotEmpty())
        box.units = {parameter.getLabel()};
    // A press that changes nothing (a click, the presses of a double-click) tells the host nothing:
    // the press's gesture opens with its first change.
    box.onDragStart = [this] { pressed = true; };
    box.onDragEnd = [this]
    {
        pressed = false;
        if (std::exchange (pressGestureOpen, false))
            binding.endGesture();
    };
    box.onValueChange = [this]
    {
        if (pressed && !pressGestureOpen)
        {
            pressGestureOpen = true;
            binding.beginGesture();
        }
        if (box.mode == DragValueBox::choice)
            binding.write (box.selectedIndex);
        else
            binding.write (box.value * naturalPerShown);
    };
}

ValueBoxBinding::~ValueBoxBinding()
{
    box.onValueChange = nullptr;
    box.onDragStart = nullptr;
    box.onDragEnd = nullptr;
}

void ValueBoxBinding::show (float value)
{
    // Without notification: showing writes nothing back.
    if (box.mode == DragValueBox::choice)
    {
        const int index = (int)std::lround (value);
        if (index != box.selectedIndex)
            box.setSelectedIndex (index, false);
        return;
    }
    const double shown = (double)value / naturalPerShown;
    if (!juce::approximatelyEqual ((float)shown, (float)box.value))
        box.setValue (shown, false);
}

//==============================================================================
SelectorBinding::SelectorBinding (juce::ComboBox& b, juce::RangedAudioParameter& parameter,
                                  std::function<void (int)> onChosen)
    : box (b), binding (parameter, {})
{
    // Choices are taken halves away from zero; an index without an item leaves nothing selected.
    box.setSelectedItemIndex ((int)std::lround (binding.read()), juce::dontSendNotification);
    box.onChange = [this, chosen = std::move (onChosen)]
    {
        const int index = box.getSelectedItemIndex();
        if (index >= 0)
            binding.write (index);
        if (chosen)
            chosen (index);
    };
}

SelectorBinding::~SelectorBinding()
{
    box.onChange = nullptr;
}
