/*
 * Builds the Instrument EQ page: a category selector, one gain slider per band of the chosen
 * category, an output volume slider, and a preset list with save and delete. Band gains are
 * written through one ParameterBinding per band index, while the band sliders come from a
 * ControlTable that is rebuilt on each category change. Switching category first stores the
 * current gains as the leaving category's last-used set, then loads the new category's set; if
 * that store fails, the page stays where it was. Presets are held in memory and filtered per
 * category into listedPresets, and each save or delete reaches the presets file before the list is
 * redrawn. Dialogs carry serial numbers so that late answers from closed or replaced dialogs are
 * ignored.
 */
#include "ui/views/InstrumentEqView.h"

#include <cmath>

#include "core/ParamIDs.h"
#include "core/InstrumentEqCategory.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

namespace
{
// Index k is the band index: the k-th id feeds both bandGainBindings[k] and the k-th slider built
// in rebuildForCategory.
const std::array<juce::String, numInstrumentEqBands> instrumentEqBandParameterIds{
    ParamIDs::instrumentEqBand0Gain, ParamIDs::instrumentEqBand1Gain, ParamIDs::instrumentEqBand2Gain,
    ParamIDs::instrumentEqBand3Gain, ParamIDs::instrumentEqBand4Gain, ParamIDs::instrumentEqBand5Gain,
    ParamIDs::instrumentEqBand6Gain,
};

bool isCategory (int index)
{
    return juce::isPositiveAndBelow (index, getNumInstrumentEqCategories());
}

void setUpGainSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void setUpCaption (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (EditorLayout::Fonts::caption, juce::Font::plain));
}
} // namespace

InstrumentEqView::InstrumentEqView (juce::AudioProcessorValueTreeState& parameters)
    : tree (parameters), controls (parameters, nullptr)
{
    setOpaque (true);

    for (int i = 0; i < getNumInstrumentEqCategories(); ++i)
        categoryBox.addItem (getInstrumentEqCategoryName (i), i + 1);
    keepKeyboardFocusAway (categoryBox);
    addAndMakeVisible (categoryBox);

    // Without the category parameter, categoryBinding stays null and categoryOfParameter returns
    // currentCategory instead.
    if (auto* category = tree.getParameter (ParamIDs::instrumentEqCategory))
    {
        categoryBinding = std::make_unique<ParameterBinding> (*category, nullptr);
        currentCategory = categoryOfParameter();
        categoryBox.setSelectedItemIndex (currentCategory, juce::dontSendNotification);
    }
    categoryBox.onChange = [this] { categoryChosen(); };

    // A band whose parameter is not found keeps a null binding, which setBandGains skips.
    for (int k = 0; k < numInstrumentEqBands; ++k)
        if (auto* gain = tree.getParameter (instrumentEqBandParameterIds[(size_t)k]))
            bandGainBindings[(size_t)k] = std::make_unique<ParameterBinding> (*gain, nullptr);

    setUpGainSlider (volumeSlider);
    addAndMakeVisible (volumeSlider);
    controls.add ({ControlTable::Kind::slider, volumeSlider, ParamIDs::instrumentVolume, {}, 0.0, ValueUnit::decibels});

    volumeLabel.setText ("Output Volume", juce::dontSendNotification);
    setUpCaption (volumeLabel);
    addAndMakeVisible (volumeLabel);

    // Read once here; afterwards saves and deletes keep this list and the file in step.
    presets = loadInstrumentEqPresets();

    presetBox.setTextWhenNothingSelected ("Instrument EQ Presets");
    presetBox.setTextWhenNoChoicesAvailable ("No saved presets for this category");
    presetBox.onChange = [this] { presetChosen(); };
    keepKeyboardFocusAway (presetBox);
    addAndMakeVisible (presetBox);

    saveButton.setTooltip ("Save the current band settings as a named preset for this category");
    saveButton.onClick = [this] { saveClicked(); };
    keepKeyboardFocusAway (saveButton);
    addAndMakeVisible (saveButton);

    deleteButton.setTooltip ("Delete the selected preset");
    deleteButton.onClick = [this] { deleteClicked(); };
    keepKeyboardFocusAway (deleteButton);
    addAndMakeVisible (deleteButton);

    // With no category parameter the selector shows nothing, index -1, and rebuildForCategory
    // builds no band sliders.
    rebuildForCategory (categoryBox.getSelectedItemIndex());
    refreshPresetList (categoryBox.getSelectedItemIndex());
    // Removed in the destructor, which must run before the broadcaster could call a dead page.
    getThemeChangeBroadcaster().addChangeListener (this);
}

