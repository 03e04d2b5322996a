/*
 * Holds the fixed table of themes and the process-wide current theme index. The index is read from
 * the settings file on first use and changed only by setCurrentTheme, which writes the file and
 * then broadcasts a change. The colour getters all read through that index. Background pictures
 * are decoded into function-level statics the first time they are asked for. An editor-sized copy
 * of each feeds themeSurfaceUnder, which finds the darkest and lightest colours a translucent
 * frame shows over part of the picture. readableTextColour then uses contrastRatio to pick a text
 * colour that reads against both of those extremes.
 */
#include "ui/toolkit/Theme.h"

#include <BinaryData.h>

#include "core/UserSettings.h"

#include "ui/toolkit/EditorLayout.h"

#include <cmath>
#include <map>
#include <tuple>

// Pairs embedded bytes with their size; decode turns a pair with null data into an empty image.
static EmbeddedPicture picture (const char* data, int size)
{
    return {data, size};
}

const std::array<ThemeDefinition, numThemes>& getThemeTable()
{
    // In the order "theme.settings" numbers them.
    static const std::array<ThemeDefinition, numThemes> table = []
    {
        // Entries are filled in order through a moving pointer; any field a block does not set
        // keeps ThemeDefinition's default.
        std::array<ThemeDefinition, numThemes> themes;
        auto* theme = themes.data();

        theme->name = "Spotlight Gold";
        theme->background = juce::Colour (0xFF0D0E12u);
        theme->panel = juce::Colour (0xFF1A1C22u);
        theme->track = juce::Colour (0xFF15161Bu);
        theme->outline = juce::Colour (0xFF33363Fu);
        theme->accent = juce::Colour (0xFFE3A548u);
        theme->buttonOn = juce::Colour (0xFF4FC3A1u);
        theme->text = juce::Colour (0xFFFFFFFFu);
        theme->textSecondary = juce::Colour (0xFFB8BCC4u);
        theme->textDim = juce::Colour (0xFF7A7D85u);
        theme->titleText = juce::Colour (0xFFFFFFFFu);
        theme->buttonOnText = juce::Colour (0xFF0D0E12u);
        theme->comboText = juce::Colour (0xFFFFFFFFu);
        ++theme;

        theme->name = "Ocean Blue";
        theme->background = juce::Colour (0xFF0B1118u);
        theme->panel = juce::Colour (0xFF121A24u);
        theme->track = juce::Colour (0xFF0D141Cu);
        theme->outline = juce::Colour (0xFF223044u);
        theme->accent = juce::Colour (0xFF4DB3FFu);
        theme->buttonOn = juce::Colour (0xFF43D39Eu);
        theme->text = juce::Colour (0xFFEAF6FFu);
        theme->textSecondary = juce::Colour (0xFFA6B7C9u);
        theme->textDim = juce::Colour (0xFF708699u);
        theme->titleText = juce::Colour (0xFFEAF6FFu);
        theme->buttonOnText = juce::Colour (0xFF0B1118u);
        theme->comboText = juce::Colour (0xFFEAF6FFu);
        ++theme;

        theme->name = "Neon Stage";
        theme->background = juce::Colour (0xFF080710u);
        theme->panel = juce::Colour (0xFF140E1Au);
        theme->track = juce::Colour (0xFF0F0A14u);
        theme->outline = juce::Colour (0xFF2A1D36u);
        theme->accent = juce::Colour (0xFFFF2ED1u);
        theme->buttonOn = juce::Colour (0xFF39D08Cu);
        theme->text = juce::Colour (0xFFFFFFFFu);
        theme->textSecondary = juce::Colour (0xFFC7B2D9u);
        theme->textDim = juce::Colour (0xFF8D7A9Du);
        theme->titleText = juce::Colour (0xFFFFFFFFu);
        theme->buttonOnText = juce::Colour (0xFF080710u);
        theme->comboText = juce::Colour (0xFFFFFFFFu);
        ++theme;

        theme->name = "Graphite Mono";
        theme->background = juce::Colour (0xFF0E0E0Fu);
        theme->panel = juce::Colour (0xFF171717u);
        theme->track = juce::Colour (0xFF122212u);
        theme->outline = juce::Colour (0xFF2A2A2Du);
        theme->accent = juce::Colour (0xFFD0D0D0u);
        theme->buttonOn = juce::Colour (0xFF4CC38Eu);
        theme->text = juce::Colour (0xFFF0F0F0u);
        theme->textSecondary = juce::Colour (0xFFB5B5B5u);
        theme->textDim = juce::Colour (0xFF767676u);
        theme->titleText = juce::Colour (0xFFF0F0F0u);
        theme->buttonOnText = juce::Colour (0xFF0E0E0Fu);
        theme->comboText = juce::Colour (0xFFF0F0F0u);
        ++theme;

        theme->name = "Dino Jungle";
        theme->background = juce::Colour (0xFF0C140Eu);
        theme->panel = juce::Colour (0xFF162318u);
        theme->track = juce::Colour (0xFF0F1A10u);
        theme->outline = juce::Colour (0xFF2A3A28u);
        theme->accent = juce::Colour (0xFF9BE65Bu);
        theme->buttonOn = juce::Colour (0xFF5DD67Eu);
        theme->text = juce::Colour (0xFFE5F5E1u);
        theme->textSecondary = juce::Colour (0xFFB1C7B2u);
        theme->textDim = juce::Colour (0xFF77917Au);
        theme->titleText = juce::Colour (0xFFE5F5E1u);
        theme->darkPanelsOverImage = true;
        theme->buttonOnText = juce::Colour (0xFF0C140Eu);
        theme->comboText = juce::Colour (0xFFE5F5E1u);
        theme->backgroundPicture = picture (BinaryData::dino_jungle_bg_png, BinaryData::dino_jungle_bg_pngSize);
        ++theme;

        theme->name = "Tube Warmth";
        theme->background = juce::Colour (0xFF0E0E08u);
        theme->panel = juce::Colour (0xFF1B1611u);
        theme->track = juce::Colour (0xFF14100Cu);
        theme->outline = juce::Colour (0xFF3A2F24u);
        theme->accent = juce::Colour (0xFFFFB064u);
        theme->buttonOn = juce::Colour (0xFF56D19Au);
        theme->text = juce::Colour (0xFFF5F1EBu);
        theme->textSecondary = juce::Colour (0xFFC7BDAEu);
        theme->textDim = juce::Colour (0xFF8A7F6Eu);
        theme->titleText = juce::Colour (0xFFF5F1EBu);
        theme->buttonOnText = juce::Colour (0xFF0E0E08u);
        theme->comboText = juce::Colour (0xFFF5F1EBu);
        ++theme;

        theme->name = "Cat";
        theme->background = juce::Colour (0xFFBB8B5Du);
        theme->panel = juce::Colour (0xFF231F20u);
        theme->track = juce::Colour (0xFF1A1613u);
        theme->outline = juce::Colour (0xFF6B4A2Eu);
        theme->accent = juce::Colour (0xFFF39C12u);
        theme->buttonOn = juce::Colour (0xFFF39C12u);
        theme->text = juce::Colour (0xFFF7EAD9u);
        theme->textSecondary = juce::Colour (0xFFC9B89Fu);
        theme->textDim = juce::Colour (0xFF9C8B75u);
        theme->titleText = juce::Colour (0xFF231F20u);
        theme->darkPanelsOverImage = true;
        theme->buttonOnText = juce::Colour (0xFF231F20u);
        theme->comboText = juce::Colour (0xFFF7EAD9u);
        theme->backgroundPicture = picture (BinaryData::cat_background_png, BinaryData::cat_background_pngSize);
        theme->titleIcon = picture (BinaryData::paw_icon_png, BinaryData::paw_icon_pngSize);
        ++theme;

        theme->name = "Mocha";
        theme->background = juce::Colour (0xFFBB8B5Du);
        theme->panel = juce::Colour (0xFFE4CDAEu);
        theme->track = juce::Colour (0xFFD2B896u);
        theme->outline = juce::Colour (0xFF6B4A2Eu);
        theme->accent = juce::Colour (0xFF5C3A21u);
        theme->buttonOn = juce::Colour (0xFFC08552u);
        theme->text = juce::Colour (0xFF231F20u);
        theme->textSecondary = juce::Colour (0xFF231F20u);
        theme->textDim = juce::Colour (0xFF5C4F42u);
        theme->titleText = juce::Colour (0xFF231F20u);
        theme->buttonOnText = juce::Colour (0xFF231F20u);
        theme->comboText = juce::Colour (0xFF231F20u);
        theme->backgroundPicture = picture (BinaryData::mocha_background_png, BinaryData::mocha_background_pngSize);
        ++theme;

        theme->name = "Crimson";
        theme->background = juce::Colour (0xFF171718u);
        theme->panel = juce::Colour (0xFF1A1A1Cu);
        theme->track = juce::Colour (0xFF151416u);
        theme->outline = juce::Colour (0xFF2C2C2Eu);
        theme->accent = juce::Colour (0xFF9C2628u);
        theme->buttonOn = juce::Colour (0xFF9C2628u);
        theme->text = juce::Colour (0xFFFFFFFFu);
        theme->textSecondary = juce::Colour (0xFFB8BCC4u);
        theme->textDim = juce::Colour (0xFF7A7D85u);
        theme->titleText = juce::Colour (0xFFFFFFFFu);
        theme->buttonOnText = juce::Colour (0xFFFFFFFFu);
        theme->comboText = juce::Colour (0xFFFFFFFFu);
        theme->backgroundPicture = picture (BinaryData::crimson_background_png, BinaryData::crimson_background_pngSize);
        ++theme;

        theme->name = "Poppo";
        theme->background = juce::Colour (0xFF0A0A0Au);
        theme->panel = juce::Colour (0xFF0A0A0Au);
        theme->track = juce::Colour (0xFF050505u);
        theme->outline = juce::Colour (0xFF2A2A2Au);
        theme->accent = juce::Colour (0xFFA7E00Bu);
        theme->buttonOn = juce::Colour (0xFFEE1489u);
        theme->text = juce::Colour (0xFFFFFFFFu);
        theme->textSecondary = juce::Colour (0xFFC0C0C0u);
        theme->textDim = juce::Colour (0xFF808080u);
        theme->titleText = juce::Colour (0xFFFFFFFFu);
        theme->buttonOnText = juce::Colour (0xFFFFFFFFu);
        theme->comboText = juce::Colour (0xFFFFFFFFu);
        theme->backgroundPicture = picture (BinaryData::poppo_background_png, BinaryData::poppo_background_pngSize);
        theme->moduleColours = {{juce::Colour (0xFFA7E00Bu), juce::Colour (0xFF25B0E9u), juce::Colour (0xFFEE1489u),
                                 juce::Colour (0xFFCC823Du), juce::Colour (0xFF9B5DE5u)}};
        ++theme;

        // In debug builds, this fails when the blocks above do not fill exactly numThemes entries.
        jassert (theme == themes.data() + themes.size());
        return themes;
    }();
    return table;
}

