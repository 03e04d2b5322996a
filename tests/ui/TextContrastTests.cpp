#include "ui/EditorTestSupport.h"

#include "core/UpdateChecker.h"
#include "support/LocalUpdateService.h"
#include "ui/TextContrast.h"
#include "ui/toolkit/DragValueBox.h"
#include "ui/toolkit/MivoraLookAndFeel.h"
#include "ui/toolkit/SoundboardPadOptionsPanel.h"
#include "ui/views/AboutSettingsPage.h"
#include "ui/views/SettingsWindow.h"

#include <array>
#include <functional>

namespace
{
void expectReadable (juce::Component& root, const juce::String& view)
{
    for (const auto& failure : uitest::findUnreadableText (root))
        ADD_FAILURE() << getThemeName (getCurrentThemeIndex()) << ", " << view << ": " << failure.where << " -- "
                      << failure.glyph.text.toDisplayString (false) << " on "
                      << failure.glyph.background.toDisplayString (false) << " at " << failure.glyph.cell.toString()
                      << ", " << failure.glyph.contrast << ":1";
}

// A component that owns a look-and-feel for what has no editor above it.
struct InOurLook final : juce::Component
{
    explicit InOurLook (juce::Component& content)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        // Set once the content is inside, so it hears of the change as in a call-out or a window.
        setLookAndFeel (&lookAndFeel);
    }
    ~InOurLook() override
    {
        removeAllChildren();
        setLookAndFeel (nullptr);
    }
    MivoraLookAndFeel lookAndFeel;
};

struct TextContrastTest : ::testing::Test
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
};
} // namespace

// The measure itself: a glyph in the colour of what it is drawn on fails, a light one on dark passes.
TEST (TextContrast, MeasuresEachGlyphAgainstWhatLiesBeneath)
{
    EXPECT_NEAR (uitest::contrastRatio (juce::Colours::white, juce::Colours::black), 21.0, 1.0e-9);
    EXPECT_NEAR (uitest::contrastRatio (juce::Colour (0xFF231F20), juce::Colour (0xFF0D0E12)), 1.18, 0.01);

    for (const auto& [ink, expectFail] : {std::pair{0xFF202020u, true}, std::pair{0xFFF0F0F0u, false}})
    {
        juce::Component root;
        root.setSize (100, 30);
        juce::Label label ({}, "Output Volume");
        label.setColour (juce::Label::textColourId, juce::Colour (ink));
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF0D0E12));
        label.setBounds (root.getLocalBounds());
        root.addAndMakeVisible (label);
        const auto glyphs = uitest::paintAndRecordGlyphs (root);
        ASSERT_GE (glyphs.size(), 10u);
        EXPECT_EQ (glyphs.front().background.getARGB(), 0xFF0D0E12u);
        EXPECT_EQ (uitest::findUnreadableText (root).empty(), !expectFail);
        // A disabled control is exempt.
        label.setEnabled (false);
        EXPECT_TRUE (uitest::findUnreadableText (root).empty());
    }
}

// Every text the editor draws, on every page, in every theme: at least 3:1 against what it is on.
TEST_F (TextContrastTest, EveryTextOfEveryViewInEveryTheme)
{
    test::LocalUpdateService service (200, test::LocalUpdateService::reply ("1.2.0", "Faster reverb"));
    UpdateChecker checker (service.baseAddress());
    ASSERT_TRUE (test::waitUntilFinished (checker));

    for (int themeIndex = 0; themeIndex < numThemes; ++themeIndex)
    {
        uitest::ScopedTheme theme (themeIndex);
        SCOPED_TRACE (getThemeName (themeIndex));
        {
            uitest::OpenEditor open (processor);
            auto& editor = *open.editor;
            auto& v = open.view();
            expectReadable (editor, "module page");

            v.topBar.stageButton.setToggleState (true, juce::dontSendNotification);
            v.stageButtonClicked();
            // A loaded pad and a playing one.
            v.stageView.getPad (0).setDisplayName ("Kick 01");
            v.stageView.getPad (1).setDisplayName ("Snare");
            v.stageView.getPad (1).setPlaying (true);
            v.stageView.getPad (1).setProgress (0.5f);
            ASSERT_TRUE (v.stageView.isVisible() && v.stageView.getPad (1).isVisible());
            expectReadable (editor, "stage page");

            v.showInstrumentEqView();
            ASSERT_TRUE (v.instrumentEqView.isVisible() && !v.stageView.isVisible());
            expectReadable (editor, "instrument EQ page");
            v.stageButtonClicked();
            v.showInstrumentPreampView();
            ASSERT_TRUE (v.instrumentPreampView.isVisible() && !v.instrumentEqView.isVisible());
            expectReadable (editor, "instrument preamp page");
        }
        {
            SettingsWindow::Content content (processor);
            InOurLook general (content);
            expectReadable (general, "settings, General");
        }
        {
            AboutSettingsPage about (checker, [] (const juce::URL&) {});
            about.setSize (360, 464);
            InOurLook page (about);
            expectReadable (page, "settings, About");
        }
        {
            SoundboardPadOptionsPanel panel;
            panel.setSize (SoundboardPadOptionsPanel::panelWidth, SoundboardPadOptionsPanel::panelHeight);
            InOurLook shown (panel);
            expectReadable (shown, "pad options");
        }
    }
}

