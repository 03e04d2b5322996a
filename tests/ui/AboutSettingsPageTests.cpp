/*
 * Checks the about page of the settings window against update checks answered by a local service:
 * the status text and its colour, whether the download button and release notes show, the version
 * rows, the layout for each outcome, and what clicks open. FinishedCheck starts a service with a
 * chosen HTTP status and body, points a checker at it and waits for the check to end, so a Page
 * built on it reads a settled result. Page records each address the page asks to open instead of
 * opening anything. Members are built in declaration order, so each struct relies on the service
 * before the checker and the opened list before the page.
 */
#include "ui/UiTestSupport.h"

#include "core/UpdateChecker.h"
#include "support/LocalUpdateService.h"
#include "support/TestSupport.h"
#include "ui/views/AboutSettingsPage.h"

using test::LocalUpdateService;

namespace
{
// The page as the settings window places it: right of the 120-pixel tab column of a 480 x 464 content.
constexpr int pageWidth = 360, pageHeight = 464;

struct FinishedCheck
{
    // The checker reads service.baseAddress() while it is being built, which works only because
    // service is declared first.
    FinishedCheck (int status, const juce::String& body) : service (status, body), checker (service.baseAddress())
    {
        // EXPECT rather than ASSERT: a wait that returns false records a failure but lets the test
        // go on.
        EXPECT_TRUE (test::waitUntilFinished (checker));
    }
    LocalUpdateService service;
    UpdateChecker checker;
};

struct Page
{
    // The callback stores each address as its full string, with parameters, so a test compares
    // exactly what would be opened; opened is declared first, so it exists before the page can
    // call back.
    explicit Page (UpdateChecker& checker)
        : page (checker, [this] (const juce::URL& url) { opened.add (url.toString (true)); })
    {
        // The layout expectations below are in these page coordinates.
        page.setBounds (0, 0, pageWidth, pageHeight);
    }
    juce::StringArray opened;
    AboutSettingsPage page;
};
} // namespace

TEST (AboutSettingsPage, ShowsWhatTheCheckCameTo)
{
    uitest::ScopedTheme theme (0);
    const auto& colours = getTheme (0);

    // accent means the status is drawn in the theme's accent colour rather than its plain text
    // colour.
    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        juce::String statusText;
        bool accent, download, notes;
    };
    // The 404 case carries a newer version in its body, so only the status code can make that
    // check fail; the malformed body is cut off partway through the JSON.
    const Case cases[] = {
        {"newer with notes", 200, LocalUpdateService::reply ("1.2.0", "Faster reverb"), "Update available: v1.2.0",
         true, true, true},
        {"newer without notes", 200, LocalUpdateService::reply ("1.2.0"), "Update available: v1.2.0", true, true,
         false},
        {"equal version", 200, LocalUpdateService::reply ("1.0.0"), "You're up to date", false, false, false},
        {"http error", 404, LocalUpdateService::reply ("9.0"), "Couldn't check for updates", false, false, false},
        {"malformed reply", 200, "{\"success\":tru", "Couldn't check for updates", false, false, false},
    };

    for (const auto& c : cases)
    {
        // Each case gets its own service, checker and page, so no result carries over to the next.
        FinishedCheck check (c.status, c.body);
        Page p (check.checker);
        auto& page = p.page;
        EXPECT_EQ (page.updateStatus.getText(), c.statusText) << c.name;
        // Only an offered update turns the status to the accent; up-to-date and every failure keep
        // theme 0's text colour.
        EXPECT_EQ (page.updateStatus.findColour (juce::Label::textColourId), c.accent ? colours.accent : colours.text)
            << c.name;
        EXPECT_EQ (page.downloadButton.isVisible(), c.download) << c.name;
        EXPECT_EQ (page.releaseNotes.isVisible(), c.notes) << c.name;
        if (c.notes)
        {
            EXPECT_EQ (page.releaseNotes.getText(), "Faster reverb");
        }
        // Whatever the check came to, the diagnostics and credits buttons stay disabled.
        EXPECT_FALSE (page.diagnosticsButton.isEnabled());
        EXPECT_FALSE (page.creditsButton.isEnabled());
    }

    // No service at all.
    {
        // With nothing listening there is no HTTP status at all, yet the page shows the same
        // failure text as a 404 or a bad body.
        UpdateChecker unreachable (LocalUpdateService::unreachableAddress());
        ASSERT_TRUE (test::waitUntilFinished (unreachable));
        Page p (unreachable);
        EXPECT_EQ (p.page.updateStatus.getText(), "Couldn't check for updates");
        EXPECT_FALSE (p.page.downloadButton.isVisible());
    }
}