InstrumentEqView::~InstrumentEqView()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    // Closed through closeDialog, so an answer arriving while a dialog closes finds a null member.
    closeDialog (limitMessage);
    closeDialog (saveDialog);
}

void InstrumentEqView::closePopups()
{
    if (bandControls != nullptr)
        bandControls->closePopups();
    controls.closePopups();
}

int InstrumentEqView::categoryOfParameter() const
{
    if (categoryBinding == nullptr)
        return currentCategory;
    // std::round takes halves away from zero.
    return (int)std::round (categoryBinding->read());
}

void InstrumentEqView::categoryChosen()
{
    const int chosen = categoryBox.getSelectedItemIndex();

    // The gains belong to the category the EQ is tuned for now, which is not necessarily the
    // one this page last chose: storing them under that one would overwrite its real gains.
    const int left = categoryOfParameter();
    // Worked case: the EQ is tuned for category 2 and the user picks 4. Category 2's gains are
    // stored first, and only then are category 4's gains loaded over the bands.
    if (isCategory (left) &&
        !saveInstrumentEqLastUsed (getInstrumentEqCategoryName (left), readInstrumentEqGains (tree)))
    {
        // Switching now would overwrite the bands with the new category's and lose them: the
        // page stays where it was.
        categoryBox.setSelectedItemIndex (currentCategory, juce::dontSendNotification);
        showWriteFailure (getInstrumentEqLastUsedFile());
        return;
    }

    // The parameter is written before the gains load, so the EQ switches category first and then
    // receives that category's gains.
    if (categoryBinding != nullptr)
        categoryBinding->write (chosen);

    // Gains load only for a real category index.
    if (isCategory (chosen))
        setBandGains (loadInstrumentEqLastUsed (getInstrumentEqCategoryName (chosen)));

    // Updated only once the switch has gone through; it is the value the failure branch above
    // restores.
    currentCategory = chosen;
    rebuildForCategory (chosen);
    refreshPresetList (chosen);
    // Laid out again because the number of band columns may have changed.
    resized();
}

void InstrumentEqView::rebuildForCategory (int categoryIndex)
{
    if (!isCategory (categoryIndex))
        return;

    // The old table, which was given the old sliders, is destroyed before those sliders are
    // cleared.
    bandControls = std::make_unique<ControlTable> (tree, nullptr);
    bandLabels.clear();
    bandSliders.clear();

    const auto& bands = getInstrumentEqCategories()[(size_t)categoryIndex].bands;
    // A category with more bands than numInstrumentEqBands is cut off; fewer bands give fewer
    // columns.
    for (int k = 0; k < juce::jmin (numInstrumentEqBands, (int)bands.size()); ++k)
    {
        auto* slider = bandSliders.add (new RightClickSlider());
        setUpGainSlider (*slider);
        addAndMakeVisible (slider);

        auto* label = bandLabels.add (new juce::Label());
        label->setText (bands[(size_t)k].name, juce::dontSendNotification);
        setUpCaption (*label);
        addAndMakeVisible (label);
        // Colours every caption made so far, including the new one, against the current theme.
        applyCaptionColours();

        bandControls->add ({ControlTable::Kind::slider,
                            *slider,
                            instrumentEqBandParameterIds[(size_t)k],
                            {},
                            0.0,
                            ValueUnit::decibels});
    }
}

void InstrumentEqView::refreshPresetList (int categoryIndex)
{
    presetBox.clear (juce::dontSendNotification);
    // listedPresets holds indices into presets. The item with id m + 1 refers to listedPresets[m].
    listedPresets = getInstrumentEqPresetsForCategory (presets, categoryIndex);

    // A preset without a name keeps its number but offers no item.
    for (size_t m = 0; m < listedPresets.size(); ++m)
        if (const auto& name = presets[(size_t)listedPresets[m]].name; name.isNotEmpty())
            presetBox.addItem (name, (int)m + 1);

    // Nothing is selected after a refill, so delete stays hidden until a preset is chosen.
    deleteButton.setVisible (false);
}

void InstrumentEqView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyCaptionColours();
}

