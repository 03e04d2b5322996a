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
    std::unique_ptr<juce::AlertWindow> box (
        owner.getLookAndFeel().createAlertWindow (title, message, "OK", {}, {}, icon, 1, owner.getTopLevelComponent()));
    box->setLookAndFeel (&owner.getLookAndFeel());
    return box;
}

void openDialog (juce::AlertWindow& dialog, std::function<void (int)> onClose, bool deleteWhenDismissed,
                 const juce::String& field)
{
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
    closer.add (*box, false);
    juce::Component::SafePointer<juce::Component> safe (&owner);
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
