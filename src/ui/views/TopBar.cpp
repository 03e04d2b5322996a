/*
 * Builds the top strip's controls, sends hover texts to a centred help label, and handles the
 * themes menu and the tap tempo. The constructor sets up the buttons, binds the BPM box to its
 * parameter through the ControlTable, listens for theme changes and starts a timer that polls the
 * update callback; the destructor stops listening. resized lays out controls from the left, then
 * from the right, and the help label takes whatever is left between them. A theme choice goes
 * through themesMenuClosed, and the menu's window is kept in menus so that closePopups can close
 * it.
 */
#include "ui/views/TopBar.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

namespace
{
// Limits for the BPM box and for tapped tempos; resetBpm is the value RESET gives the bound
// parameter.
constexpr double minimumBpm = 40.0, maximumBpm = 240.0, resetBpm = 120.0;

} // namespace

TopBar::TopBar (juce::AudioProcessorValueTreeState& apvts, std::function<bool()> isUpdateAvailable,
                TapTempo::Clock tapClock)
    : tapTimes (std::move (tapClock)), updateAvailable (std::move (isUpdateAvailable)), controls (apvts, this)
{
    const std::pair<juce::TextButton*, const char*> presetButtons[] = {
        {&presetBrowserButton, "Browse master presets"},
        {&previousPresetButton, "Previous master preset"},
        {&nextPresetButton, "Next master preset"},
        {&favoriteButton, "Favorite/unfavorite the currently selected preset"},
        {&savePresetButton, "Save current settings as a new master preset"},
        {&deletePresetButton, "Delete this user preset"},
    };
    for (const auto& [button, tooltip] : presetButtons)
    {
        button->setTooltip (tooltip);
        addAndMakeVisible (*button);
    }
    // The delete button gets its tooltip and is added like the others, but it starts hidden.
    deletePresetButton.setVisible (false);

    settingsButton.setTooltip (settingsText);
    settingsButton.onClick = [this]
    {
        if (onSettingsClicked)
            onSettingsClicked();
    };
    addAndMakeVisible (settingsButton);
    themesButton.setTooltip ("Choose a visual skin -- cosmetic only, doesn't affect audio or presets");
    themesButton.onClick = [this] { showThemesMenu(); };
    addAndMakeVisible (themesButton);

    bpmBox.setLabel ("BPM");
    bpmBox.setRange (minimumBpm, maximumBpm, 1.0);
    addAndMakeVisible (bpmBox);

    tapButton.setTooltip ("Tap in rhythm to set the BPM");
    tapButton.onClick = [this] { tapped(); };
    addAndMakeVisible (tapButton);
    addAndMakeVisible (stageButton);

    for (auto* button : {&settingsButton, &themesButton, &presetBrowserButton, &previousPresetButton, &nextPresetButton,
                         &favoriteButton, &savePresetButton, &deletePresetButton, &tapButton, &stageButton})
        keepKeyboardFocusAway (*button);

    hoverLabel.setFont (juce::Font (EditorLayout::Fonts::helpLine, juce::Font::plain));
    // The colour is read from the current theme here, and changeListenerCallback reads it again
    // after each theme change.
    hoverLabel.setColour (juce::Label::textColourId, getTheme (getCurrentThemeIndex()).titleText);
    hoverLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (hoverLabel);
    // Hidden until showHoverInfo gives it a text.
    hoverLabel.setVisible (false);

    getThemeChangeBroadcaster().addChangeListener (this);

    // These texts go to the help line rather than the tooltip, so they can differ: the tap
    // button's hover text adds "(a few times)".
    const std::pair<juce::Component*, const char*> hoverTexts[] = {
        {&tapButton, "Tap in rhythm (a few times) to set the BPM"},
        {&themesButton, "Choose a visual skin -- cosmetic only, doesn't affect audio or presets"},
        {&settingsButton, settingsText},
    };
    for (const auto& [control, text] : hoverTexts)
        hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (*control, *this, text));

    // 120 BPM is what RESET gives the atmosphereBpm parameter.
    controls.add ({ControlTable::Kind::valueBox, bpmBox, ParamIDs::atmosphereBpm,
                   "BPM -- tempo used to convert Delay's Rate into real time", resetBpm});
    // Polls the update callback; the work only happens when the answer changes.
    startTimer (66);
}

TopBar::~TopBar()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void TopBar::paint (juce::Graphics& g)
{
    if (!updateShown)
        return;
    g.setColour (getTheme (getCurrentThemeIndex()).accent);
    g.fillEllipse (getUpdateMarkArea().toFloat());
}

juce::Rectangle<int> TopBar::getUpdateMarkArea() const
{
    using EditorLayout::TopBarRow::updateMarkSize;
    if (!updateShown)
        return {};
    // The mark sits just right of the settings button, centred on it vertically: a button 24 high
    // at y 4 with an 8 px mark puts the mark at y 4 + (24 - 8) / 2 = 12.
    return {settingsButton.getRight(), settingsButton.getY() + (settingsButton.getHeight() - updateMarkSize) / 2,
            updateMarkSize, updateMarkSize};
}

