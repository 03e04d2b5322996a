/*
 * Forwards mouse enter and exit on a control and its children to the hover target, as show and
 * clear.
 */
#include "ui/toolkit/HoverInfoAttachment.h"

HoverInfoAttachment::HoverInfoAttachment (juce::Component& t, HoverInfoTarget& h, juce::String helpText)
    : target (&t), hoverTarget (&h), text (std::move (helpText))
{
    // True also listens to every child of the control.
    target->addMouseListener (this, true);
}

HoverInfoAttachment::~HoverInfoAttachment()
{
    target->removeMouseListener (this);
}

void HoverInfoAttachment::mouseEnter (const juce::MouseEvent&)
{
    hoverTarget->showHoverInfo (text);
}

void HoverInfoAttachment::mouseExit (const juce::MouseEvent&)
{
    hoverTarget->clearHoverInfo();
}