void InstrumentEqView::applyCaptionColours()
{
    // The caption colour is chosen to stay readable over the page's own fill colour.
    const auto colour = readableTextColour (themeSecondaryTextColour(), plainSurface (juce::Colour (fillColour)));
    for (auto* label : bandLabels)
        label->setColour (juce::Label::textColourId, colour);
    volumeLabel.setColour (juce::Label::textColourId, colour);
}

void InstrumentEqView::setBandGains (const InstrumentEqGains& gains)
{
    // The whole gain set is written, by band index, whether or not the current category shows
    // every band.
    for (size_t k = 0; k < bandGainBindings.size(); ++k)
        if (bandGainBindings[k] != nullptr)
            bandGainBindings[k]->write (gains[k]);
}

void InstrumentEqView::presetChosen()
{
    const int m = presetBox.getSelectedId();
    // Ids outside 1 to the list size, such as 0 when nothing is selected, count as unlisted and
    // hide delete.
    const bool listed = m >= 1 && m <= (int)listedPresets.size();
    if (listed)
        setBandGains (presets[(size_t)listedPresets[(size_t)m - 1]].bands);
    deleteButton.setVisible (listed);
}

void InstrumentEqView::saveClicked()
{
    // The limit is checked before asking for a name, so the user never names a preset that cannot
    // be kept.
    if (!canAddInstrumentEqPreset (presets))
    {
        showLimitMessage();
        return;
    }

    // A save dialog that is still open is closed first; its serial no longer matches, so its
    // answer is dropped.
    closeDialog (saveDialog);
    saveDialog =
        makeDialogOver (*this, "Save Instrument EQ Preset", "Name this preset:", juce::MessageBoxIconType::NoIcon);
    saveDialog->addTextEditor ("name", "My Preset");
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The answer may come after the page is gone, or for a dialog already closed. A serial
    // number tells the dialogs apart: a new one may take the address of the one closed before.
    juce::Component::SafePointer<InstrumentEqView> safe (this);
    // dialogsOpened is one counter for both dialog kinds, so no two dialogs ever share a serial.
    const int serial = ++dialogsOpened;
    saveDialogSerial = serial;
    openDialog (
        *saveDialog,
        [safe, serial] (int result)
        {
            if (safe != nullptr)
                safe->saveDialogClosed (serial, result);
        },
        false, "name");
}

void InstrumentEqView::saveDialogClosed (int serial, int result)
{
    // Ignores answers from a dialog that is already closed or has been replaced.
    if (saveDialog == nullptr || serial != saveDialogSerial)
        return;

    // Read before closing, since closeDialog releases the window that holds the text.
    const auto name = saveDialog->getTextEditorContents ("name");
    closeDialog (saveDialog);
    if (result != 1)
        return;

    // The preset is filed under the category selected now.
    const int category = categoryBox.getSelectedItemIndex();
    std::vector<InstrumentEqPreset> added;
    // added is a scratch list. When addInstrumentEqPreset refuses, nothing is stored or shown.
    if (!addInstrumentEqPreset (added, name, category, readInstrumentEqGains (tree)))
        return;

    // Appended to the list as the file holds it now; nothing is listed that was not kept.
    if (!storeNewInstrumentEqPreset (added.back(), presets))
    {
        showWriteFailure (getInstrumentEqPresetsFile());
        return;
    }
    refreshPresetList (category);
    // The new preset was appended to presets, so it takes the last listed id, the list's size.
    presetBox.setSelectedId ((int)listedPresets.size(), juce::dontSendNotification);
    deleteButton.setVisible (true);
}

void InstrumentEqView::deleteClicked()
{
    const int m = presetBox.getSelectedId();
    if (m < 1 || m > (int)listedPresets.size())
        return;

    // The index passed is the preset's place in presets, not the selector's id.
    if (!deleteInstrumentEqPreset ((size_t)listedPresets[(size_t)m - 1], presets))
    {
        showWriteFailure (getInstrumentEqPresetsFile());
        return;
    }
    // Refilled from the updated list, which also clears the selection and hides delete.
    refreshPresetList (categoryBox.getSelectedItemIndex());
}

void InstrumentEqView::showWriteFailure (const juce::File& file)
{
    showWriteFailureOver (*this, messages, file);
}