void TopBar::resized()
{
    using namespace EditorLayout::TopBarRow;
    const int W = getWidth(), H = getHeight();
    // The row is centred vertically in the bar.
    juce::Rectangle<int> row (0, (H - rowHeight) / 2, W, rowHeight);

    // From the left, then from the right; a width or gap shrinks only when room runs out.
    struct Place
    {
        juce::Component* control;
        int width, gap;
    };
    const Place left[] = {
        {&settingsButton, settingsWidth, groupGap},         {&themesButton, themesWidth, groupGap},
        {&previousPresetButton, presetStepWidth, innerGap}, {&presetBrowserButton, presetBrowserWidth, innerGap},
        {&nextPresetButton, presetStepWidth, groupGap},     {&savePresetButton, savePresetWidth, groupGap},
        {&deletePresetButton, deletePresetWidth, groupGap}, {&favoriteButton, favoriteWidth, 0},
    };
    // removeFromLeft never takes more than remains, so on a narrow bar the controls near the end
    // of the list shrink first, down to zero width.
    for (const auto& place : left)
    {
        place.control->setBounds (row.removeFromLeft (place.width));
        row.removeFromLeft (place.gap);
    }

    // Gaps to the left of each.
    const Place right[] = {
        {&stageButton, stageWidth, groupGap}, {&tapButton, tapWidth, innerGap}, {&bpmBox, bpmWidth, helpLineGap}};
    // The Stage button goes at the far right, then Tap, then the BPM box; the helpLineGap after
    // the box keeps it apart from the help line.
    for (const auto& place : right)
    {
        place.control->setBounds (row.removeFromRight (place.width));
        row.removeFromRight (place.gap);
    }
    // The help label fills the space between Favorite and the BPM box, with a gap on each side,
    // and its width is clamped at zero. With Favorite ending at 500, the box at 800 and a gap of
    // 10, it gets x 510 and width 280.
    const int helpX = favoriteButton.getRight() + helpLineGap;
    hoverLabel.setBounds (helpX, 0, juce::jmax (bpmBox.getX() - helpLineGap - helpX, 0), H);
}

void TopBar::showHoverInfo (const juce::String& text)
{
    hoverLabel.setText (text, juce::dontSendNotification);
    hoverLabel.setVisible (true);
}

void TopBar::clearHoverInfo()
{
    hoverLabel.setVisible (false);
}

juce::PopupMenu TopBar::makeThemesMenu()
{
    juce::PopupMenu menu;
    // Item ids start at 1 because a popup menu reports 0 when it is dismissed, so theme i gets id
    // i + 1.
    const int current = getCurrentThemeIndex();
    for (int i = 0; i < numThemes; ++i)
        menu.addItem (i + 1, getThemeName (i), true, i == current);
    return menu;
}

bool TopBar::themesMenuClosed (int result)
{
    // Dismissed, or the current theme again: nothing is written.
    if (result < 1 || result - 1 == getCurrentThemeIndex())
        return true;
    // Result 3 selects theme 2, and the answer is whether setCurrentTheme could store it.
    return setCurrentTheme (result - 1);
}

void TopBar::chooseTheme (int result)
{
    // On failure the message names the theme settings file.
    if (!themesMenuClosed (result))
        showWriteFailureOver (*this, menus, getThemeSettingsFile());
}

void TopBar::showThemesMenu()
{
    auto menu = makeThemesMenu();
    // The modal component is noted before the menu opens, so a new modal component afterwards can
    // be recognised as the menu's window.
    auto* modalBefore = juce::Component::getCurrentlyModalComponent();
    showMenuFor (menu, themesButton, [this] (int result) { chooseTheme (result); });
    // The menu's window is in our look: it closes with the bar.
    if (auto* window = juce::Component::getCurrentlyModalComponent(); window != nullptr && window != modalBefore)
        menus.add (*window, false);
}

void TopBar::closePopups()
{
    menus.closeAll();
    controls.closePopups();
}

void TopBar::tapped()
{
    // The negated comparison turns away zero, negative and NaN results alike.
    const double bpm = tapTimes.tap();
    if (!(bpm > 0.0))
        return;

    // Clamped first to 40–240, then to the box's own range in case that is narrower; a tapped 300
    // becomes 240.
    const double clamped = juce::jlimit (bpmBox.minimum, bpmBox.maximum, juce::jlimit (minimumBpm, maximumBpm, bpm));
    bpmBox.setValue (clamped, true);
}

void TopBar::timerCallback()
{
    // An empty callback counts as no update.
    const bool available = updateAvailable && updateAvailable();
    // The tooltip and the repaint change only when availability flips, not on every tick.
    if (available != updateShown)
    {
        updateShown = available;
        settingsButton.setTooltip (available ? settingsUpdateText : settingsText);
        repaint();
    }
}

void TopBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // After a theme change the help label is recoloured, and the repaint redraws the update mark
    // in the new accent colour.
    hoverLabel.setColour (juce::Label::textColourId, getTheme (getCurrentThemeIndex()).titleText);
    repaint();
}
