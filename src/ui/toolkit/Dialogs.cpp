/*
 * Builds alert windows and message boxes tied to the owner's top-level window and styled with the
 * owner's look-and-feel, opens them modally with the focus in a chosen text field, and places the
 * framework's file chooser over that same window. showMessageOver combines these steps: it makes a
 * box, registers it with the closer as not deleted by it, and opens it so that it deletes itself
 * once answered, with onClosed guarded by a safe pointer to the owner. launchChooserOver finds the
 * chooser's dialog as the current modal component right after launchAsync.
 */
#include "ui/toolkit/Dialogs.h"

std::unique_ptr<juce::AlertWindow> makeDialogOver (juce::Component& owner, const juce::String& title,
                                                   const juce::String& message, juce::MessageBoxIconType icon)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, message, icon, owner.getTopLevelComponent());
    dialog->setLookAndFeel (&owner.getLookAndFeel());
    return dialog;
}

std::unique_ptr<juce::AlertWindow> makeMessageBoxOver (juce::Component& owner, const juce::String& title,
                                                       const juce::String& message, juce::MessageBoxIconType icon)
{
    // The look-and-feel's own factory makes a box with a single "OK" button, numButtons 1, the
    // same call the framework uses for its message boxes.
    std::unique_ptr<juce::AlertWindow> box (
        owner.getLookAndFeel().createAlertWindow (title, message, "OK", {}, {}, icon, 1, owner.getTopLevelComponent()));
    box->setLookAndFeel (&owner.getLookAndFeel());
    return box;
}

void openDialog (juce::AlertWindow& dialog, std::function<void (int)> onClose, bool deleteWhenDismissed,
                 const juce::String& field)
{
    // An empty field name skips the focus step, even when the dialog holds a text editor whose
    // name is empty.
    dialog.enterModalState (true, juce::ModalCallbackFunction::create (std::move (onClose)), deleteWhenDismissed);
    // The framework gives the focus to the first button; the name comes first.
    if (auto* editor = dialog.getTextEditor (field); editor != nullptr && field.isNotEmpty())
    {
        editor->grabKeyboardFocus();
        editor->setHighlightedRegion ({0, editor->getTotalNumChars()});
    }
}

juce::AlertWindow* showMessageOver (juce::Component& owner, DesktopWindowCloser& closer, const juce::String& title,
                      const juce::String& text, std::function<void()> onClosed)
{
    auto box = makeMessageBoxOver (owner, title, text, juce::MessageBoxIconType::WarningIcon);
    // Not deleted by the closer, because openDialog below runs with deleteWhenDismissed true: the
    // box deletes itself when answered, and also when the closer ends its modal state.
    closer.add (*box, false);
    juce::Component::SafePointer<juce::Component> safe (&owner);
    // From here on the modal machinery owns the box, so the returned pointer dangles once the box
    // has been answered.
    auto* shown = box.release();
    openDialog (
        *shown,
        [safe, onClosed = std::move (onClosed)] (int)
        {
            if (safe != nullptr && onClosed)
                onClosed();
        },
        true);
    return shown;
}

juce::String writeFailureText (const juce::File& file)
{
    return "Couldn't write to \"" + file.getFullPathName() +
           "\", so the change was not kept. Check that the disk has room and the folder can be written to.";
}

juce::AlertWindow* showWriteFailureOver (juce::Component& owner, DesktopWindowCloser& closer, const juce::File& file,
                                         std::function<void()> onClosed)
{
    return showMessageOver (owner, closer, writeFailureTitle, writeFailureText (file), std::move (onClosed));
}

juce::File existingStartFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents.isDirectory())
        return documents;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// The browser's own text field (its folder selector keeps its text in a label of its own).
static juce::TextEditor* findFileNameBox (juce::Component& parent)
{
    // Searches depth-first, and a TextEditor counts only when it is a direct child of a
    // FileBrowserComponent. Editors nested deeper inside the browser's own parts are passed over,
    // and the first match in child order wins.
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::FileBrowserComponent*> (&parent) != nullptr)
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                return field;
        if (auto* inner = findFileNameBox (*child))
            return inner;
    }
    return nullptr;
}

std::unique_ptr<juce::FileChooser> launchChooserOver (juce::Component& owner, const juce::String& title,
                                                      const juce::File& start, const juce::String& patterns,
                                                      int browserFlags,
                                                      std::function<void (const juce::FileChooser&)> onChosen)
{
    auto* window = owner.getTopLevelComponent();
    // Passing false for the native dialog makes the framework build its own dialog box as a
    // component, which can then be found and repositioned below.
    auto chooser = std::make_unique<juce::FileChooser> (title, start, patterns, false, false, window);
    chooser->launchAsync (browserFlags, std::move (onChosen));

    // The framework adds its box to the window and centres it on whatever window is active; it
    // is placed here instead. Launched, the box is the modal component.
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    // If the current modal component is not a chooser box inside this window, the chooser is
    // returned without any adjustments.
    if (box == nullptr || box->getParentComponent() != window)
        return chooser;
    box->setLookAndFeel (&owner.getLookAndFeel());
    box->setBackgroundColour (owner.findColour (juce::AlertWindow::backgroundColourId));
    box->centreAroundComponent (window, box->getWidth(), box->getHeight());
    box->setAlwaysOnTop (true);

    if (auto* name = findFileNameBox (*box))
    {
        // The window hands its focus to the name box, now and whenever it takes the focus back
        // (the editor's window may only receive it once the dialog before this one has gone).
        box->setWantsKeyboardFocus (false);
        name->setExplicitFocusOrder (1);
        // The focus is only grabbed while the name box is showing. Otherwise the focus order set
        // above hands it over later.
        if (name->isShowing())
            name->grabKeyboardFocus();
        const auto text = name->getText();
        const int dot = text.lastIndexOfChar ('.');
        // The selection stops at the last dot, which keeps the extension: "mix.preset" selects
        // "mix". When there is no dot, or the only dot is at index 0 as in ".cfg", the whole name
        // is selected.
        name->setHighlightedRegion ({0, dot > 0 ? dot : text.length()});
    }
    return chooser;
}