const ThemeDefinition& getTheme (int index)
{
    // The index is cast without a range check, so callers must pass 0..numThemes-1.
    return getThemeTable()[(size_t)index];
}

juce::String getThemeName (int index)
{
    return getTheme (index).name;
}

juce::File getThemeSettingsFile()
{
    const auto folder = UserSettings::getUserSettingsFolder();
    // With no settings folder the result is an empty File.
    return folder == juce::File() ? juce::File() : folder.getChildFile ("theme.settings");
}

int readStoredThemeIndex()
{
    return UserSettings::readIntSetting (getThemeSettingsFile(), numThemes - 1);
}

static int& currentThemeIndex()
{
    // The stored index is read once, the first time any theme getter runs; later changes go
    // through setCurrentTheme.
    static int index = readStoredThemeIndex();
    return index;
}

int getCurrentThemeIndex()
{
    return currentThemeIndex();
}

static const ThemeDefinition& getCurrentTheme()
{
    return getTheme (currentThemeIndex());
}

juce::Colour themePanelColour()
{
    return getCurrentTheme().panel;
}
juce::Colour themeAccentColour()
{
    return getCurrentTheme().accent;
}
juce::Colour themeSecondaryTextColour()
{
    return getCurrentTheme().textSecondary;
}
juce::Colour themeDimTextColour()
{
    return getCurrentTheme().textDim;
}

