/*
 * Builds the rounded frame around a module panel. The header holds the title and kind labels, with
 * an optional power button and gain knob at the right and an optional preset row of step buttons
 * below. The borrowed panel fills the rest. The constructor adds every part as a child but shows
 * only those the Parts flags select, and those const flags decide what resized() lays out. Label
 * colours are recomputed from the theme and from the surface under each label on resize, move,
 * reparenting and theme broadcasts. The destructor unregisters from the broadcaster and detaches
 * the panel, which its owner keeps.
 */
#include "ui/views/ModuleFrame.h"

#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

ModuleFrame::ModuleFrame (const juce::String& title, const juce::String& kind, const juce::StringArray& presetNames,
                          juce::Component& panel, HoverInfoTarget& hoverTarget, Parts parts)
    : content (&panel), showBypass (parts.powerButton), showGain (parts.gainKnob), showPresetSelector (parts.presetRow)
{
    const auto& theme = getTheme (getCurrentThemeIndex());

    // Learned hotkeys must keep reaching the editor after any click in the frame.
    for (juce::Component* c : {(juce::Component*)&presetSelector, (juce::Component*)&prevButton,
                               (juce::Component*)&nextButton, (juce::Component*)&bypassButton})
        keepKeyboardFocusAway (*c);

    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (EditorLayout::Fonts::frameTitle, juce::Font::plain));
    titleLabel.setColour (juce::Label::textColourId, theme.text);
    addAndMakeVisible (titleLabel);

    kindLabel.setText (kind, juce::dontSendNotification);
    kindLabel.setFont (juce::Font (EditorLayout::Fonts::frameKind, juce::Font::plain));
    kindLabel.setColour (juce::Label::textColourId, theme.textSecondary);
    addAndMakeVisible (kindLabel);

    if (showPresetSelector)
    {
        // Item IDs are the 1-based positions because ComboBox keeps ID 0 for no selection; three
        // names get IDs 1, 2 and 3.
        for (int i = 0; i < presetNames.size(); ++i)
            presetSelector.addItem (presetNames[i], i + 1);
        // The first preset is selected without notification, so the owner receives no change while
        // the frame is being built.
        presetSelector.setSelectedId (1, juce::dontSendNotification);
        presetSelector.setColour (juce::ComboBox::textColourId, theme.comboText);
        addAndMakeVisible (presetSelector);

        prevButton.setTooltip ("Previous preset");
        prevButton.onClick = [this] { stepPreset (-1); };
        nextButton.setTooltip ("Next preset");
        nextButton.onClick = [this] { stepPreset (+1); };
        addAndMakeVisible (prevButton);
        addAndMakeVisible (nextButton);
    }
    else
    {
        // Parts that are left out still become children, so the public members remain components
        // the owner can attach to, but they are never made visible.
        addChildComponent (presetSelector);
        addChildComponent (prevButton);
        addChildComponent (nextButton);
    }

    if (showBypass)
    {
        addAndMakeVisible (bypassButton);
        // Hover attachments exist only for the parts that are shown, and they sit in unique_ptrs
        // so the destructor can release them in a fixed order.
        bypassHover = std::make_unique<HoverInfoAttachment> (bypassButton, hoverTarget, "Bypass " + title);
    }
    else
    {
        addChildComponent (bypassButton);
    }

    if (showGain)
    {
        addAndMakeVisible (gainKnob);
        // The caption asks for the surface under the knob's label each time it recolours, falling
        // back on the frame fill.
        gainKnob.setCaptionSurface ([this] { return themeSurfaceUnder (gainKnob.label, themeFrameFill()); });
        gainHover = std::make_unique<HoverInfoAttachment> (gainKnob, hoverTarget,
                                                           title + " gain -- post-effect trim, rarely needed");
        gainReset = std::make_unique<RightClickReset> (gainKnob.slider,
                                                       [this]
                                                       {
                                                           auto& s = gainKnob.slider;
                                                           // Right-click puts the slider at the midpoint of its
                                                           // range, so a range of -24 to +24 gives 0; the
                                                           // asynchronous notification reaches listeners after
                                                           // this callback returns.
                                                           s.setValue ((s.getMinimum() + s.getMaximum()) / 2.0,
                                                                       juce::sendNotificationAsync);
                                                       });
    }
    else
    {
        addChildComponent (gainKnob);
    }

    addAndMakeVisible (*content);
    getThemeChangeBroadcaster().addChangeListener (this);
}

