#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The three small bars of one Atmosphere send: IN, DUCK and OUT under a title. The
// owner's timer pushes values in; an unchanged value costs no drawing.
class SendMeterTrio final : public juce::Component, private juce::ChangeListener
{
public:
    explicit SendMeterTrio (const juce::String& title);
    ~SendMeterTrio() override;

    // IN and OUT span -60 dB (empty) to +12 dB (full); DUCK fills with 0 to 24 dB of ducking.
    void setLevels (float inDb, float duckDb, float outDb);

    float getInLevel() const noexcept { return inLevel; }
    float getDuckLevel() const noexcept { return duckLevel; }
    float getOutLevel() const noexcept { return outLevel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::String title;
    float inLevel = 0.0f, duckLevel = 0.0f, outLevel = 0.0f;
    juce::Rectangle<float> inBar, duckBar, outBar;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> inCaption, duckCaption, outCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendMeterTrio)
};