bool themeHasModuleColours (int index)
{
    return getTheme (index).moduleColours.has_value();
}
bool currentThemeHasModuleColours()
{
    return themeHasModuleColours (getCurrentThemeIndex());
}
juce::Colour moduleAccentColour (ThemedModule module)
{
    const auto& own = getCurrentTheme().moduleColours;
    // Themes without their own module colours give transparent black; currentThemeHasModuleColours
    // tells the two cases apart.
    return own ? (*own)[(size_t)module] : juce::Colours::transparentBlack;
}

static double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const double v = channel / 255.0;
        // Channel values are linearised before weighting: a channel of 255 gives 1.0 and a channel
        // of 0 gives 0.
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    // The ratio runs from 1 for equal luminance up to 21 for white on black, since (1 + 0.05) / (0
    // + 0.05) = 21; the argument order does not matter.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

SurfaceColours plainSurface (juce::Colour fill)
{
    // A plain fill is its own darkest and lightest colour.
    return {fill, fill};
}

SurfaceColours themeSurfaceUnder (juce::Rectangle<int> editorArea, juce::Colour overlay)
{
    const int index = getCurrentThemeIndex();
    // The editor-sized picture is used so that editor coordinates index its pixels directly.
    const auto picture = getEditorSizedThemeBackgroundImage (index);
    const auto area = editorArea.getIntersection (picture.getBounds());
    // With no picture, or with an area entirely outside it, the surface is the theme background
    // under the overlay.
    if (!picture.isValid() || area.isEmpty())
        return plainSurface (getTheme (index).background.overlaidWith (overlay));

    // Views ask again on each theme change and layout: the answers are kept.
    static std::map<std::tuple<int, int, int, int, int, juce::uint32>, SurfaceColours> known;
    // The key includes the theme index and the overlay's ARGB, so a new theme or frame colour is
    // computed afresh; entries are never removed.
    const auto key =
        std::make_tuple (index, area.getX(), area.getY(), area.getWidth(), area.getHeight(), overlay.getARGB());
    if (const auto found = known.find (key); found != known.end())
        return found->second;

    // The starting values lie outside the 0..1 luminance range, so the first pixel sets both
    // extremes.
    SurfaceColours range{juce::Colours::white, juce::Colours::black};
    double darkest = 2.0, lightest = -1.0;
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Each pixel is flattened onto black and the overlay is laid over it, giving the
            // colour a viewer sees through the frame.
            const auto seen = juce::Colours::black.overlaidWith (pixels.getPixelColour (x, y)).overlaidWith (overlay);
            const double l = relativeLuminance (seen);
            if (l < darkest)
            {
                darkest = l;
                range.darkest = seen;
            }
            if (l > lightest)
            {
                lightest = l;
                range.lightest = seen;
            }
        }
    // A cache miss costs one pass over every pixel of the area.
    known[key] = range;
    return range;
}