TEST (AboutSettingsPage, VersionRowsNameThisBuild)
{
    // The check is never awaited here: the version rows do not depend on its result.
    UpdateChecker unreachable (LocalUpdateService::unreachableAddress());
    Page p (unreachable);
    EXPECT_EQ (p.page.versionValue.getText(), "1.0.0");
    EXPECT_EQ (p.page.buildValue.getText(), "dev-build");
    // The framework this program really runs on, not a fixed text.
    EXPECT_EQ (p.page.frameworkValue.getText(), juce::SystemStats::getJUCEVersion());
    // All four captions share the 11-pixel font height.
    for (auto* caption :
         {&p.page.versionCaption, &p.page.buildCaption, &p.page.frameworkCaption, &p.page.updateCaption})
        EXPECT_EQ (caption->getFont().getHeight(), 11.0f);
}

// Every figure relative to the page; the download button takes a row of its own under the status, so
// the offered version reads in full, and the notes push the buttons down.
TEST (AboutSettingsPage, LayoutFollowsTheResult)
{
    using R = juce::Rectangle<int>;
    // An empty rectangle for download or notes means that part is hidden and its bounds are not
    // checked.
    struct Case
    {
        const char* name;
        juce::String body;
        R status, download, notes, diagnostics, credits;
    };
    // Worked rows: status at y 120, height 24; a download row 8 below it at 152, right-aligned to
    // the status's right edge 344 (204 + 140); notes 8 below that at 184, 48 high; the buttons 16
    // below whatever is last: 160, 192 (152 + 24 + 16) or 248 (184 + 48 + 16). Caption 140 plus
    // value 188 fill 328 = 360 − 2 × 16.
    const Case cases[] = {
        {"up to date",
         LocalUpdateService::reply ("1.0.0"),
         R (156, 120, 188, 24),
         {},
         {},
         R (16, 160, 140, 28),
         R (164, 160, 140, 28)},
        {"newer",
         LocalUpdateService::reply ("1.2.0"),
         R (156, 120, 188, 24),
         R (204, 152, 140, 24),
         {},
         R (16, 192, 140, 28),
         R (164, 192, 140, 28)},
        {"newer with notes", LocalUpdateService::reply ("1.2.0", "Notes"), R (156, 120, 188, 24), R (204, 152, 140, 24),
         R (16, 184, 328, 48), R (16, 248, 140, 28), R (164, 248, 140, 28)},
    };

    for (const auto& c : cases)
    {
        FinishedCheck check (200, c.body);
        Page p (check.checker);
        auto& page = p.page;
        EXPECT_EQ (page.versionCaption.getBounds(), R (16, 16, 140, 24)) << c.name;
        EXPECT_EQ (page.versionValue.getBounds(), R (156, 16, 188, 24)) << c.name;
        EXPECT_EQ (page.buildCaption.getBounds(), R (16, 48, 140, 24)) << c.name;
        EXPECT_EQ (page.frameworkValue.getBounds(), R (156, 80, 188, 24)) << c.name;
        EXPECT_EQ (page.updateCaption.getBounds(), R (16, 120, 140, 24)) << c.name;
        EXPECT_EQ (page.updateStatus.getBounds(), c.status) << c.name;
        if (!c.download.isEmpty())
        {
            EXPECT_EQ (page.downloadButton.getBounds(), c.download) << c.name;
        }
        if (!c.notes.isEmpty())
        {
            EXPECT_EQ (page.releaseNotes.getBounds(), c.notes) << c.name;
        }
        EXPECT_EQ (page.diagnosticsButton.getBounds(), c.diagnostics) << c.name;
        EXPECT_EQ (page.creditsButton.getBounds(), c.credits) << c.name;
        // The whole status fits inside the label's text area.
        const auto& status = page.updateStatus;
        // The label's text area is its local bounds less its border, the room the text really has.
        const auto textArea = status.getBorderSize().subtractedFrom (status.getLocalBounds());
        // Measured in the label's own font, so "Update available: v1.2.0" must fit in 188 pixels
        // less the border.
        EXPECT_LE (status.getFont().getStringWidthFloat (status.getText()), (float)textArea.getWidth())
            << c.name << ": " << status.getText();
    }
}

