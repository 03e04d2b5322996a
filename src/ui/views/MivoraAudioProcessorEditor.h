#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/EditorContext.h"
#include "ui/toolkit/DesktopWindows.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/MivoraLookAndFeel.h"
#include "ui/views/MainView.h"
#include "ui/views/UpdateNotice.h"

// The one top-level component: the theme's background and picture behind the main view,
// the keys for the hotkey engine, and the poll for the update notice.
class MivoraAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                         private juce::ChangeListener,
                                         private juce::Timer
{
public:
    static constexpr int editorWidth = EditorLayout::editorWidth, editorHeight = EditorLayout::editorHeight;

    // processor: the framework's side of the plug-in; context: everything the views may reach.
    MivoraAudioProcessorEditor (juce::AudioProcessor& processor, EditorContext& context);
    ~MivoraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    MainView& getMainView() noexcept { return mainView; }
    UpdateNotice& getUpdateNotice() noexcept { return updateNotice; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void watchForShowing();

    // The framework ignores a focus request before the window is on screen, and a host may map its
    // window later still: once the editor shows, retry briefly until it holds the focus once.
    struct ShowingWatcher final : juce::Timer
    {
        explicit ShowingWatcher (MivoraAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override;
        MivoraAudioProcessorEditor& editor;
        int triesLeft = 0;
    };

    // Learned bindings are stored off the user's hand (the MIDI engine's save timer, a capture
    // on the audio thread): a failed write shows here, once, while the editor is open.
    struct WriteFailureWatcher final : juce::Timer
    {
        explicit WriteFailureWatcher (MivoraAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override;
        MivoraAudioProcessorEditor& editor;
        juce::Component::SafePointer<juce::Component> shown;
    };

    EditorContext& context;
    MivoraLookAndFeel lookAndFeel;
    MainView mainView;
    DesktopWindowCloser desktopWindows;
    UpdateNotice updateNotice;
    ShowingWatcher showingWatcher{*this};
    WriteFailureWatcher writeFailureWatcher{*this};
    bool focusTaken = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivoraAudioProcessorEditor)
};
