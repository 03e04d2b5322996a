#include "ui/views/UpdateNotice.h"

#include "core/UpdateChecker.h"
#include "ui/toolkit/Dialogs.h"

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

void UpdateNotice::show()
{
    dialog =
        makeDialogOver (owner, "Update Available", makeMessage (checker.getLatestVersion(), checker.getReleaseNotes()),
                        juce::MessageBoxIconType::InfoIcon);
    dialog->addButton ("Download Update", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Not Now", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The framework may deliver the answer after the notice is gone (a dialog deleted while
    // modal reports 0 later on), so the callback holds only a weak reference.
    dialog->enterModalState (true,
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