TEST (AboutSettingsPage, ShowsCheckingUntilTheCheckEndsThenCatchesUpWithinTwoSeconds)
{
    // The page is built right after the checker, before this check can finish.
    LocalUpdateService slow (200, LocalUpdateService::reply ("1.2.0"), 300);
    UpdateChecker checker (slow.baseAddress());
    Page p (checker);
    auto& page = p.page;
    EXPECT_EQ (page.updateStatus.getText(), "Checking...");
    EXPECT_FALSE (page.downloadButton.isVisible());
    const auto statusBefore = page.updateStatus.getBounds();

    // The check has ended, but the page still shows its old status, because it only reads the
    // result when its timer fires.
    ASSERT_TRUE (test::waitUntilFinished (checker));
    EXPECT_EQ (page.updateStatus.getText(), "Checking...") << "the page reads the result on its timer only";
    EXPECT_EQ (page.updateStatus.getBounds(), statusBefore);

    // The deadline is one refresh period plus 300 ms, so a page that missed its first tick after
    // the check ended would fail here.
    uitest::runMessageLoopUntil (
        [&] { return page.updateStatus.getText() == "Update available: v1.2.0" && page.downloadButton.isVisible(); },
        AboutSettingsPage::refreshIntervalMs + 300);
    EXPECT_EQ (page.updateStatus.getText(), "Update available: v1.2.0");
    EXPECT_TRUE (page.downloadButton.isVisible());
    // Showing the button leaves the status exactly where it was.
    EXPECT_EQ (page.updateStatus.getBounds(), statusBefore) << "the button's row is its own";
}

TEST (AboutSettingsPage, DownloadButtonOpensTheAddressAndTheDisabledButtonsDoNothing)
{
    UI_NEEDS_DISPLAY();
    // The reply carries version 2.0, no notes and a download address.
    FinishedCheck check (200, LocalUpdateService::reply ("2.0", {}, "https://example.invalid/get"));
    Page p (check.checker);
    uitest::TestWindow window (p.page, pageWidth, pageHeight);

    // Clicks on the disabled buttons must reach nothing that opens an address.
    window.click (p.page.diagnosticsButton.getBounds().getCentre().toFloat());
    window.click (p.page.creditsButton.getBounds().getCentre().toFloat());
    EXPECT_TRUE (p.opened.isEmpty());

    window.click (p.page.downloadButton.getBounds().getCentre().toFloat());
    EXPECT_EQ (p.opened, juce::StringArray ("https://example.invalid/get"));
    // Opening the address leaves the status text as it was.
    EXPECT_EQ (p.page.updateStatus.getText(), "Update available: v2.0");
}

TEST (AboutSettingsPage, EmptyDownloadAddressOpensNothing)
{
    // The reply offers a newer version with an empty download address.
    FinishedCheck check (200, LocalUpdateService::reply ("2.0", {}, {}));
    Page p (check.checker);
    ASSERT_TRUE (p.page.downloadButton.isVisible());
    p.page.downloadButton.triggerClick();
    // The message loop runs briefly so that anything the click posted has had its chance to open
    // an address.
    uitest::runMessageLoop (20);
    EXPECT_TRUE (p.opened.isEmpty());
}

TEST (AboutSettingsPage, PaintsThePanelAndTheNewerVersionInTheAccent)
{
    uitest::ScopedTheme theme (0);
    FinishedCheck check (200, LocalUpdateService::reply ("1.2.0"));
    Page p (check.checker);
    const auto image = uitest::paint (p.page);
    // Both a corner pixel and one low on the page, below every control, show the panel colour.
    EXPECT_EQ (uitest::argb (image, 4, 4), getTheme (0).panel.getARGB());
    EXPECT_EQ (uitest::argb (image, 200, 400), getTheme (0).panel.getARGB());

    // Some pixel of the status text is drawn in (nearly) the accent colour.
    const auto accent = getTheme (0).accent;
    bool found = false;
    const auto status = p.page.updateStatus.getBounds();
    for (int y = status.getY(); y < status.getBottom() && !found; ++y)
        for (int x = status.getX(); x < status.getRight() && !found; ++x)
            found = uitest::closeTo (uitest::argb (image, x, y), accent.getARGB(), 24);
    EXPECT_TRUE (found);
}
