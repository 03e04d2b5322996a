#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "presets/InstrumentEqPresets.h"
#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/RightClickSlider.h"

// The instrument EQ page: the category selector and the preset controls on top, one vertical
// slider per band of the shown category, then "Output Volume". A category change stores the
// gains of the category left, restores those of the new one and rebuilds the band sliders.
// The category selector is not attached: it shows what it found when built and the user's
// later choices.
class InstrumentEqView final : public juce::Component, private juce::ChangeListener
{
public:
    // The same in every theme; only the controls follow it.
    static constexpr juce::uint32 fillColour = 0xFF0D0E12;

    explicit InstrumentEqView (juce::AudioProcessorValueTreeState& parameters);
    ~InstrumentEqView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Lists the presets of a category with none chosen and hides "DELETE"; an index outside
    // the category table only empties the list.
    void refreshPresetList (int categoryIndex);
    // Sets all seven band parameters, whatever the shown category's band count.
    void setBandGains (const InstrumentEqGains& gains);

    void closePopups();

    int getCurrentCategory() const noexcept { return currentCategory; }
    int getNumBandSliders() const noexcept { return bandSliders.size(); }
    juce::Slider& getBandSlider (int band) noexcept { return *bandSliders.getUnchecked (band); }
    juce::Label& getBandLabel (int band) noexcept { return *bandLabels.getUnchecked (band); }
    RightClickReset& getBandMenu (int band) noexcept { return *bandControls->menuFor (getBandSlider (band)); }
    RightClickReset& getVolumeMenu() noexcept { return *controls.menuFor (volumeSlider); }
    juce::Label& getVolumeLabel() noexcept { return volumeLabel; }
    // The naming dialog while it is open, and the limit message while it shows.
    juce::AlertWindow* getSaveDialog() const noexcept { return saveDialog.get(); }
    juce::AlertWindow* getLimitMessage() const noexcept { return limitMessage.get(); }

    juce::ComboBox categoryBox;
    RightClickSlider volumeSlider;
    juce::ComboBox presetBox;
    juce::TextButton saveButton{"+"};
    juce::TextButton deleteButton{"DELETE"};

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The captions in the theme's secondary text colour where it reads on the fixed fill.
    void applyCaptionColours();
    void categoryChosen();
    void rebuildForCategory (int categoryIndex);
    void presetChosen();
    void saveClicked();
    void saveDialogClosed (int serial, int result);
    void deleteClicked();
    void showLimitMessage();
    // The user's change could not be written to `file`, so it was not made.
    void showWriteFailure (const juce::File& file);
    void closeDialog (std::unique_ptr<juce::AlertWindow>& dialog);
    // The category the band parameters are tuned for now, which host automation or a restored
    // state may have changed since this page last wrote it.
    int categoryOfParameter() const;

    juce::AudioProcessorValueTreeState& tree;

    // Declared in this order so that a table never outlives the sliders it binds.
    juce::OwnedArray<RightClickSlider> bandSliders;
    juce::OwnedArray<juce::Label> bandLabels;
    std::unique_ptr<ControlTable> bandControls;

    juce::Label volumeLabel;
    ControlTable controls;
    // The category and all seven band gains, whichever bands the page shows.
    std::unique_ptr<ParameterBinding> categoryBinding;
    std::array<std::unique_ptr<ParameterBinding>, numInstrumentEqBands> bandGainBindings;

    std::unique_ptr<juce::AlertWindow> saveDialog;
    std::unique_ptr<juce::AlertWindow> limitMessage;
    DesktopWindowCloser messages;
    int dialogsOpened = 0, saveDialogSerial = 0, limitMessageSerial = 0;
    std::vector<InstrumentEqPreset> presets;
    // Item number m of the preset selector shows the preset at position listedPresets[m - 1].
    std::vector<int> listedPresets;
    int currentCategory = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentEqView)
};
