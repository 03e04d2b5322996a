#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// An on/off parameter that keeps only 0 or 1, whatever a host sets. The framework's bool parameter
// keeps the raw value (0.137) while the saved state holds the snapped one, so a host comparing the two
// after a restore sees a change.
class SwitchParameter final : public juce::RangedAudioParameter
{
public:
    SwitchParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn)
        : juce::RangedAudioParameter (parameterId, parameterName),
          defaultValue (defaultOn ? 1.0f : 0.0f),
          value (defaultValue)
    {
    }

    bool get() const noexcept { return value.load() >= 0.5f; }

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override { value = snap (newValue); }
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }

    juce::String getText (float normalisedValue, int) const override
    {
        return snap (normalisedValue) >= 0.5f ? "On" : "Off";
    }

    float getValueForText (const juce::String& text) const override
    {
        const auto t = text.trim().toLowerCase();
        if (t == "on" || t == "yes" || t == "true")
            return 1.0f;
        if (t == "off" || t == "no" || t == "false")
            return 0.0f;
        return snap (t.getFloatValue());
    }

    juce::StringArray getAllValueStrings() const override { return {"Off", "On"}; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    static float snap (float v) noexcept { return v >= 0.5f ? 1.0f : 0.0f; }

    const float defaultValue;
    std::atomic<float> value;
    const juce::NormalisableRange<float> range{0.0f, 1.0f, 1.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchParameter)
};
