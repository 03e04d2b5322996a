#include "ui/toolkit/RightClickReset.h"

#include "ui/toolkit/RightClickPopupContent.h"
#include "ui/toolkit/RightClickSlider.h"

struct RightClickReset::OpenPopup
{
    std::unique_ptr<RightClickPopupContent> content;
    std::unique_ptr<juce::CallOutBox> box;
    int serial = 0;

    ~OpenPopup()
    {
        // The box refers to its content: it goes first.
        box.reset();
        content.reset();
    }
};

void RightClickReset::keepSliderClicksForMenu (juce::Slider& slider)
{
    slider.setPopupMenuEnabled (false);
    slider.setDoubleClickReturnValue (false, 0.0);
}

RightClickReset::RightClickReset (juce::Component& t, std::function<void()> reset)
    : RightClickReset (t, std::move (reset), nullptr, nullptr, {})
{
}

RightClickReset::RightClickReset (juce::Component& t, std::function<void()> reset, MidiLearnEngine* midi,
                                  const juce::String& id)
    : RightClickReset (t, std::move (reset), midi, nullptr, id)
{
}

RightClickReset::RightClickReset (juce::Component& t, std::function<void()> reset, MidiLearnEngine* midi,
                                  HotkeyLearnEngine* hotkeys, const juce::String& id)
    : target (&t), onReset (std::move (reset)), midiEngine (midi), hotkeyEngine (hotkeys), paramID (id),
      alive (std::make_shared<RightClickReset*> (this))
{
    if (auto* slider = dynamic_cast<juce::Slider*> (target))
    {
        // A framework slider would move its parameter on a right press: use RightClickSlider.
        jassert (dynamic_cast<RightClickSlider*> (slider) != nullptr);
        keepSliderClicksForMenu (*slider);
    }
    target->addMouseListener (this, false);
}

RightClickReset::~RightClickReset()
{
    alive.reset();
    closePopup();
    target->removeMouseListener (this);
}

void RightClickReset::setFocusReturnTarget (juce::Component* component)
{
    focusReturnTarget = component;
}

juce::CallOutBox* RightClickReset::getOpenCallOut() const noexcept
{
    return popup != nullptr ? popup->box.get() : nullptr;
}

RightClickPopupContent* RightClickReset::getOpenContent() const noexcept
{
    return popup != nullptr ? popup->content.get() : nullptr;
}

void RightClickReset::closePopup()
{
    popup.reset();
}

void RightClickReset::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;

    if (auto* slider = dynamic_cast<juce::Slider*> (target))
    {
        // A plain slider may still have moved with the press; a RightClickSlider never does.
        // Only a value that really moved is written back, through the slider's listeners, so
        // an attached parameter returns too.
        const double before = slider->getValue();
        juce::Component::SafePointer<juce::Slider> safe (slider);
        juce::MessageManager::callAsync (
            [safe, before]
            {
                if (safe != nullptr && safe->getValue() != before)
                    safe->setValue (before, juce::sendNotificationSync);
            });
    }

    closePopup();
    auto opened = std::make_unique<OpenPopup>();
    opened->content = std::make_unique<RightClickPopupContent> (onReset, midiEngine, hotkeyEngine, paramID);
    opened->box = std::make_unique<juce::CallOutBox> (*opened->content, target->getScreenBounds(), nullptr);
    // A desktop window has no parent to inherit from: it would get the framework's default look.
    opened->box->setLookAndFeel (&target->getLookAndFeel());
    opened->box->setVisible (true);

    const int which = opened->serial = ++popupsOpened;
    std::weak_ptr<RightClickReset*> watch (alive);
    opened->box->enterModalState (true,
                                  juce::ModalCallbackFunction::create (
                                      [watch, which] (int)
                                      {
                                          if (auto self = watch.lock())
                                              (*self)->popupClosed (which);
                                      }),
                                  false);
    popup = std::move (opened);
}

void RightClickReset::popupClosed (int which)
{
    // A late callback of a popup already replaced or closed does nothing.
    if (popup == nullptr || popup->serial != which)
        return;

    const bool returnFocus = popup->content->startedHotkeyLearn();
    popup.reset();
    if (returnFocus && focusReturnTarget != nullptr)
        focusReturnTarget->grabKeyboardFocus();
}
