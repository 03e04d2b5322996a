#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

// The modules a theme may give colours of their own, in the editor's order.
enum class ThemedModule
{
    control,
    character,
    atmosphere,
    texture,
    motion
};
constexpr int numThemedModules = 5;

// A picture built into the program: its encoded bytes, none where data is null.
struct EmbeddedPicture
{
    const char* data = nullptr;
    int size = 0;
};

// One colour theme: its name, what it paints each part of the editor with, its pictures and,
// where it has them, a colour of its own for each module. Themes are told apart by these, never
// by their place in the table; the place is only what "theme.settings" stores.
struct ThemeDefinition
{
    juce::String name;
    juce::Colour background;
    juce::Colour panel;
    juce::Colour track;
    juce::Colour outline;
    juce::Colour accent;
    juce::Colour buttonOn;
    juce::Colour text;
    juce::Colour textSecondary;
    juce::Colour textDim;
    juce::Colour titleText;
    // Over the picture module frames are a dark veil rather than the panel colour.
    bool darkPanelsOverImage = false;
    juce::Colour buttonOnText;
    juce::Colour comboText;
    // Drawn behind the editor, scaled to its size.
    EmbeddedPicture backgroundPicture;
    // Drawn beside each module's title.
    EmbeddedPicture titleIcon;
    // Each module's own accent, Control to Motion; a theme without them paints every module in
    // its accent.
    std::optional<std::array<juce::Colour, numThemedModules>> moduleColours;
};

// The ten colour themes, the process-wide current choice with its stored copy
// "theme.settings", the change broadcaster every themed component listens to,
// and the embedded pictures. Message thread only, apart from the one-time set-ups.
constexpr int numThemes = 10;

const std::array<ThemeDefinition, numThemes>& getThemeTable();
// No range check: callers pass 0 to 9.
const ThemeDefinition& getTheme (int index);
juce::String getThemeName (int index);

// Read from "theme.settings" on the first call, never again in the life of the process;
// changed only by setCurrentTheme.
int getCurrentThemeIndex();
// The index "theme.settings" holds now: its leading decimal number when 0 to 9, else 0.
int readStoredThemeIndex();

juce::Colour themePanelColour();
juce::Colour themeAccentColour();
juce::Colour themeSecondaryTextColour();
juce::Colour themeDimTextColour();

// Whether the theme paints each module in a colour of its own ("Poppo").
bool themeHasModuleColours (int index);
bool currentThemeHasModuleColours();
// The module's own accent in the current theme; transparent (the theme's accent applies) in a
// theme without module colours.
juce::Colour moduleAccentColour (ThemedModule module);

// What a text needs to read: a contrast of at least 3:1 against what it is drawn on.
constexpr double minimumTextContrast = 3.0;
// The contrast ratio of two opaque colours by their relative luminance, 1 to 21.
double contrastRatio (juce::Colour a, juce::Colour b);

// The range of colours a surface shows: one colour for a plain fill, the darkest and the
// lightest for a part of a picture.
struct SurfaceColours
{
    juce::Colour darkest, lightest;
};
// A plain fill.
SurfaceColours plainSurface (juce::Colour fill);
// The part of the current theme's background picture under an area of the editor, seen through a
// fill drawn over it (transparent for none); the theme's background where it has no picture.
SurfaceColours themeSurfaceUnder (juce::Rectangle<int> editorArea, juce::Colour overlay);
// The same under a component, wherever its window puts it.
SurfaceColours themeSurfaceUnder (const juce::Component& component, juce::Colour overlay);
// What a module frame fills itself with: the panel, or over a picture a veil that lets it show.
juce::Colour themeFrameFill();

// The colour to draw text in on a surface: `preferred` where it reads against all the surface
// shows, else the current theme's text or secondary text colour, else white or black.
juce::Colour readableTextColour (juce::Colour preferred, SurfaceColours surface);

// Stores the index, makes it current and tells every listener; the current index or one
// outside 0..9 changes nothing. False when it could not be stored: then nothing changes.
bool setCurrentTheme (int index);

juce::ChangeBroadcaster& getThemeChangeBroadcaster();

// Null images for themes without one. Decoded once, then shared.
juce::Image getThemeBackgroundImage (int index);
// The background picture already scaled to the editor's 1200 x 660, so repaints draw it unscaled.
juce::Image getEditorSizedThemeBackgroundImage (int index);
juce::Image getThemeTitleIcon (int index);
// The bottom bar's logo and the mask of its accent-coloured parts.
juce::Image getLogoSilverImage();
juce::Image getLogoAccentMaskImage();

juce::File getThemeSettingsFile();