namespace
{
// Every page the editor and the settings window show, as images, the editor left on its module
// page as it was found.
std::vector<juce::Image> paintEveryPage (uitest::OpenEditor& open, SettingsWindow::Content& settings)
{
    auto& v = open.view();
    auto& editor = *open.editor;
    std::vector<juce::Image> pages{uitest::paint (editor)};
    v.topBar.stageButton.setToggleState (true, juce::dontSendNotification);
    v.stageButtonClicked();
    pages.push_back (uitest::paint (editor));
    v.showInstrumentEqView();
    pages.push_back (uitest::paint (editor));
    v.stageButtonClicked();
    v.showInstrumentPreampView();
    pages.push_back (uitest::paint (editor));
    v.stageButtonClicked();
    v.topBar.stageButton.setToggleState (false, juce::dontSendNotification);
    v.stageButtonClicked();

    for (int page : {0, 1})
    {
        settings.showPage (page);
        pages.push_back (uitest::paint (settings));
    }
    settings.showPage (0);
    return pages;
}

// The area over which two images of one page differ, empty where they are the same.
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getBounds().getUnion (b.getBounds());
    juce::Rectangle<int> area;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                      : area.getUnion (juce::Rectangle<int> (x, y, 1, 1));
    return area;
}

struct OpenWithSettings
{
    explicit OpenWithSettings (MivoraAudioProcessor& p) : open (p)
    {
        SettingsWindow::openOrBringToFront (p, window).setTopLeftPosition (-3000, -3000);
        auto& v = open.view();
        // A loaded pad and a playing one.
        v.stageView.getPad (0).setDisplayName ("Kick 01");
        v.stageView.getPad (1).setDisplayName ("Snare");
        v.stageView.getPad (1).setPlaying (true);
        v.stageView.getPad (1).setProgress (0.5f);
    }
    ~OpenWithSettings() { SettingsWindow::closeIfOpen (window); }
    std::vector<juce::Image> pages() { return paintEveryPage (open, window->getContent()); }

    uitest::OpenEditor open;
    juce::Component::SafePointer<SettingsWindow> window;
};
} // namespace

// A theme chosen while the editor and the settings window are open leaves every page exactly as
// opening it afresh in that theme would, so the table above holds after a live change too. One
// editor walks every ordered pair of themes once: steps of 1 to 9 themes, ten steps each.
TEST_F (TextContrastTest, LiveThemeChangeDrawsAsOpeningAfresh)
{
    UI_NEEDS_DISPLAY();
    std::array<std::vector<juce::Image>, numThemes> fresh;
    for (int themeIndex = 0; themeIndex < numThemes; ++themeIndex)
    {
        uitest::ScopedTheme theme (themeIndex);
        OpenWithSettings open (processor);
        fresh[(size_t)themeIndex] = open.pages();
    }

    uitest::ScopedTheme start (0);
    OpenWithSettings live (processor);
    const char* pageNames[] = {"module page", "stage page",        "instrument EQ page",
                               "preamp page", "settings, General", "settings, About"};
    int from = 0, pairs = 0;
    for (int step = 1; step < numThemes; ++step)
        for (int i = 0; i < numThemes; ++i, ++pairs)
        {
            const int to = (from + step) % numThemes;
            setCurrentTheme (to);
            getThemeChangeBroadcaster().dispatchPendingMessages();
            const auto pages = live.pages();
            for (size_t page = 0; page < pages.size(); ++page)
                if (const auto area = differingArea (pages[page], fresh[(size_t)to][page]); !area.isEmpty())
                    ADD_FAILURE() << getThemeName (from) << " to " << getThemeName (to) << ", " << pageNames[page]
                                  << ": differs over " << area.toString();
            from = to;
        }
    EXPECT_EQ (pairs, numThemes * (numThemes - 1));
    EXPECT_EQ (from, 0);

    // The case seen in use, measured directly.
    setCurrentTheme (7);
    getThemeChangeBroadcaster().dispatchPendingMessages();
    expectReadable (*live.open.editor, "module page after a live change to Mocha");
}

namespace
{
template <typename Kind>
void collect (juce::Component& root, std::vector<Kind*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* kind = dynamic_cast<Kind*> (child))
            found.push_back (kind);
        collect (*child, found);
    }
}
} // namespace

// Every entry of every selector shows whole ("Shimmer", not "Shim..."), in a font still large
// enough to read; the value boxes' captions show whole at their larger size.
TEST_F (TextContrastTest, SelectorEntriesAndValueBoxCaptionsFitWhole)
{
    uitest::OpenEditor open (processor);
    std::vector<juce::ComboBox*> boxes;
    collect (*open.editor, boxes);
    ASSERT_GE (boxes.size(), 8u);
    bool sawShimmer = false;
    for (auto* box : boxes)
    {
        std::vector<juce::Label*> labels;
        collect (*box, labels);
        ASSERT_EQ (labels.size(), 1u);
        const auto& label = *labels.front();
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        EXPECT_GE (label.getFont().getHeight(), MivoraLookAndFeel::minimumComboFontHeight);
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            sawShimmer = sawShimmer || box->getItemText (i) == "Shimmer";
            EXPECT_LE (label.getFont().getStringWidthFloat (box->getItemText (i)), (float)area.getWidth())
                << box->getItemText (i) << " in a box " << box->getWidth() << " wide";
        }
    }
    EXPECT_TRUE (sawShimmer) << "the instrument's algorithm selector was among them";

    std::vector<DragValueBox*> valueBoxes;
    collect (*open.editor, valueBoxes);
    ASSERT_GE (valueBoxes.size(), 4u);
    const juce::Font captionFont (DragValueBox::captionFontHeight, juce::Font::plain);
    EXPECT_GE (captionFont.getHeight(), 9.0f);
    for (auto* box : valueBoxes)
    {
        if (box->label.isEmpty())
            continue;
        // As the box draws it: the caption takes 42 % of the area inside a 4-pixel margin.
        const float captionWidth = 0.42f * (float)(box->getWidth() - 8);
        EXPECT_LE (captionFont.getStringWidthFloat (box->label), captionWidth) << box->label;
    }
}