SurfaceColours themeSurfaceUnder (const juce::Component& component, juce::Colour overlay)
{
    const auto* window = component.getTopLevelComponent();
    // The component's bounds, in its top-level component's coordinates, are the area looked up in
    // the picture.
    return themeSurfaceUnder (window->getLocalArea (&component, component.getLocalBounds()), overlay);
}

juce::Colour themeFrameFill()
{
    const int index = getCurrentThemeIndex();
    const auto& theme = getTheme (index);
    // Without a picture, frames use the opaque panel colour.
    if (!getThemeBackgroundImage (index).isValid())
        return theme.panel;
    // Over a picture, frames are translucent: black at alpha 140 of 255 for themes flagged
    // darkPanelsOverImage, and otherwise the panel colour at 230.
    return theme.darkPanelsOverImage ? juce::Colours::black.withAlpha ((juce::uint8)140)
                                     : theme.panel.withAlpha ((juce::uint8)230);
}

juce::Colour readableTextColour (juce::Colour preferred, SurfaceColours surface)
{
    const auto reads = [&surface] (juce::Colour text)
    {
        // Text is laid over each extreme so that translucent text is judged as it would actually
        // show.
        const auto ink = surface.darkest.overlaidWith (text);
        const auto inkOnLight = surface.lightest.overlaidWith (text);
        return contrastRatio (ink, surface.darkest) >= minimumTextContrast &&
               contrastRatio (inkOnLight, surface.lightest) >= minimumTextContrast;
    };
    const auto& theme = getCurrentTheme();
    // Tries the preferred colour first, then the theme's text and secondary text colours, and
    // takes the first that meets minimumTextContrast on both extremes.
    for (const auto candidate : {preferred, theme.text, theme.textSecondary})
        if (reads (candidate))
            return candidate;
    const auto worst = [&surface] (juce::Colour text)
    { return juce::jmin (contrastRatio (text, surface.darkest), contrastRatio (text, surface.lightest)); };
    // When none of them reads, white or black is chosen by its worse contrast over the two
    // extremes; a tie goes to white.
    return worst (juce::Colours::white) >= worst (juce::Colours::black) ? juce::Colours::white : juce::Colours::black;
}