ModuleFrame::~ModuleFrame()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    // The attachments are released in this order while the knob and button they were built on
    // still exist.
    gainReset.reset();
    gainHover.reset();
    bypassHover.reset();
    // The panel belongs to the owner; it must not keep a deleted parent.
    if (content->getParentComponent() == this)
        removeChildComponent (content);
}

void ModuleFrame::setGainVisible (bool shouldBeVisible)
{
    // Only a frame built with a gain knob can toggle it, and an unchanged value returns before any
    // relayout.
    if (!showGain || gainVisible == shouldBeVisible)
        return;
    gainVisible = shouldBeVisible;
    gainKnob.setVisible (gainVisible);
    // Relayout is needed because the title width depends on whether the knob takes header space.
    resized();
}

void ModuleFrame::setAccentColour (juce::Colour colour)
{
    // With alpha 0, paint falls back to the theme outline.
    accentColour = colour;
    repaint();
}

void ModuleFrame::stepPreset (int delta)
{
    const int n = presetSelector.getNumItems();
    if (n == 0)
        return;

    int i = presetSelector.getSelectedItemIndex();
    // Nothing selected (a master preset emptied the selector): "<" starts from the last entry, ">" from the first.
    if (i < 0)
        i = delta < 0 ? n : -1;
    // Adding n before the second modulo keeps the index non-negative, because % can return a
    // negative value: with n=4, i=0 and delta=-1, -1 % 4 is -1, plus 4 is 3, and 3 % 4 is 3 (the
    // last entry); with i=3 and delta=+1 the result wraps to 0.
    const int next = ((i + delta) % n + n) % n;
    // The owner's change handler applies the preset later, from the asynchronous notification.
    presetSelector.setSelectedId (presetSelector.getItemId (next), juce::sendNotificationAsync);
}

void ModuleFrame::closePopups()
{
    // gainReset is created only when the gain knob is shown.
    if (gainReset != nullptr)
        gainReset->closePopup();
}

void ModuleFrame::paint (juce::Graphics& g)
{
    const int themeIndex = getCurrentThemeIndex();
    const auto& theme = getTheme (themeIndex);

    // Over a picture the frame lets it show through.
    g.setColour (themeFrameFill());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float)EditorLayout::Frame::cornerRadius);

    g.setColour (accentColour.getAlpha() != 0 ? accentColour : theme.outline);
    // The outline is inset half a pixel so the 1-pixel stroke lands on whole pixels inside the
    // bounds; jmax keeps the size non-negative for a zero-size frame.
    g.drawRoundedRectangle (0.5f, 0.5f, (float)juce::jmax (getWidth() - 1, 0), (float)juce::jmax (getHeight() - 1, 0),
                            (float)EditorLayout::Frame::cornerRadius, 1.0f);

    const auto icon = getThemeTitleIcon (themeIndex);
    if (icon.isValid())
    {
        // The icon follows the measured width of the title text, not the label's full width, and
        // is vertically centred on the label.
        const int textWidth = (int)titleLabel.getFont().getStringWidthFloat (titleLabel.getText());
        using EditorLayout::Frame::titleIconGap, EditorLayout::Frame::titleIconSize;
        const int x = titleLabel.getX() + textWidth + titleIconGap;
        const int y = titleLabel.getY() + titleLabel.getHeight() / 2 - titleIconSize / 2;
        g.setColour (theme.accent);
        // The final true fills the image's alpha with the current colour, so the icon is drawn in
        // the theme accent.
        g.drawImage (icon, x, y, titleIconSize, titleIconSize, 0, 0, icon.getWidth(), icon.getHeight(), true);
    }
}

