#include "ui/toolkit/Theme.h"

#include <BinaryData.h>

#include "core/UserSettings.h"

#include "ui/toolkit/EditorLayout.h"

#include <cmath>
#include <map>
#include <tuple>

const std::array<ThemeDefinition, numThemes>& getThemeTable()
{
    static const std::array<ThemeDefinition, numThemes> table = []
    {
        const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };
        // clang-format off
        return std::array<ThemeDefinition, numThemes> {{
            { "Spotlight Gold", c (0xFF0D0E12), c (0xFF1A1C22), c (0xFF15161B), c (0xFF33363F), c (0xFFE3A548), c (0xFF4FC3A1), c (0xFFFFFFFF), c (0xFFB8BCC4), c (0xFF7A7D85), c (0xFFFFFFFF), false, c (0xFF0D0E12), c (0xFFFFFFFF) },
            { "Ocean Blue",     c (0xFF0B1118), c (0xFF121A24), c (0xFF0D141C), c (0xFF223044), c (0xFF4DB3FF), c (0xFF43D39E), c (0xFFEAF6FF), c (0xFFA6B7C9), c (0xFF708699), c (0xFFEAF6FF), false, c (0xFF0B1118), c (0xFFEAF6FF) },
            { "Neon Stage",     c (0xFF080710), c (0xFF140E1A), c (0xFF0F0A14), c (0xFF2A1D36), c (0xFFFF2ED1), c (0xFF39D08C), c (0xFFFFFFFF), c (0xFFC7B2D9), c (0xFF8D7A9D), c (0xFFFFFFFF), false, c (0xFF080710), c (0xFFFFFFFF) },
            { "Graphite Mono",  c (0xFF0E0E0F), c (0xFF171717), c (0xFF122212), c (0xFF2A2A2D), c (0xFFD0D0D0), c (0xFF4CC38E), c (0xFFF0F0F0), c (0xFFB5B5B5), c (0xFF767676), c (0xFFF0F0F0), false, c (0xFF0E0E0F), c (0xFFF0F0F0) },
            { "Dino Jungle",    c (0xFF0C140E), c (0xFF162318), c (0xFF0F1A10), c (0xFF2A3A28), c (0xFF9BE65B), c (0xFF5DD67E), c (0xFFE5F5E1), c (0xFFB1C7B2), c (0xFF77917A), c (0xFFE5F5E1), true,  c (0xFF0C140E), c (0xFFE5F5E1) },
            { "Tube Warmth",    c (0xFF0E0E08), c (0xFF1B1611), c (0xFF14100C), c (0xFF3A2F24), c (0xFFFFB064), c (0xFF56D19A), c (0xFFF5F1EB), c (0xFFC7BDAE), c (0xFF8A7F6E), c (0xFFF5F1EB), false, c (0xFF0E0E08), c (0xFFF5F1EB) },
            { "Cat",            c (0xFFBB8B5D), c (0xFF231F20), c (0xFF1A1613), c (0xFF6B4A2E), c (0xFFF39C12), c (0xFFF39C12), c (0xFFF7EAD9), c (0xFFC9B89F), c (0xFF9C8B75), c (0xFF231F20), true,  c (0xFF231F20), c (0xFFF7EAD9) },
            { "Mocha",          c (0xFFBB8B5D), c (0xFFE4CDAE), c (0xFFD2B896), c (0xFF6B4A2E), c (0xFF5C3A21), c (0xFFC08552), c (0xFF231F20), c (0xFF231F20), c (0xFF5C4F42), c (0xFF231F20), false, c (0xFF231F20), c (0xFF231F20) },
            { "Crimson",        c (0xFF171718), c (0xFF1A1A1C), c (0xFF151416), c (0xFF2C2C2E), c (0xFF9C2628), c (0xFF9C2628), c (0xFFFFFFFF), c (0xFFB8BCC4), c (0xFF7A7D85), c (0xFFFFFFFF), false, c (0xFFFFFFFF), c (0xFFFFFFFF) },
            { "Poppo",          c (0xFF0A0A0A), c (0xFF0A0A0A), c (0xFF050505), c (0xFF2A2A2A), c (0xFFA7E00B), c (0xFFEE1489), c (0xFFFFFFFF), c (0xFFC0C0C0), c (0xFF808080), c (0xFFFFFFFF), false, c (0xFFFFFFFF), c (0xFFFFFFFF),
              {{ c (0xFFA7E00B), c (0xFF25B0E9), c (0xFFEE1489), c (0xFFCC823D), c (0xFF9B5DE5) }} },
        }};
        // clang-format on
    }();
    return table;
}

const ThemeDefinition& getTheme (int index)
{
    return getThemeTable()[(size_t)index];
}

juce::String getThemeName (int index)
{
    return getTheme (index).name;
}

juce::File getThemeSettingsFile()
{
    const auto folder = UserSettings::getUserSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("theme.settings");
}

int readStoredThemeIndex()
{
    return UserSettings::readIntSetting (getThemeSettingsFile(), numThemes - 1);
}

int& getCurrentThemeIndex()
{
    static int index = readStoredThemeIndex();
    return index;
}

static const ThemeDefinition& currentTheme()
{
    return getTheme (getCurrentThemeIndex());
}

