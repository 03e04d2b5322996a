/*
 * Tests the update notice against a local update service: each NoticeRig starts an UpdateChecker
 * on that service and builds an UpdateNotice whose download callback only records the URL. Each
 * test waits for the checker to finish before calling poll, which is what shows the dialog. The
 * tests then check the dialog's text, layout and keys, and that it is torn down with its notice.
 */
#include "ui/UiTestSupport.h"

#include "core/UpdateChecker.h"
#include "support/LocalUpdateService.h"
#include "ui/views/UpdateNotice.h"

using test::LocalUpdateService;

namespace
{
struct NoticeRig
{
    // The service answers every request with this status and body; the checker's address points at
    // it, so no real network is used.
    explicit NoticeRig (const juce::String& body, int status = 200)
        : service (status, body), checker (service.baseAddress())
    {
        // The notice's dialog is expected to take this look-and-feel, so it must be set before the
        // notice exists.
        owner.setLookAndFeel (&lookAndFeel);
        notice = std::make_unique<UpdateNotice> (checker, owner,
                                                 [this] (const juce::URL& url) { opened.add (url.toString (true)); });
    }
    ~NoticeRig()
    {
        // The notice, and with it its dialog, goes first, while the owner still carries the
        // look-and-feel the dialog draws with.
        notice.reset();
        owner.setLookAndFeel (nullptr);
    }

    juce::StringArray buttonTexts() const
    {
        juce::StringArray texts;
        // Texts come in child order, so the button order is part of what callers compare.
        for (auto* child : notice->getDialog()->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());
        return texts;
    }

    LocalUpdateService service;
    UpdateChecker checker;
    MivoraLookAndFeel lookAndFeel;
    juce::Component owner;
    juce::StringArray opened;
    std::unique_ptr<UpdateNotice> notice;
};
} // namespace

TEST (UpdateNotice, MessageNamesBothVersionsAndAddsTheNotes)
{
    // Empty notes add nothing after the version sentence; "v1.0.0" is the running version that the
    // message always names.
    EXPECT_EQ (UpdateNotice::makeMessage ("1.2.0", {}), "MIVORA v1.2.0 is available. You're currently on v1.0.0.");
    // Notes follow a blank line ("\r\n\r\n") and keep their own newlines untouched.
    EXPECT_EQ (UpdateNotice::makeMessage ("2", "Faster\nreverb"),
               "MIVORA v2 is available. You're currently on v1.0.0.\r\n\r\nFaster\nreverb");
}

TEST (UpdateNotice, ShownOnceWhenANewerVersionExists)
{
    UI_NEEDS_DISPLAY();
    NoticeRig rig (LocalUpdateService::reply ("1.2.0", "Notes"));
    ASSERT_TRUE (test::waitUntilFinished (rig.checker));

    rig.notice->poll();
    auto* dialog = rig.notice->getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Update Available");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    // Inside the owner's window, above whatever else it holds, never a window of its own.
    EXPECT_EQ (dialog->getParentComponent(), &rig.owner);
    EXPECT_FALSE (dialog->isOnDesktop());
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_EQ (&dialog->getLookAndFeel(), &rig.lookAndFeel);
    EXPECT_EQ (rig.buttonTexts(), juce::StringArray ("Download Update", "Not Now"));
    EXPECT_EQ (dialog->getDescription(), "Update Available. " + UpdateNotice::makeMessage ("1.2.0", "Notes"));

    // Once the check has finished, poll keeps returning true, but a second poll must not open a
    // second dialog.
    EXPECT_TRUE (rig.notice->poll());
    EXPECT_EQ (rig.notice->getDialog(), dialog) << "a later poll shows nothing new";
}

