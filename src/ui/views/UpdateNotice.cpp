#include "ui/views/UpdateNotice.h"

#include "core/UpdateChecker.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/EditorLayout.h"

UpdateNotice::UpdateNotice (UpdateChecker& c, juce::Component& o, UrlOpener opener)
    : checker (c), owner (o), openUrl (std::move (opener))
{
    if (!openUrl)
        openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
}

UpdateNotice::~UpdateNotice()
{
    close();
}

void UpdateNotice::close()
{
    if (dialog != nullptr)
        dialog->setLookAndFeel (nullptr);
    dialog.reset();
}

bool UpdateNotice::poll()
{
    if (!checker.isFinished())
        return false;

    if (!handled)
    {
        handled = true;
        if (checker.isUpdateAvailable())
            show();
    }
    return true;
}

juce::String UpdateNotice::makeMessage (const juce::String& latestVersion, const juce::String& releaseNotes)
{
    auto message =
        "MIVORA v" + latestVersion + " is available. You're currently on v" + UpdateChecker::getCurrentVersion() + ".";
    if (releaseNotes.isNotEmpty())
        message << juce::newLine << juce::newLine << releaseNotes;
    return message;
}

// The text's width is held to what keeps the framework's dialog inside the editor. A word too
// long for a line is broken a little inside the widest line such a dialog has, so that its
// pieces fill their lines.
juce::String UpdateNotice::fitToWidth (const juce::String& message, const juce::Font& font, int maxWidth)
{
    using namespace EditorLayout::UpdateNoticeDialog;
    const auto half = static_cast<float> (juce::jmax (0, maxWidth - fixedWidth)) * 0.5f;
    const auto textBudget = half * half / juce::jmax (1.0f, font.getHeight());
    const auto ellipsis = juce::String::charToString (0x2026);
    const auto ellipsisWidth = font.getStringWidthFloat (ellipsis);
    const auto longestWordWidth =
        static_cast<float> (juce::jmax (shortestLongWord, maxWidth - iconAndEdges - breakMargin));

    juce::String fitted;
    float total = 0.0f, word = 0.0f;

    for (auto p = message.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        const auto glyph = c == '\n' || c == '\r' ? 0.0f : font.getStringWidthFloat (juce::String::charToString (c));

        if (total + glyph + ellipsisWidth > textBudget)
            return fitted + ellipsis;

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            word = 0.0f;
        }
        else if (word + glyph > longestWordWidth)
        {
            fitted << '\n';
            word = 0.0f;
        }

        fitted << juce::String::charToString (c);
        total += glyph;
        word += glyph;
    }

    return fitted;
}

void UpdateNotice::show()
{
    auto message = makeMessage (checker.getLatestVersion(), checker.getReleaseNotes());
    // Long release notes must not make the dialog wider than the editor it belongs to.
    if (owner.getWidth() > 0)
        message = fitToWidth (message, owner.getLookAndFeel().getAlertWindowMessageFont(), owner.getWidth());
    dialog = makeDialogOver (owner, "Update Available", message, juce::MessageBoxIconType::InfoIcon);
    dialog->addButton ("Download Update", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Not Now", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Inside the owner's window rather than a window of its own: a window of its own may open or
    // be raised beneath the editor (a host, or a desktop without a window manager, stacks them
    // as it likes), and the editor then ignores every click while the notice waits unseen.
    auto& window = *owner.getTopLevelComponent();
    window.addChildComponent (*dialog);
    dialog->setAlwaysOnTop (true);
    dialog->centreAroundComponent (&window, dialog->getWidth(), dialog->getHeight());

    // The framework may deliver the answer after the notice is gone (a dialog deleted while
    // modal reports 0 later on), so the callback holds only a weak reference.
    // Keys reach a modal component wherever the focus is; it takes the focus itself only where it
    // can, on the screen.
    dialog->enterModalState (window.isShowing(),
                             juce::ModalCallbackFunction::create (
                                 [weakThis = juce::WeakReference<UpdateNotice> (this)] (int result)
                                 {
                                     if (weakThis != nullptr)
                                         weakThis->dialogDismissed (result);
                                 }),
                             false);
}

void UpdateNotice::dialogDismissed (int result)
{
    if (dialog == nullptr) // closed by its owner: the answer no longer counts
        return;

    if (result == 1)
    {
        const auto address = checker.getDownloadUrl();
        if (address.isNotEmpty())
            openUrl (juce::URL (address));
    }
    dialog.reset();
}