juce::Colour themePanelColour()
{
    return currentTheme().panel;
}
juce::Colour themeTrackColour()
{
    return currentTheme().track;
}
juce::Colour themeAccentColour()
{
    return currentTheme().accent;
}
juce::Colour themeTextColour()
{
    return currentTheme().text;
}
juce::Colour themeSecondaryTextColour()
{
    return currentTheme().textSecondary;
}
juce::Colour themeDimTextColour()
{
    return currentTheme().textDim;
}
juce::Colour themeButtonOnTextColour()
{
    return currentTheme().buttonOnText;
}

bool themeHasModuleColours (int index)
{
    return getTheme (index).moduleColours.front().getAlpha() != 0;
}
bool currentThemeHasModuleColours()
{
    return themeHasModuleColours (getCurrentThemeIndex());
}
juce::Colour moduleAccentColour (ThemedModule module)
{
    return currentTheme().moduleColours[(size_t)module];
}

static double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

SurfaceColours plainSurface (juce::Colour fill)
{
    return {fill, fill};
}

SurfaceColours themeSurfaceUnder (juce::Rectangle<int> editorArea, juce::Colour overlay)
{
    const int index = getCurrentThemeIndex();
    const auto picture = getEditorSizedThemeBackgroundImage (index);
    const auto area = editorArea.getIntersection (picture.getBounds());
    if (!picture.isValid() || area.isEmpty())
        return plainSurface (getTheme (index).background.overlaidWith (overlay));

    // Views ask again on each theme change and layout: the answers are kept.
    static std::map<std::tuple<int, int, int, int, int, juce::uint32>, SurfaceColours> known;
    const auto key =
        std::make_tuple (index, area.getX(), area.getY(), area.getWidth(), area.getHeight(), overlay.getARGB());
    if (const auto found = known.find (key); found != known.end())
        return found->second;

    SurfaceColours range{juce::Colours::white, juce::Colours::black};
    double darkest = 2.0, lightest = -1.0;
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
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
    known[key] = range;
    return range;
}

SurfaceColours themeSurfaceUnder (const juce::Component& component, juce::Colour overlay)
{
    const auto* window = component.getTopLevelComponent();
    return themeSurfaceUnder (window->getLocalArea (&component, component.getLocalBounds()), overlay);
}

juce::Colour themeFrameFill()
{
    const int index = getCurrentThemeIndex();
    const auto& theme = getTheme (index);
    if (!getThemeBackgroundImage (index).isValid())
        return theme.panel;
    return theme.darkPanelsOverImage ? juce::Colours::black.withAlpha ((juce::uint8)140)
                                     : theme.panel.withAlpha ((juce::uint8)230);
}

juce::Colour readableTextColour (juce::Colour preferred, SurfaceColours surface)
{
    const auto reads = [&surface] (juce::Colour text)
    {
        const auto ink = surface.darkest.overlaidWith (text);
        const auto inkOnLight = surface.lightest.overlaidWith (text);
        return contrastRatio (ink, surface.darkest) >= minimumTextContrast &&
               contrastRatio (inkOnLight, surface.lightest) >= minimumTextContrast;
    };
    const auto& theme = currentTheme();
    for (const auto candidate : {preferred, theme.text, theme.textSecondary})
        if (reads (candidate))
            return candidate;
    const auto worst = [&surface] (juce::Colour text)
    { return juce::jmin (contrastRatio (text, surface.darkest), contrastRatio (text, surface.lightest)); };
    return worst (juce::Colours::white) >= worst (juce::Colours::black) ? juce::Colours::white : juce::Colours::black;
}

juce::ChangeBroadcaster& getThemeChangeBroadcaster()
{
    static juce::ChangeBroadcaster broadcaster;
    return broadcaster;
}

bool setCurrentTheme (int index)
{
    auto& current = getCurrentThemeIndex();
    if (index < 0 || index >= numThemes || index == current)
        return true;

    // A choice that could not be stored would be gone at the next start: it is not made.
    if (!UserSettings::writeSetting (getThemeSettingsFile(), juce::String (index)))
        return false;
    current = index;
    getThemeChangeBroadcaster().sendChangeMessage();
    return true;
}

// Each picture is decoded once and kept by its caller's static. The framework's image cache
// would keep a timer running until shutdown, which a plug-in's framework copy may reach on a
// host thread that is not its message thread.
static juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t)size);
}

juce::Image getThemeBackgroundImage (int index)
{
    switch (index)
    {
    case 4:
    {
        static const auto image = decode (BinaryData::dino_jungle_bg_png, BinaryData::dino_jungle_bg_pngSize);
        return image;
    }
    case 6:
    {
        static const auto image = decode (BinaryData::cat_background_png, BinaryData::cat_background_pngSize);
        return image;
    }
    case 7:
    {
        static const auto image = decode (BinaryData::mocha_background_png, BinaryData::mocha_background_pngSize);
        return image;
    }
    case 8:
    {
        static const auto image = decode (BinaryData::crimson_background_png, BinaryData::crimson_background_pngSize);
        return image;
    }
    case 9:
    {
        static const auto image = decode (BinaryData::poppo_background_png, BinaryData::poppo_background_pngSize);
        return image;
    }
    default:
        return {};
    }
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
    if (index != 6)
        return {};
    static const auto image = decode (BinaryData::paw_icon_png, BinaryData::paw_icon_pngSize);
    return image;
}

juce::Image getLogoSilverImage()
{
    static const auto image = decode (BinaryData::logo_mivora_silver_png, BinaryData::logo_mivora_silver_pngSize);
    return image;
}

juce::Image getLogoAccentMaskImage()
{
    static const auto image =
        decode (BinaryData::logo_mivora_accent_mask_png, BinaryData::logo_mivora_accent_mask_pngSize);
    return image;
}
