/*
 * Shows the program's version, build tag and framework version beside what an UpdateChecker's
 * check came to, laid out in rows. The constructor fills the fixed labels and styles them, then
 * calls refreshUpdateStatus once and starts a timer that calls it again every refreshIntervalMs.
 * Each call reads the checker's outcome and sets the status text, its colour, and whether the
 * download button and release notes show. When that visibility flips, it records the change in
 * showDownload and re-runs resized, which keeps rows for the button and notes only while an update
 * is offered. The download button hands the checker's address to the opener.
 */
#include "ui/views/AboutSettingsPage.h"

#include "core/UpdateChecker.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/Theme.h"

AboutSettingsPage::AboutSettingsPage (UpdateChecker& c, UrlOpener opener) : checker (c), openUrl (std::move (opener))
{
    // An empty opener is replaced here, so openDownloadAddress can call openUrl without checking
    // it first.
    if (!openUrl)
        openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    versionCaption.setText ("MIVORA Version", juce::dontSendNotification);
    versionValue.setText (UpdateChecker::getCurrentVersion(), juce::dontSendNotification);
    buildCaption.setText ("Build Number", juce::dontSendNotification);
    buildValue.setText ("dev-build", juce::dontSendNotification);
    frameworkCaption.setText ("JUCE Version", juce::dontSendNotification);
    frameworkValue.setText (getFrameworkVersionText(), juce::dontSendNotification);
    updateCaption.setText ("Update Status", juce::dontSendNotification);
    updateStatus.setText ("Checking...", juce::dontSendNotification);

    for (auto* caption : {&versionCaption, &buildCaption, &frameworkCaption, &updateCaption})
        caption->setFont (juce::Font (EditorLayout::Fonts::settingsCaption, juce::Font::plain));
    for (auto* value : {&versionValue, &buildValue, &frameworkValue, &updateStatus})
        value->setFont (juce::Font (EditorLayout::Fonts::aboutValue, juce::Font::plain));
    releaseNotes.setFont (juce::Font (EditorLayout::Fonts::releaseNotes, juce::Font::plain));
    // applyThemeColours ends by calling refreshUpdateStatus, so the status label gets the colour
    // for its state at once.
    applyThemeColours();
    releaseNotes.setJustificationType (juce::Justification::topLeft);

    for (auto* label : {&versionCaption, &versionValue, &buildCaption, &buildValue, &frameworkCaption, &frameworkValue,
                        &updateCaption, &updateStatus, &releaseNotes})
        addAndMakeVisible (*label);

    downloadButton.onClick = [this] { openDownloadAddress(); };
    // Added hidden; refreshUpdateStatus shows it only while an update is available.
    addChildComponent (downloadButton);

    // Shown for what is to come; they do nothing yet.
    for (auto* button : {&diagnosticsButton, &creditsButton})
    {
        button->setEnabled (false);
        addAndMakeVisible (*button);
    }

    // Sets the status at once rather than leaving "Checking..." until the first timer tick.
    refreshUpdateStatus();
    startTimer (refreshIntervalMs);
}

AboutSettingsPage::~AboutSettingsPage()
{
    // Stopped before the labels the callback writes to are destroyed.
    stopTimer();
}

juce::String AboutSettingsPage::getFrameworkVersionText()
{
    // Built from the framework's version macros when compiling; major 7, minor 0 and build 9 would
    // give "JUCE v7.0.9".
    return "JUCE v" + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." +
           juce::String (JUCE_BUILDNUMBER);
}

void AboutSettingsPage::applyThemeColours()
{
    const auto& theme = getTheme (getCurrentThemeIndex());
    // The page fills itself with the panel, so text contrast is judged against the theme's panel
    // as a plain fill.
    const auto panel = plainSurface (theme.panel);
    for (auto* caption : {&versionCaption, &buildCaption, &frameworkCaption, &updateCaption, &releaseNotes})
        caption->setColour (juce::Label::textColourId, readableTextColour (theme.textSecondary, panel));
    for (auto* value : {&versionValue, &buildValue, &frameworkValue, &updateStatus})
        value->setColour (juce::Label::textColourId, readableTextColour (theme.text, panel));
    // Needed after the loop above, which gives updateStatus the plain text colour;
    // refreshUpdateStatus puts back the accent colour when an update is offered.
    refreshUpdateStatus();
    repaint();
}

