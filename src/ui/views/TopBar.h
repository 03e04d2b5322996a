#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/DragValueBox.h"
#include "ui/toolkit/HoverInfoAttachment.h"
#include "ui/toolkit/HoverInfoTarget.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/ControlTable.h"
#include "ui/toolkit/TapTempo.h"

// The strip across the top of the main view: settings, themes, the master-preset browser with
// its buttons, the help line every hover text goes to, and the tempo box with its tap button
// and the Stage button. The main view connects the preset buttons and the Stage button.
class TopBar final : public juce::Component, public HoverInfoTarget, private juce::Timer, private juce::ChangeListener
{
public:
    // updateAvailable: polled by the bar's timer; once true the settings button carries the mark.
    // tapClock: milliseconds for the tap tempo (the high-resolution counter when empty).
    TopBar (juce::AudioProcessorValueTreeState& apvts, std::function<bool()> updateAvailable,
            TapTempo::Clock tapClock = {});
    ~TopBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void showHoverInfo (const juce::String& text) override;
    void clearHoverInfo() override;

    void showThemesMenu();
    // The themes menu's items: id = theme index + 1, the current theme ticked.
    static juce::PopupMenu makeThemesMenu();
    // False when the choice could not be stored (and so was not made).
    static bool themesMenuClosed (int result);
    // The themes menu's answer: as themesMenuClosed, telling the user when it was not stored.
    void chooseTheme (int result);

    // Closes the themes menu and the tempo box's right-click menu.
    void closePopups();
    bool isUpdateMarkShown() const noexcept { return updateShown; }
    // Where the update mark is drawn (empty while it is not).
    juce::Rectangle<int> getUpdateMarkArea() const;

    static constexpr const char* settingsText = "Settings -- app preferences (General, About)";
    static constexpr const char* settingsUpdateText = "Settings -- an update is available, see About";

    // Opens the settings window (connected by whoever owns it).
    std::function<void()> onSettingsClicked;

    juce::TextButton settingsButton{juce::String::charToString ((juce::juce_wchar)0x2699)};
    juce::TextButton themesButton{"THEMES"};
    juce::TextButton presetBrowserButton{"Default"};
    juce::TextButton previousPresetButton{"<"};
    juce::TextButton nextPresetButton{">"};
    juce::TextButton favoriteButton{"Favorite"};
    juce::TextButton savePresetButton{"+"};
    juce::TextButton deletePresetButton{"DELETE"};
    DragValueBox bpmBox{DragValueBox::number};
    juce::TextButton tapButton{"Tap"};
    juce::TextButton stageButton{"Stage"};
    juce::Label hoverLabel;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void tapped();

    TapTempo tapTimes;
    std::function<bool()> updateAvailable;
    std::vector<std::unique_ptr<HoverInfoAttachment>> hoverAttachments;
    // The tempo box's row: its binding, hover text and RESET.
    ControlTable controls;
    DesktopWindowCloser menus;
    bool updateShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