void InstrumentEqView::showLimitMessage()
{
    // Only one limit message is open at a time; showing a new one closes the old one.
    closeDialog (limitMessage);
    limitMessage = makeDialogOver (*this, "Preset Limit Reached",
                                   "You've reached the " + juce::String (maxInstrumentEqPresets) +
                                       "-preset limit. Delete a saved preset before adding a new one.",
                                   juce::MessageBoxIconType::WarningIcon);
    limitMessage->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey),
                             juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<InstrumentEqView> safe (this);
    const int serial = ++dialogsOpened;
    limitMessageSerial = serial;
    openDialog (*limitMessage,
                [safe, serial] (int)
                {
                    // Only the current limit message closes itself; a replaced one was already
                    // closed by closeDialog.
                    if (safe != nullptr && serial == safe->limitMessageSerial)
                        safe->closeDialog (safe->limitMessage);
                });
}

void InstrumentEqView::closeDialog (std::unique_ptr<juce::AlertWindow>& dialog)
{
    if (dialog == nullptr)
        return;
    // Taken out first: ending the modal state may answer, and the answer must find nothing.
    auto closing = std::move (dialog);
    // A window that is no longer modal is not told to exit again.
    if (closing->isCurrentlyModal (false))
        closing->exitModalState (0);
    // The look and feel is detached before the window is destroyed when closing goes out of scope.
    closing->setLookAndFeel (nullptr);
}

void InstrumentEqView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
}

void InstrumentEqView::resized()
{
    using namespace EditorLayout::InstrumentEqPage;
    // jmax keeps the sizes at zero or more when the page is smaller than its margins.
    const int innerWidth = juce::jmax (0, getWidth() - 2 * margin);
    const int innerHeight = juce::jmax (0, getHeight() - 2 * margin);

    // Top row: the category selector on the left; DELETE, "+" and the preset selector from the right.
    const int topHeight = juce::jmin (innerHeight, topRowHeight);
    const int categoryBoxWidth = juce::jmin (innerWidth, categoryWidth);
    categoryBox.setBounds (margin, margin, categoryBoxWidth, topHeight);

    // The right-hand controls share what the category box and the gap leave. takeFromRight hands
    // out min(wanted, spare) and moves right leftwards, so on a narrow page the preset box, taken
    // last, shrinks first.
    int spare = innerWidth - categoryBoxWidth;
    spare -= juce::jmin (spare, topRowGap);
    int right = margin + innerWidth;
    const auto takeFromRight = [&spare, &right] (int wanted)
    {
        const int width = juce::jmin (wanted, spare);
        spare -= width;
        right -= width;
        return width;
    };
    const int deleteButtonWidth = takeFromRight (deleteWidth);
    deleteButton.setBounds (right, margin, deleteButtonWidth, topHeight);
    takeFromRight (presetGap);
    const int saveButtonWidth = takeFromRight (saveWidth);
    saveButton.setBounds (right, margin, saveButtonWidth, topHeight);
    takeFromRight (presetGap);
    const int presetBoxWidth = takeFromRight (presetWidth);
    presetBox.setBounds (right, margin, presetBoxWidth, topHeight);

    // Slider row over the label row.
    int height = innerHeight - topHeight;
    height -= juce::jmin (height, sliderGap);
    const int labelHeight = juce::jmin (height, bandLabelHeight);
    const int sliderHeight = height - labelHeight;
    // The slider row ends at the bottom margin: sliderY sits just below the gap under the top row.
    const int sliderY = margin + innerHeight - height;
    const int labelY = sliderY + sliderHeight;

    // One column per band and one for the volume, which also takes what the division leaves.
    const int n = bandSliders.size();
    // Example: innerWidth 800 with 7 bands gives 8 columns of 100. At 803 the bands still get 100
    // each and the volume gets 103.
    const int columnWidth = innerWidth / juce::jmax (1, n + 1);
    int used = 0;
    const auto placeColumn = [&] (juce::Component& slider, juce::Component& label, int width)
    {
        const int x = margin + used + columnPadding;
        const int w = juce::jmax (0, width - 2 * columnPadding);
        slider.setBounds (x, sliderY, w, sliderHeight);
        label.setBounds (x, labelY, w, labelHeight);
        used += width;
    };
    for (int k = 0; k < n; ++k)
        placeColumn (*bandSliders[k], *bandLabels[k], juce::jmin (columnWidth, innerWidth - used));
    // The volume column takes all the width still unused.
    placeColumn (volumeSlider, volumeLabel, innerWidth - used);
}
