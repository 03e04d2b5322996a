#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// What an owner (the editor, a view) opened on the desktop: call-outs, alert windows and
// panels refer to things the owner or the processor own, so they close when the owner
// goes. Only safe pointers are kept; a window that closed by itself is simply skipped.
class DesktopWindowCloser final
{
public:
    DesktopWindowCloser() = default;
    ~DesktopWindowCloser();

    // closerDeletes: nobody else owns the window, closing deletes it. Otherwise (a window
    // entered modally to be deleted when dismissed, a call-out owned by the framework)
    // closing ends its modal state and hides it, and its owner deletes it.
    void add (juce::Component& window, bool closerDeletes);
    void closeAll();
    int getNumOpen() const;

private:
    struct Entry
    {
        juce::Component::SafePointer<juce::Component> window;
        bool closerDeletes;
    };
    std::vector<Entry> windows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopWindowCloser)
};

// Shows a menu in the owner's look-and-feel (a menu on the desktop has no parent to inherit
// it from); onResult runs only while the owner still exists.
void showMenuFor (juce::PopupMenu& menu, juce::Component& owner, std::function<void (int)> onResult);

// The margin a call-out keeps around its content (the look-and-feel's border).
constexpr int callOutBorder = 20;

// Content taller than the screen area it must fit in (a small laptop screen) goes into a
// viewport that scrolls, so every control, "Done" included, stays reachable.
std::unique_ptr<juce::Component> fitCallOutContent (std::unique_ptr<juce::Component> content,
                                                    juce::Rectangle<int> availableArea);

// A call-out on the desktop pointing at the owner, in the owner's look-and-feel, closed by
// the closer at the latest.
juce::CallOutBox& launchCallOutFor (std::unique_ptr<juce::Component> content, juce::Component& owner,
                                    DesktopWindowCloser& closer);