void ModuleFrame::resized()
{
    using namespace EditorLayout::Frame;
    const int W = juce::jmax (getWidth() - 2 * padding, 0);
    const int H = juce::jmax (getHeight() - 2 * padding, 0);

    // The header is cut to the available height, so a short frame squeezes the header rather than
    // going negative.
    const int h = juce::jmin (H, headerHeight);
    int remainingHeight = H - h;
    int y = padding + h;
    int rest = W;

    if (showBypass)
    {
        // Parts are taken from the right end of rest, and every cut is clamped by jmin. A narrow
        // frame therefore drives rest to zero and never below: for example, W=100 with a 20-pixel
        // button and a 6-pixel gap leaves rest at 74.
        const int b = juce::jmin (rest, powerButtonSize);
        bypassButton.setBounds (padding + rest - b + (b - powerButtonSize) / 2, padding + (h - powerButtonSize) / 2,
                                powerButtonSize, powerButtonSize);
        rest -= b;
        rest -= juce::jmin (rest, powerGap);
    }

    // The knob takes width only while it is shown; hiding it gives that width back to the title.
    if (showGain && gainVisible)
    {
        const int g = juce::jmin (rest, gainKnobWidth);
        gainKnob.setBounds (padding + rest - g, padding, g, h);
        rest -= g;
    }

    const int titleRowHeight = juce::jmin (h, titleHeight);
    // Title and kind get whatever width the right-hand parts left.
    titleLabel.setBounds (padding, padding, rest, titleRowHeight);
    kindLabel.setBounds (padding, padding + titleRowHeight, rest, juce::jmin (h - titleRowHeight, kindHeight));

    if (showPresetSelector)
    {
        // The preset row sits below the header, and its gap and height are each clamped to what
        // remains.
        const int gap = juce::jmin (remainingHeight, presetRowGap);
        const int r = juce::jmin (remainingHeight - gap, presetRowHeight);
        const int rowY = y + gap;

        int x = padding, row = W;
        const int prevWidth = juce::jmin (row, presetStepWidth);
        prevButton.setBounds (x, rowY, prevWidth, r);
        x += prevWidth;
        row -= prevWidth;
        const int gapAfterPrev = juce::jmin (row, presetStepGap);
        x += gapAfterPrev;
        row -= gapAfterPrev;
        const int nextWidth = juce::jmin (row, presetStepWidth);
        // Prev sits at the left edge and next at the right end of the row; the selector fills the
        // space between them with presetStepGap on each side.
        nextButton.setBounds (x + row - nextWidth, rowY, nextWidth, r);
        row -= nextWidth;
        row -= juce::jmin (row, presetStepGap);
        presetSelector.setBounds (x, rowY, row, r);

        y = rowY + r;
        remainingHeight -= gap + r;
    }

    const int gap = juce::jmin (remainingHeight, panelGap);
    // The panel takes the full inner width and all the height left under the header and the preset
    // row.
    content->setBounds (padding, y + gap, W, remainingHeight - gap);
    // The readable colour depends on where the labels now sit, so it is refreshed after every
    // layout.
    applyTextColours();
}

void ModuleFrame::moved()
{
    applyTextColours();
}

void ModuleFrame::parentHierarchyChanged()
{
    applyTextColours();
}

void ModuleFrame::applyTextColours()
{
    // Over a picture what lies beneath depends on where the frame is.
    const auto& theme = getTheme (getCurrentThemeIndex());
    const auto fill = themeFrameFill();
    // Each label's theme colour and the surface beneath that label are both passed to
    // readableTextColour.
    titleLabel.setColour (juce::Label::textColourId,
                          readableTextColour (theme.text, themeSurfaceUnder (titleLabel, fill)));
    kindLabel.setColour (juce::Label::textColourId,
                         readableTextColour (theme.textSecondary, themeSurfaceUnder (kindLabel, fill)));
    // Only a frame with a gain knob has a caption to refresh.
    if (showGain)
        gainKnob.refreshCaptionColour();
}

void ModuleFrame::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& theme = getTheme (getCurrentThemeIndex());
    applyTextColours();
    // The combo text colour is outside applyTextColours, so it is reset here.
    presetSelector.setColour (juce::ComboBox::textColourId, theme.comboText);
    repaint();
}
