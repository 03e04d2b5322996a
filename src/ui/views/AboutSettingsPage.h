#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class UpdateChecker;

// The "About" tab: the program's version, build and framework version, and what the
// update check came to, re-read every 2 seconds for as long as the page exists.
class AboutSettingsPage final : public juce::Component, private juce::Timer
{
public:
    // Opens an address in the browser; tests pass their own.
    using UrlOpener = std::function<void (const juce::URL&)>;

    static constexpr int refreshIntervalMs = 2000;

    explicit AboutSettingsPage (UpdateChecker& checker, UrlOpener openUrl = {});
    ~AboutSettingsPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshUpdateStatus();
    // Restyles the page for the current theme.
    void applyThemeColours();

    // The framework version this program was built with, as "JUCE v<major>.<minor>.<build>".
    static juce::String getFrameworkVersionText();

    juce::Label versionCaption, versionValue;
    juce::Label buildCaption, buildValue;
    juce::Label frameworkCaption, frameworkValue;
    juce::Label updateCaption, updateStatus;
    juce::TextButton downloadButton{"Download Update"};
    juce::Label releaseNotes;
    juce::TextButton diagnosticsButton{"Run Diagnostics"};
    juce::TextButton creditsButton{"Credits"};

private:
    void timerCallback() override;
    void openDownloadAddress();

    UpdateChecker& checker;
    UrlOpener openUrl;
    // Whether the layout keeps room for the download button.
    bool showDownload = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSettingsPage)
};
