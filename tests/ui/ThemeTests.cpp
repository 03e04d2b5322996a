/*
 * Checks the theme table and what depends on it: each of the ten themes against a hand-written row
 * of colours, per-module colours present for one theme only, parsing of the stored index file,
 * writing and change notification when a theme is chosen, and the embedded backgrounds, title icon
 * and logo images. CountingListener registers on the theme change broadcaster for its lifetime and
 * counts callbacks, recording the current index when each is delivered. Tests that read or change
 * the stored or current theme work in a cleaned user folder and hold a ScopedTheme.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/TestSupport.h"
#include "ui/toolkit/Theme.h"
#include "ui/UiTestSupport.h"

namespace
{
// Written out independently of the table in the code: name, background, panel, outline,
// accent, buttonOn, textDim, titleText.
struct ThemeRow
{
    // Fields follow the order the initializers below fill them: name, ten colours from background
    // to titleText, the darkPanels flag, then buttonOnText and comboText.
    const char* name;
    juce::uint32 background, panel, track, outline, accent, buttonOn, text, textSecondary, textDim, titleText;
    bool darkPanels;
    juce::uint32 buttonOnText, comboText;
};
// One row per theme in table order; EveryThemeHoldsItsColours indexes it by theme position, so a
// row's place must match getTheme's index.
const ThemeRow themeRows[] = {
    {"Spotlight Gold", 0xFF0D0E12, 0xFF1A1C22, 0xFF15161B, 0xFF33363F, 0xFFE3A548, 0xFF4FC3A1, 0xFFFFFFFF, 0xFFB8BCC4,
     0xFF7A7D85, 0xFFFFFFFF, false, 0xFF0D0E12, 0xFFFFFFFF},
    {"Ocean Blue", 0xFF0B1118, 0xFF121A24, 0xFF0D141C, 0xFF223044, 0xFF4DB3FF, 0xFF43D39E, 0xFFEAF6FF, 0xFFA6B7C9,
     0xFF708699, 0xFFEAF6FF, false, 0xFF0B1118, 0xFFEAF6FF},
    {"Neon Stage", 0xFF080710, 0xFF140E1A, 0xFF0F0A14, 0xFF2A1D36, 0xFFFF2ED1, 0xFF39D08C, 0xFFFFFFFF, 0xFFC7B2D9,
     0xFF8D7A9D, 0xFFFFFFFF, false, 0xFF080710, 0xFFFFFFFF},
    {"Graphite Mono", 0xFF0E0E0F, 0xFF171717, 0xFF122212, 0xFF2A2A2D, 0xFFD0D0D0, 0xFF4CC38E, 0xFFF0F0F0, 0xFFB5B5B5,
     0xFF767676, 0xFFF0F0F0, false, 0xFF0E0E0F, 0xFFF0F0F0},
    {"Dino Jungle", 0xFF0C140E, 0xFF162318, 0xFF0F1A10, 0xFF2A3A28, 0xFF9BE65B, 0xFF5DD67E, 0xFFE5F5E1, 0xFFB1C7B2,
     0xFF77917A, 0xFFE5F5E1, true, 0xFF0C140E, 0xFFE5F5E1},
    {"Tube Warmth", 0xFF0E0E08, 0xFF1B1611, 0xFF14100C, 0xFF3A2F24, 0xFFFFB064, 0xFF56D19A, 0xFFF5F1EB, 0xFFC7BDAE,
     0xFF8A7F6E, 0xFFF5F1EB, false, 0xFF0E0E08, 0xFFF5F1EB},
    {"Cat", 0xFFBB8B5D, 0xFF231F20, 0xFF1A1613, 0xFF6B4A2E, 0xFFF39C12, 0xFFF39C12, 0xFFF7EAD9, 0xFFC9B89F, 0xFF9C8B75,
     0xFF231F20, true, 0xFF231F20, 0xFFF7EAD9},
    {"Mocha", 0xFFBB8B5D, 0xFFE4CDAE, 0xFFD2B896, 0xFF6B4A2E, 0xFF5C3A21, 0xFFC08552, 0xFF231F20, 0xFF231F20,
     0xFF5C4F42, 0xFF231F20, false, 0xFF231F20, 0xFF231F20},
    {"Crimson", 0xFF171718, 0xFF1A1A1C, 0xFF151416, 0xFF2C2C2E, 0xFF9C2628, 0xFF9C2628, 0xFFFFFFFF, 0xFFB8BCC4,
     0xFF7A7D85, 0xFFFFFFFF, false, 0xFFFFFFFF, 0xFFFFFFFF},
    {"Poppo", 0xFF0A0A0A, 0xFF0A0A0A, 0xFF050505, 0xFF2A2A2A, 0xFFA7E00B, 0xFFEE1489, 0xFFFFFFFF, 0xFFC0C0C0,
     0xFF808080, 0xFFFFFFFF, false, 0xFFFFFFFF, 0xFFFFFFFF},
};

struct CountingListener : juce::ChangeListener
{
    // Registered in the constructor and removed in the destructor, so the broadcaster never holds
    // a destroyed listener.
    CountingListener() { getThemeChangeBroadcaster().addChangeListener (this); }
    ~CountingListener() override { getThemeChangeBroadcaster().removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++calls;
        // Reads the index when the callback runs, not when the change was made, so after several
        // coalesced changes it shows the latest.
        seen = getCurrentThemeIndex();
    }
    int calls = 0;
    int seen = -1;
};
} // namespace

TEST (Themes, EveryThemeHoldsItsColours)
{
    // The loop below indexes both the table and themeRows up to 9, so it runs only once the table
    // holds exactly ten themes.
    ASSERT_EQ (getThemeTable().size(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        const auto& r = themeRows[i];
        const auto& t = getTheme (i);
        SCOPED_TRACE (r.name);
        EXPECT_EQ (getThemeName (i), r.name);
        // Pairs each actual colour with its expected packed ARGB value, so one loop compares all
        // twelve and a mismatch prints both.
        const std::pair<juce::Colour, juce::uint32> pairs[] = {{t.background, r.background},
                                                               {t.panel, r.panel},
                                                               {t.track, r.track},
                                                               {t.outline, r.outline},
                                                               {t.accent, r.accent},
                                                               {t.buttonOn, r.buttonOn},
                                                               {t.text, r.text},
                                                               {t.textSecondary, r.textSecondary},
                                                               {t.textDim, r.textDim},
                                                               {t.titleText, r.titleText},
                                                               {t.buttonOnText, r.buttonOnText},
                                                               {t.comboText, r.comboText}};
        for (const auto& [actual, expected] : pairs)
            EXPECT_EQ (actual.getARGB(), expected);
        EXPECT_EQ (t.darkPanelsOverImage, r.darkPanels);
    }
}

// Only "Poppo" paints its modules in colours of their own; every other theme answers transparent,
// so each module falls back to the theme's accent.
TEST (Themes, ModuleColoursComeFromTheThemeAlone)
{
    // Expected colours of the one theme with module colours of its own, indexed by module number
    // m.
    const juce::uint32 poppo[] = {0xFFA7E00B, 0xFF25B0E9, 0xFFEE1489, 0xFFCC823D, 0xFF9B5DE5};
    for (int i = 0; i < numThemes; ++i)
    {
        SCOPED_TRACE (getThemeName (i));
        const bool hasOwn = getThemeName (i) == "Poppo";
        EXPECT_EQ (themeHasModuleColours (i), hasOwn);
        // With theme i made current, the current-theme query must agree with the per-index one.
        uitest::ScopedTheme theme (i);
        EXPECT_EQ (currentThemeHasModuleColours(), hasOwn);
        // Themes without module colours answer 0, fully transparent, rather than a colour of their
        // own.
        for (int m = 0; m < numThemedModules; ++m)
            EXPECT_EQ (moduleAccentColour (static_cast<ThemedModule> (m)).getARGB(), hasOwn ? poppo[m] : 0u) << m;
    }
}

TEST (Themes, StoredChoiceReadsAsAnIndexFromZeroToNine)
{
    // A cleaned user folder, so no theme file left from elsewhere affects the readings.
    test::CleanUserFolder clean;
    // The reading accepts surrounding whitespace and a leading plus, keeps the integer part before
    // any other character ("3.9" gives 3, "5abc" gives 5), and falls back to 0 for values outside
    // 0 to 9, empty text, letters alone and numbers too long to parse.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"7", 7},
        {"7\r\n", 7},
        {"  4  ", 4},
        {"9", 9},
        {"3.9", 3},
        {"5abc", 5},
        {"+6", 6},
        {"0", 0},
        {"10", 0},
        {"-1", 0},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999999", 0},
        {"-99999999999999999999999", 0},
    };
    const auto file = getThemeSettingsFile();
    ASSERT_EQ (file.getFileName(), "theme.settings");
    // Before any case writes the file, a missing file reads as 0.
    EXPECT_EQ (readStoredThemeIndex(), 0) << "no file";
    for (const auto& c : cases)
    {
        // Recreated each pass because replaceWithText needs the folder; creating a folder that
        // already exists still succeeds.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (readStoredThemeIndex(), c.expected) << "\"" << c.text << "\"";
    }

    // A folder in the file's place counts as missing.
    file.deleteFile();
    // Puts a directory where the file should be, which readStoredThemeIndex must treat as no file.
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (readStoredThemeIndex(), 0);
}

TEST (Themes, ChoosingWritesTheDigitOnceAndTellsEveryListener)
{
    test::CleanUserFolder clean;
    uitest::ScopedTheme restore (0);
    CountingListener firstEditor, secondEditor;
    const auto file = getThemeSettingsFile();
    file.deleteFile();

    // 0 is already current, and -1 and 10 fall outside the ten themes, so none of these three
    // calls may write or notify.
    setCurrentTheme (0);
    setCurrentTheme (-1);
    setCurrentTheme (10);
    // Delivers pending change messages before counting, so a zero count means no callback was
    // queued, not merely none delivered yet.
    uitest::runMessageLoop();
    EXPECT_FALSE (file.exists()) << "the current or an invalid index writes nothing";
    EXPECT_EQ (firstEditor.calls, 0);
    EXPECT_EQ (getCurrentThemeIndex(), 0);

    setCurrentTheme (4);
    // The file is checked before the message loop runs, so the write happens within
    // setCurrentTheme itself.
    EXPECT_EQ (file.loadFileAsString(), "4");
    setCurrentTheme (9);
    EXPECT_EQ (file.loadFileAsString(), "9") << "one digit, no line end";
    // After choosing index 9 the accent matches the "Poppo" row's accent in the table above.
    EXPECT_EQ (themeAccentColour().getARGB(), 0xFFA7E00Bu);
    uitest::runMessageLoop();
    // Two changes before delivery arrive as one callback that sees the latest index.
    EXPECT_EQ (firstEditor.calls, 1);
    // The second listener is counted separately and also gets exactly one callback.
    EXPECT_EQ (secondEditor.calls, 1);
    EXPECT_EQ (secondEditor.seen, 9);

    // Choosing the current theme again neither writes nor repaints.
    file.deleteFile();
    setCurrentTheme (9);
    uitest::runMessageLoop();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (firstEditor.calls, 1);
}

// Each theme's pictures come with its record: a background for five of them, the paw beside
// the titles for "Cat" alone.
TEST (Themes, PicturesAreEmbeddedAtTheirSizes)
{
    // A width of 0 marks a theme without a background picture; titleIcon marks the one theme whose
    // title carries an icon.
    const struct
    {
        const char* theme;
        int width, height;
        bool titleIcon;
    } rows[] = {
        {"Spotlight Gold", 0, 0, false}, {"Ocean Blue", 0, 0, false},       {"Neon Stage", 0, 0, false},
        {"Graphite Mono", 0, 0, false},  {"Dino Jungle", 1672, 941, false}, {"Tube Warmth", 0, 0, false},
        {"Cat", 1920, 1080, true},       {"Mocha", 1920, 1080, false},      {"Crimson", 1920, 1080, false},
        {"Poppo", 1920, 1080, false},
    };
    // One row per theme, so row i describes theme i, which the name check inside the loop
    // confirms.
    ASSERT_EQ (std::size (rows), (size_t)numThemes);
    int catIndex = -1;
    for (int i = 0; i < numThemes; ++i)
    {
        const auto& b = rows[i];
        SCOPED_TRACE (b.theme);
        ASSERT_EQ (getThemeName (i), b.theme);
        EXPECT_EQ (getThemeTitleIcon (i).isValid(), b.titleIcon);
        if (b.titleIcon)
            catIndex = i;
        const auto image = getThemeBackgroundImage (i);
        if (b.width == 0)
        {
            EXPECT_FALSE (image.isValid());
            EXPECT_FALSE (getEditorSizedThemeBackgroundImage (i).isValid());
            continue;
        }
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), b.width);
        EXPECT_EQ (image.getHeight(), b.height);
        // A drawn picture, not a flat fill.
        std::set<juce::uint32> colours;
        // Samples a sparse grid: a 1920 by 1080 picture gives 47 columns by 30 rows, 1410 samples,
        // and the 1672 by 941 one 41 by 26, 1066, each needing over 100 distinct colours.
        for (int y = 0; y < image.getHeight(); y += 37)
            for (int x = 0; x < image.getWidth(); x += 41)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 100u);
        // Equal pixel-data pointers from two calls show the decoded image is kept and shared
        // rather than decoded again.
        EXPECT_EQ (image.getPixelData(), getThemeBackgroundImage (i).getPixelData()) << "decoded once";

        const auto scaled = getEditorSizedThemeBackgroundImage (i);
        // Every background, whatever its own size, is scaled to 1200 by 660.
        EXPECT_EQ (scaled.getWidth(), 1200);
        EXPECT_EQ (scaled.getHeight(), 660);
        EXPECT_EQ (scaled.getPixelData(), getEditorSizedThemeBackgroundImage (i).getPixelData())
            << "scaled once and kept";
    }
    // Indices just outside the table give invalid images rather than another theme's pictures.
    for (int outside : {-1, numThemes})
        EXPECT_FALSE (getThemeBackgroundImage (outside).isValid() || getThemeTitleIcon (outside).isValid());

    ASSERT_GE (catIndex, 0);
    const auto paw = getThemeTitleIcon (catIndex);
    EXPECT_EQ (paw.getWidth(), 221);
    EXPECT_EQ (paw.getHeight(), 219);
    // A silhouette: clear around it, solid inside.
    EXPECT_EQ (paw.getPixelAt (2, 2).getAlpha(), 0);
    // The opposite corner, a few pixels inside the 221 by 219 bounds, is also transparent.
    EXPECT_EQ (paw.getPixelAt (218, 216).getAlpha(), 0);
    EXPECT_EQ (paw.getPixelAt (110, 140).getAlpha(), 255);
}

TEST (Themes, LogoLeavesTheAccentPartsToItsMask)
{
    // Two images of the same logo: the silver parts and a mask of the parts left to the accent
    // colour.
    const auto silver = getLogoSilverImage();
    const auto mask = getLogoAccentMaskImage();
    ASSERT_TRUE (silver.isValid());
    ASSERT_TRUE (mask.isValid());
    for (const auto& image : {silver, mask})
    {
        EXPECT_EQ (image.getWidth(), 2338);
        EXPECT_EQ (image.getHeight(), 491);
    }

    // Samples every third pixel both ways, 780 columns by 164 rows, 127,920 points.
    int silverPixels = 0, maskPixels = 0, overlaps = 0;
    for (int y = 0; y < 491; y += 3)
        for (int x = 0; x < 2338; x += 3)
        {
            const bool inMask = mask.getPixelAt (x, y).getAlpha() > 200;
            const bool inSilver = silver.getPixelAt (x, y).getAlpha() > 200;
            maskPixels += inMask;
            silverPixels += inSilver;
            // Overlap uses a far lower silver alpha threshold than the counts, so even faint
            // silver under a solid mask pixel counts.
            overlaps += inMask && silver.getPixelAt (x, y).getAlpha() > 8;
        }
    EXPECT_GT (silverPixels, 5000);
    EXPECT_GT (maskPixels, 1000);
    // Mask and silver must not share a single sampled pixel.
    EXPECT_EQ (overlaps, 0);
}
