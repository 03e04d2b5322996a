#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class UpdateChecker;

// The "Update Available" dialog an editor shows once, when its processor's update check
// has found a newer version. The editor's timer calls poll; the dialog is closed when the
// notice goes, and its answer is only acted on while the notice exists.
class UpdateNotice final
{
public:
    using UrlOpener = std::function<void (const juce::URL&)>;

    // owner: the component whose look-and-feel the dialog takes and in whose window it opens,
    // over everything else there (it outlives the notice).
    UpdateNotice (UpdateChecker& checker, juce::Component& owner, UrlOpener openUrl = {});
    ~UpdateNotice();

    // True once the check has finished (the poll can stop); the first such call shows the
    // dialog when a newer version exists, later calls show nothing.
    bool poll();

    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }
    // Deletes the dialog if it is up; its answer is then never acted on.
    void close();

    // "MIVORA v1.2.0 is available. You're currently on v1.0.0." and the notes after a blank line.
    static juce::String makeMessage (const juce::String& latestVersion, const juce::String& releaseNotes);

    // The message as the dialog shows it within maxWidth: a word too long for a line is broken
    // over several, and text beyond what a dialog of that width holds is cut with an ellipsis.
    // The framework sizes its dialog from the text's total width and its longest word.
    static juce::String fitToWidth (const juce::String& message, const juce::Font& font, int maxWidth);

private:
    void show();
    void dialogDismissed (int result);

    UpdateChecker& checker;
    juce::Component& owner;
    UrlOpener openUrl;
    bool handled = false;
    std::unique_ptr<juce::AlertWindow> dialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateNotice)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNotice)
};