juce::ChangeBroadcaster& getThemeChangeBroadcaster()
{
    // A single broadcaster serves the whole process, and every themed view registers here.
    static juce::ChangeBroadcaster broadcaster;
    return broadcaster;
}

bool setCurrentTheme (int index)
{
    auto& current = currentThemeIndex();
    // An out-of-range or unchanged index does nothing and is reported as success; false means only
    // that the settings write failed.
    if (index < 0 || index >= numThemes || index == current)
        return true;

    // A choice that could not be stored would be gone at the next start: it is not made.
    if (!UserSettings::writeSetting (getThemeSettingsFile(), juce::String (index)))
        return false;
    // The index changes before the broadcast, so listeners repaint with the new theme.
    current = index;
    // Listeners are called later on the message thread, not from inside this call.
    getThemeChangeBroadcaster().sendChangeMessage();
    return true;
}

// Each picture is decoded once and kept by its caller's static. The framework's image cache
// would keep a timer running until shutdown, which a plug-in's framework copy may reach on a
// host thread that is not its message thread.
static juce::Image decode (const char* data, int size)
{
    // The result is an invalid Image when the bytes do not decode.
    return juce::ImageFileFormat::loadFrom (data, (size_t)size);
}

static juce::Image decode (EmbeddedPicture picture)
{
    return picture.data == nullptr ? juce::Image() : decode (picture.data, picture.size);
}

juce::Image getThemeBackgroundImage (int index)
{
    // Out-of-range indices give an empty image.
    if (index < 0 || index >= numThemes)
        return {};
    // All decoded at once, inside the static's own initialisation (see below).
    static const auto decoded = []
    {
        std::array<juce::Image, numThemes> images;
        // Themes without a picture get an empty image in their slot.
        for (int i = 0; i < numThemes; ++i)
            images[(size_t)i] = decode (getTheme (i).backgroundPicture);
        return images;
    }();
    return decoded[(size_t)index];
}

juce::Image getEditorSizedThemeBackgroundImage (int index)
{
    if (index < 0 || index >= numThemes)
        return {};
    // All made at once, inside the static's own initialisation: images made later into a static
    // made earlier would outlive the framework's count of them and be reported as leaked.
    static const auto scaled = []
    {
        std::array<juce::Image, numThemes> images;
        for (int i = 0; i < numThemes; ++i)
            if (const auto full = getThemeBackgroundImage (i); full.isValid())
                images[(size_t)i] = full.rescaled (EditorLayout::editorWidth, EditorLayout::editorHeight,
                                                   juce::Graphics::highResamplingQuality);
        return images;
    }();
    return scaled[(size_t)index];
}

juce::Image getThemeTitleIcon (int index)
{
    if (index < 0 || index >= numThemes)
        return {};
    static const auto decoded = []
    {
        std::array<juce::Image, numThemes> images;
        for (int i = 0; i < numThemes; ++i)
            images[(size_t)i] = decode (getTheme (i).titleIcon);
        return images;
    }();
    return decoded[(size_t)index];
}

juce::Image getLogoSilverImage()
{
    // Decoded on the first call and shared by every later call.
    static const auto image = decode (BinaryData::logo_mivora_silver_png, BinaryData::logo_mivora_silver_pngSize);
    return image;
}

juce::Image getLogoAccentMaskImage()
{
    static const auto image =
        decode (BinaryData::logo_mivora_accent_mask_png, BinaryData::logo_mivora_accent_mask_pngSize);
    return image;
}