void AboutSettingsPage::timerCallback()
{
    refreshUpdateStatus();
}

void AboutSettingsPage::refreshUpdateStatus()
{
    const auto& theme = getTheme (getCurrentThemeIndex());
    const auto outcome = checker.getOutcome();

    // While the check runs, the button and notes hide but showDownload keeps its last value, so
    // the layout is not redone for this state.
    if (outcome == UpdateChecker::Outcome::checking)
    {
        updateStatus.setText ("Checking...", juce::dontSendNotification);
        updateStatus.setColour (juce::Label::textColourId, theme.text);
        downloadButton.setVisible (false);
        releaseNotes.setVisible (false);
        return;
    }

    const bool available = outcome == UpdateChecker::Outcome::updateAvailable;
    if (available)
    {
        updateStatus.setText ("Update available: v" + checker.getLatestVersion(), juce::dontSendNotification);
        // The accent is used only where it reaches the contrast readableTextColour asks for
        // against the panel; otherwise that function's fallback applies.
        updateStatus.setColour (juce::Label::textColourId,
                                readableTextColour (theme.accent, plainSurface (theme.panel)));
        releaseNotes.setText (checker.getReleaseNotes(), juce::dontSendNotification);
    }
    else
    {
        // A check that got no valid answer must not claim there is nothing newer.
        updateStatus.setText (outcome == UpdateChecker::Outcome::failed ? "Couldn't check for updates"
                                                                        : "You're up to date",
                              juce::dontSendNotification);
        updateStatus.setColour (juce::Label::textColourId, theme.text);
        releaseNotes.setText ({}, juce::dontSendNotification);
    }

    downloadButton.setVisible (available);
    // Notes show only for an offered update that came with text, so an empty body leaves no blank
    // box.
    releaseNotes.setVisible (available && releaseNotes.getText().isNotEmpty());

    // The layout is redone only when room for the button appears or goes, not on every timer tick.
    if (available != showDownload)
    {
        showDownload = available;
        resized();
    }
}

void AboutSettingsPage::openDownloadAddress()
{
    const auto address = checker.getDownloadUrl();
    // With no address from the checker, a click does nothing.
    if (address.isNotEmpty())
        openUrl (juce::URL (address));
}

void AboutSettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (themePanelColour());
}

void AboutSettingsPage::resized()
{
    using namespace EditorLayout::SettingsPage;
    // Rows run top down: three info rows, an extra gap, the status row, then the download row and
    // notes block only while showDownload is set, and last the two disabled buttons.
    auto area = getLocalBounds().reduced (margin);

    const auto captionRow = [&area] (juce::Label& caption, juce::Label& value)
    {
        auto row = area.removeFromTop (rowHeight);
        caption.setBounds (row.removeFromLeft (captionWidth));
        value.setBounds (row);
        area.removeFromTop (gap);
    };
    captionRow (versionCaption, versionValue);
    captionRow (buildCaption, buildValue);
    captionRow (frameworkCaption, frameworkValue);
    area.removeFromTop (gap);

    auto updateRow = area.removeFromTop (rowHeight);
    updateCaption.setBounds (updateRow.removeFromLeft (captionWidth));
    updateStatus.setBounds (updateRow);
    area.removeFromTop (gap);

    // The offered version is read in full: the button takes a row of its own, at the right.
    if (showDownload)
    {
        auto buttonRow = area.removeFromTop (rowHeight);
        // The button is downloadWidth wide unless the row is narrower; with a 150-pixel row and a
        // downloadWidth of 180 it would get 150.
        downloadButton.setBounds (buttonRow.removeFromRight (juce::jmin (downloadWidth, buttonRow.getWidth())));
        area.removeFromTop (gap);
    }

    // Matches refreshUpdateStatus's rule for showing the notes: an offered update with non-empty
    // text.
    if (showDownload && releaseNotes.getText().isNotEmpty())
    {
        releaseNotes.setBounds (area.removeFromTop (notesHeight));
        area.removeFromTop (gap);
    }

    area.removeFromTop (gap);
    auto buttonRow = area.removeFromTop (buttonRowHeight);
    diagnosticsButton.setBounds (buttonRow.removeFromLeft (buttonWidth));
    buttonRow.removeFromLeft (gap);
    creditsButton.setBounds (buttonRow.removeFromLeft (buttonWidth));
}
