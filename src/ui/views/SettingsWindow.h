#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/MivoraLookAndFeel.h"
#include "ui/views/AboutSettingsPage.h"
#include "ui/views/GeneralSettingsPage.h"

class EditorContext;

// "MIVORA Settings": a desktop window of its own with a column of tabs ("General", "About")
// and one page at a time. It owns itself and is deleted when its close button is pressed;
// whoever opens it keeps only a safe pointer, and closes it before the processor goes.
class SettingsWindow final : public juce::DocumentWindow, private juce::ChangeListener
{
public:
    static constexpr int contentWidth = EditorLayout::SettingsWindowTabs::windowWidth,
                         contentHeight = EditorLayout::SettingsWindowTabs::windowHeight;

    // Brings the window the pointer refers to to the front, or opens a new one, centred,
    // and stores it in the pointer: at most one window per owner.
    static SettingsWindow& openOrBringToFront (EditorContext& context,
                                               juce::Component::SafePointer<SettingsWindow>& window);
    // The owner's destructor: the window refers to the processor, so it must not outlive it.
    static void closeIfOpen (juce::Component::SafePointer<SettingsWindow>& window);

    explicit SettingsWindow (EditorContext& context);
    ~SettingsWindow() override;

    void closeButtonPressed() override;

    class Content final : public juce::Component
    {
    public:
        static constexpr int tabColumnWidth = EditorLayout::SettingsWindowTabs::tabColumnWidth;

        explicit Content (EditorContext& context);

        void paint (juce::Graphics&) override;
        void resized() override;

        void showPage (int index);
        int getCurrentPage() const noexcept { return currentPage; }

        juce::OwnedArray<juce::TextButton> tabButtons;
        juce::Array<juce::Component*> pages;
        GeneralSettingsPage generalPage;
        AboutSettingsPage aboutPage;

    private:
        void addTab (const juce::String& name, juce::Component& page);

        int currentPage = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    Content& getContent() const { return *static_cast<Content*> (getContentComponent()); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    MivoraLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
