/*
 * Tracks the windows an owner opened on the desktop and closes them together, and opens menus and
 * call-outs in the owner's look-and-feel. add first drops entries whose window has already gone,
 * then records the new one. closeAll empties the list before it works through it. launchCallOutFor
 * measures the display under the owner, wraps content that is too tall with fitCallOutContent, and
 * registers the box with the closer as not deleted by it.
 */
#include "ui/toolkit/DesktopWindows.h"

#include <algorithm>

DesktopWindowCloser::~DesktopWindowCloser()
{
    closeAll();
}

void DesktopWindowCloser::add (juce::Component& window, bool closerDeletes)
{
    // Forget windows that already went, so a long-lived owner does not collect them.
    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const Entry& e) { return e.window == nullptr; }),
                   windows.end());
    windows.push_back ({&window, closerDeletes});
}

void DesktopWindowCloser::closeAll()
{
    // The list is moved out before the loop, so an add made while a window is closing goes into a
    // fresh list and does not disturb this iteration.
    auto closing = std::move (windows);
    windows.clear();
    for (auto& entry : closing)
    {
        if (entry.window == nullptr)
            continue;
        if (entry.closerDeletes)
        {
            entry.window.deleteAndZero();
            continue;
        }
        entry.window->setVisible (false);
        // Deleted later by its owner: it must not keep the look-and-feel that goes with ours.
        entry.window->setLookAndFeel (nullptr);
        // Ending a still-modal window with result 0 runs its modal callback, and a window entered
        // to be deleted on dismissal is then deleted by the modal machinery.
        if (entry.window->isCurrentlyModal (false))
            entry.window->exitModalState (0);
    }
}

int DesktopWindowCloser::getNumOpen() const
{
    return (int)std::count_if (windows.begin(), windows.end(), [] (const Entry& e) { return e.window != nullptr; });
}

void showMenuFor (juce::PopupMenu& menu, juce::Component& owner, std::function<void (int)> onResult)
{
    menu.setLookAndFeel (&owner.getLookAndFeel());
    // The owner may be deleted before the menu is answered; the safe pointer lets the callback see
    // that and drop the result.
    juce::Component::SafePointer<juce::Component> safe (&owner);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner),
                        [safe, onResult = std::move (onResult)] (int result)
                        {
                            if (safe != nullptr && onResult)
                                onResult (result);
                        });
}

std::unique_ptr<juce::Component> fitCallOutContent (std::unique_ptr<juce::Component> content,
                                                    juce::Rectangle<int> availableArea)
{
    // Example: a 700 px tall area gives room 660, so 800 px content is wrapped while 600 px
    // content is returned as is. A room of zero or less also returns the content unchanged.
    const int room = availableArea.getHeight() - 2 * callOutBorder;
    if (content == nullptr || content->getHeight() <= room || room <= 0)
        return content;

    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setScrollBarsShown (true, false);
    // The scroll bar's thickness is added so the bar does not cover the content's right edge. The
    // width must be read before release hands the content to the viewport.
    const int width = content->getWidth() + viewport->getScrollBarThickness();
    viewport->setViewedComponent (content.release(), true);
    viewport->setSize (width, room);
    return viewport;
}

juce::CallOutBox& launchCallOutFor (std::unique_ptr<juce::Component> content, juce::Component& owner,
                                    DesktopWindowCloser& closer)
{
    const auto target = owner.getScreenBounds();
    juce::Rectangle<int> available;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target))
        available = display->userArea;
    if (! available.isEmpty())
        content = fitCallOutContent (std::move (content), available);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), target, nullptr);
    box.setLookAndFeel (&owner.getLookAndFeel());
    // Registered as not deleted by the closer because the framework owns the call-out box.
    closer.add (box, false);
    return box;
}
