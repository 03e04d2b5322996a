/*
 * Draws combo boxes, button faces, linear sliders and rotary knobs in the current theme's colours,
 * and fills the framework's colour table from the same theme. The drawing code looks the theme up
 * on every call, so outlines and accents follow a theme switch on the next repaint. Colour table
 * entries change only when applyThemeColours runs again. A slider's own fill colour, when set,
 * wins over the theme accent. Outlined shapes sit half a pixel inside their bounds so one-pixel
 * lines fall on whole pixels.
 */
#include "ui/toolkit/MivoraLookAndFeel.h"

#include "ui/toolkit/Theme.h"

static const ThemeDefinition& theme()
{
    return getTheme (getCurrentThemeIndex());
}

// A knob or slider with a module accent of its own uses it; all others the theme's.
static juce::Colour fillColourOf (const juce::Slider& slider)
{
    if (slider.isColourSpecified (juce::Slider::rotarySliderFillColourId))
        return slider.findColour (juce::Slider::rotarySliderFillColourId);
    return theme().accent;
}

// The half-pixel inset keeps a one-pixel stroke inside the bounds; sizes below one give zero
// rather than a negative width or height.
static juce::Rectangle<float> insetHalfPixel (int width, int height)
{
    return {0.5f, 0.5f, (float)juce::jmax (width - 1, 0), (float)juce::jmax (height - 1, 0)};
}

MivoraLookAndFeel::MivoraLookAndFeel()
{
    applyThemeColours();
}

void MivoraLookAndFeel::applyThemeColours()
{
    const auto& t = theme();
    setColour (juce::ResizableWindow::backgroundColourId, t.background);
    setColour (juce::Slider::thumbColourId, t.accent);
    setColour (juce::Slider::trackColourId, t.accent);
    setColour (juce::Slider::backgroundColourId, t.track);
    setColour (juce::TextButton::buttonColourId, t.panel);
    setColour (juce::TextButton::buttonOnColourId, t.buttonOn);
    setColour (juce::TextButton::textColourOffId, t.textSecondary);
    setColour (juce::TextButton::textColourOnId, t.buttonOnText);
    setColour (juce::ComboBox::backgroundColourId, t.panel);
    setColour (juce::ComboBox::outlineColourId, t.outline);
    setColour (juce::ComboBox::textColourId, t.comboText);
    setColour (juce::ComboBox::arrowColourId, t.accent);
    setColour (juce::Label::textColourId, t.textSecondary);
    setColour (juce::PopupMenu::backgroundColourId, t.panel);
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.accent.withAlpha (0.25f));
    // The framework's own defaults are white: unreadable on a light panel.
    setColour (juce::ToggleButton::textColourId, t.text);
    setColour (juce::ToggleButton::tickColourId, t.text);
    setColour (juce::ToggleButton::tickDisabledColourId, t.textDim);
    setColour (juce::Slider::textBoxTextColourId, t.text);
    setColour (juce::Slider::textBoxOutlineColourId, t.outline);
}

juce::Font MivoraLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The framework's size, made smaller only as far as the longest entry needs to fit whole.
    auto font = LookAndFeel_V4::getComboBoxFont (box);
    // Example: a 130 px box leaves 130 - 30 - 10 = 90 px for text; an entry 120 px wide at a 15 px
    // height shrinks the font to 15 × 90 / 120 = 11.25 px, unless the minimum is larger.
    const float room = (float)(box.getWidth() - comboArrowWidth - comboTextBorder);
    float widest = 0.0f;
    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (box.getItemText (i)));
    // An empty box, or one no wider than its arrow and border, keeps the framework's size.
    if (widest > room && room > 0.0f)
        font.setHeight (juce::jmax (minimumComboFontHeight, font.getHeight() * room / widest));
    return font;
}

void MivoraLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // The framework draws it at half strength; here only as faint as still reads on the box.
    const auto full = findColour (juce::ComboBox::textColourId);
    g.setColour (readableTextColour (full.withMultipliedAlpha (0.5f),
                                     plainSurface (box.findColour (juce::ComboBox::backgroundColourId))));
    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // At least one line, and as many as the label's text area fits at this font height.
    g.drawFittedText (box.getTextWhenNothingSelected(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int)((float)textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

void MivoraLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                      int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto area = insetHalfPixel (width, height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (theme().outline);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);

    // The arrow is centred in the button area the framework passes: 8 px wide and 5 px tall.
    const int cx = buttonX + buttonW / 2;
    const int cy = buttonY + buttonH / 2;
    juce::Path arrow;
    arrow.addTriangle ((float)(cx - 4), (float)(cy - 2), (float)(cx + 4), (float)(cy - 2), (float)cx, (float)(cy + 3));
    g.setColour (theme().accent);
    g.fillPath (arrow);
}

void MivoraLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto area = insetHalfPixel (button.getWidth(), button.getHeight());
    auto face = backgroundColour;
    if (down)
        face = face.darker (0.2f);
    else if (highlighted)
        face = face.brighter (0.08f);

    g.setColour (face);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (theme().outline);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
}

static void drawThumb (juce::Graphics& g, float centreX, float centreY, juce::Colour fill)
{
    // A filled circle with a ring in the background colour, which sets it apart from the bar
    // beneath.
    constexpr float r = MivoraLookAndFeel::thumbRadius;
    const juce::Rectangle<float> circle (centreX - r, centreY - r, 2.0f * r, 2.0f * r);
    g.setColour (fill);
    g.fillEllipse (circle);
    g.setColour (theme().background);
    g.drawEllipse (circle, 1.0f);
}

void MivoraLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;
    const float cx = fx + fw / 2.0f, cy = fy + fh / 2.0f;
    // Only the plain vertical style counts as vertical; every other style, two-value vertical
    // included, is drawn horizontally.
    const bool twoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    const bool vertical = style == juce::Slider::LinearVertical;
    const auto fill = fillColourOf (slider);
    const auto& t = theme();

    const auto track =
        vertical ? juce::Rectangle<float> (cx - 2.0f, fy, 4.0f, fh) : juce::Rectangle<float> (fx, cy - 2.0f, fw, 4.0f);
    g.setColour (t.track);
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (t.outline);
    g.drawRoundedRectangle (track, 2.0f, 1.0f);

    const double minimum = slider.getMinimum(), maximum = slider.getMaximum();
    const double span = maximum - minimum;

    if (twoValue)
    {
        // Linear in the value: the skew only shapes dragging. The thumbs stay 6 px from the ends.
        const double lo = span > 0.0 ? (slider.getMinValue() - minimum) / span : 0.0;
        const double hi = span > 0.0 ? (slider.getMaxValue() - minimum) / span : 1.0;
        const float left = fx + twoValueThumbInset, right = fx + fw - twoValueThumbInset;
        // Example: with an inset of 6 on a 200 px area the thumbs travel 188 px, and a value a
        // quarter of the way up the range sits at 6 + 47 = 53 px.
        const float loX = left + (float)lo * (right - left);
        const float hiX = left + (float)hi * (right - left);
        g.setColour (fill.withAlpha (0.6f));
        g.fillRoundedRectangle ({loX, cy - 2.0f, hiX - loX, 4.0f}, 2.0f);
        drawThumb (g, loX, cy, fill);
        drawThumb (g, hiX, cy, fill);
        return;
    }

    juce::Rectangle<float> bar;
    // Only a range strictly spanning zero takes this path; one that starts or ends at zero fills
    // from the start as usual.
    if (minimum < 0.0 && maximum > 0.0)
    {
        // A range around zero shows how far the value is from zero, to either side.
        const auto z = (float)((0.0 - minimum) / span);
        if (vertical)
        {
            const float zeroY = (fy + fh) - z * fh;
            bar = {cx - 2.0f, juce::jmin (sliderPos, zeroY), 4.0f, std::abs (sliderPos - zeroY)};
        }
        else
        {
            const float zeroX = fx + z * fw;
            // jmin and abs make the bar start at whichever of zero and the thumb comes first.
            bar = {juce::jmin (sliderPos, zeroX), cy - 2.0f, std::abs (sliderPos - zeroX), 4.0f};
        }
    }
    else
    {
        // Otherwise the bar fills from the bottom up to the thumb, or from the left edge to it.
        bar = vertical ? juce::Rectangle<float> (cx - 2.0f, sliderPos, 4.0f, (fy + fh) - sliderPos)
                       : juce::Rectangle<float> (fx, cy - 2.0f, sliderPos - fx, 4.0f);
    }

    g.setColour (fill.withAlpha ((juce::uint8)191));
    g.fillRoundedRectangle (bar, 2.0f);
    if (vertical)
        drawThumb (g, cx, sliderPos, fill);
    else
        drawThumb (g, sliderPos, cy, fill);
}

void MivoraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& t = theme();
    const auto fill = fillColourOf (slider);

    // The knob is drawn 3 px inside its area on every side; a 66 px square gives a 60 px box and r
    // = 30.
    const float w = (float)juce::jmax (width - 6, 0), h = (float)juce::jmax (height - 6, 0);
    const float cx = (float)x + 3.0f + w / 2.0f, cy = (float)y + 3.0f + h / 2.0f;
    const float r = juce::jmin (w, h) / 2.0f;
    // The arc line is 12 % of the radius but at least 2 px; with r = 30 it is 3.6 px, and ar =
    // 28.2 keeps the stroke's outer edge at r.
    const float lw = juce::jmax (0.12f * r, 2.0f);
    const float ar = r - lw / 2.0f;
    // Angle 0 points up and grows clockwise, which matches the sin and cos used for the pointer
    // below.
    const float angle = startAngle + proportion * (endAngle - startAngle);
    const juce::PathStrokeType stroke (lw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.addCentredArc (cx, cy, ar, ar, 0.0f, startAngle, endAngle, true);
    g.setColour (t.outline);
    g.strokePath (background, stroke);

    // At the start position, within 0.001 rad, only the outline-coloured arc shows.
    if (std::abs (angle - startAngle) > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, ar, ar, 0.0f, startAngle, angle, true);
        // A disabled knob shows its value arc in the dim text colour instead of its accent.
        g.setColour (slider.isEnabled() ? fill : t.textDim);
        g.strokePath (value, stroke);
    }

    // The inner disc leaves 3 px between itself and the arc: with r = 30 and lw = 3.6, k = 23.4.
    // Knobs too small for a disc over 2 px skip it.
    const float k = r - lw - 3.0f;
    if (k > 2.0f)
    {
        g.setColour (t.panel);
        g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
        g.setColour (t.outline);
        g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.0f);
    }

    // The pointer reaches 72 % of the disc radius, and its tip carries a faint 12 px halo under a
    // 6 px dot.
    const float p = 0.72f * k;
    const float tipX = cx + std::sin (angle) * p, tipY = cy - std::cos (angle) * p;
    g.setColour (fill);
    g.drawLine (cx, cy, tipX, tipY, 2.0f);
    g.setColour (fill.withAlpha ((juce::uint8)64));
    g.fillEllipse (tipX - 6.0f, tipY - 6.0f, 12.0f, 12.0f);
    g.setColour (fill);
    g.fillEllipse (tipX - 3.0f, tipY - 3.0f, 6.0f, 6.0f);
}
