#include "ui/views/TopBar.h"

#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

TopBar::TopBar()
{
    keepKeyboardFocusAway (stageButton);
    addAndMakeVisible (stageButton);

    hoverLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    hoverLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (hoverLabel);
}

void TopBar::resized()
{
    const int W = getWidth(), H = getHeight();
    const int y = (H - 32) / 2;
    const int stageWidth = juce::jmin (W, 90);
    stageButton.setBounds (W - stageWidth, y, stageWidth, 32);
    hoverLabel.setBounds (566, 0, juce::jmax (W - 774, 0), H);
}

void TopBar::showHoverInfo (const juce::String& text)
{
    hoverLabel.setColour (juce::Label::textColourId, getTheme (getCurrentThemeIndex()).titleText);
    hoverLabel.setText (text, juce::dontSendNotification);
    hoverLabel.setVisible (true);
}

void TopBar::clearHoverInfo()
{
    hoverLabel.setVisible (false);
}