// Release notes of any length and shape keep the dialog within the editor's width: a one-word
// 60 KB note is broken and cut, long prose is cut, short notes stay as they are.
TEST (UpdateNotice, LongReleaseNotesStayWithinTheEditorsWidth)
{
    UI_NEEDS_DISPLAY();
    struct Case
    {
        const char* name;
        juce::String notes;
        int editorWidth;
        bool cut;
        bool unchanged;
    };
    // The flags pair as follows: cut means the text ends in an ellipsis, unchanged means the text
    // is exactly the message. The long address is neither, so it is only broken by added newlines.
    const Case cases[] = {
        {"one 60 KB word", juce::String::repeatedString ("x", 60 * 1024), 1200, true, false},
        {"one 60 KB word, narrow editor", juce::String::repeatedString ("x", 60 * 1024), 800, true, false},
        {"60 KB of prose", juce::String::repeatedString ("faster reverb, ", 4096), 1200, true, false},
        {"a long address", "See https://example.invalid/" + juce::String::repeatedString ("a1", 300), 1200, false,
         false},
        {"short notes", "Faster reverb", 1200, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoticeRig rig (LocalUpdateService::reply ("1.2.0", c.notes));
        rig.owner.setSize (c.editorWidth, 660);
        ASSERT_TRUE (test::waitUntilFinished (rig.checker));
        rig.notice->poll();
        auto* dialog = rig.notice->getDialog();
        ASSERT_NE (dialog, nullptr);

        // The dialog must fit the owner's size, which here stands for the editor's bounds.
        EXPECT_LE (dialog->getWidth(), c.editorWidth);
        EXPECT_LE (dialog->getHeight(), 660);
        const auto shown = dialog->getDescription();
        EXPECT_TRUE (shown.startsWith ("Update Available. MIVORA v1.2.0 is available."));
        EXPECT_EQ (shown.endsWithChar (0x2026), c.cut);
        EXPECT_EQ (shown == "Update Available. " + UpdateNotice::makeMessage ("1.2.0", c.notes), c.unchanged);
        // Broken, never altered: what is shown is the message's own text up to any cut.
        const auto original = UpdateNotice::makeMessage ("1.2.0", c.notes).removeCharacters ("\n");
        // Newlines are stripped from both sides and a trailing ellipsis is trimmed, so the shown
        // text must be a prefix of the message: breaking may add newlines, and cutting may drop
        // the tail, but nothing else changes.
        const auto kept = shown.fromFirstOccurrenceOf ("Update Available. ", false, false)
                              .removeCharacters ("\n")
                              .trimCharactersAtEnd (juce::String::charToString (0x2026));
        EXPECT_TRUE (original.startsWith (kept));
    }
}

TEST (UpdateNotice, NothingShownForAnEqualVersionAFailureOrWhileChecking)
{
    {
        NoticeRig equal (LocalUpdateService::reply ("1.0.0"));
        ASSERT_TRUE (test::waitUntilFinished (equal.checker));
        EXPECT_TRUE (equal.notice->poll());
        EXPECT_EQ (equal.notice->getDialog(), nullptr);
    }
    {
        // A 500 status counts as a failure even though the reply names a newer version.
        NoticeRig failed (LocalUpdateService::reply ("9.0"), 500);
        ASSERT_TRUE (test::waitUntilFinished (failed.checker));
        EXPECT_TRUE (failed.notice->poll());
        EXPECT_EQ (failed.notice->getDialog(), nullptr);
    }
    {
        LocalUpdateService silent (200, {}, 0, false);
        // The checker is never waited on here, so poll returns false, shows no dialog, and the
        // callback would fail the test if it ever ran.
        UpdateChecker checker (silent.baseAddress());
        juce::Component owner;
        UpdateNotice notice (checker, owner, [] (const juce::URL&) { FAIL(); });
        EXPECT_FALSE (notice.poll());
        EXPECT_EQ (notice.getDialog(), nullptr);
    }
}

TEST (UpdateNotice, ReturnDownloadsEscapeDoesNot)
{
    UI_NEEDS_DISPLAY();
    for (const bool download : {true, false})
    {
        NoticeRig rig (LocalUpdateService::reply ("1.2.0", {}, "https://example.invalid/new"));
        ASSERT_TRUE (test::waitUntilFinished (rig.checker));
        rig.notice->poll();
        ASSERT_NE (rig.notice->getDialog(), nullptr);

        // Return answers "Download Update" and opens the reply's URL; Escape answers "Not Now" and
        // opens nothing.
        static_cast<juce::Component*> (rig.notice->getDialog())
            ->keyPressed (juce::KeyPress (download ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        uitest::runMessageLoopUntil ([&] { return rig.notice->getDialog() == nullptr; });

        EXPECT_EQ (rig.opened, download ? juce::StringArray ("https://example.invalid/new") : juce::StringArray());
        EXPECT_EQ (rig.notice->getDialog(), nullptr) << "the dialog is deleted once answered";
    }
}

// The editor deletes its notice (and so the dialog) while the dialog is up: the answer the
// framework then delivers must find nothing to act on.
TEST (UpdateNotice, ClosedWithItsOwnerAndSafeAfterwards)
{
    UI_NEEDS_DISPLAY();
    NoticeRig rig (LocalUpdateService::reply ("1.2.0"));
    ASSERT_TRUE (test::waitUntilFinished (rig.checker));
    rig.notice->poll();
    // The SafePointer turns null once the dialog is deleted, which shows that resetting the notice
    // deletes the dialog at once.
    juce::Component::SafePointer<juce::Component> dialog (rig.notice->getDialog());
    ASSERT_NE (dialog, nullptr);

    rig.notice.reset();
    EXPECT_EQ (dialog, nullptr);
    // Any answer the framework still delivers is drained here, so nothing may open afterwards.
    uitest::runMessageLoopUntil ([&]
                                 { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    EXPECT_TRUE (rig.opened.isEmpty());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
