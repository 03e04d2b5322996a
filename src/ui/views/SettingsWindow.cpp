/*
 * Manages one self-owning settings window through a SafePointer the caller holds.
 * openOrBringToFront reuses a live window or creates one, while closeIfOpen and the close button
 * both delete it, which nulls the pointer. The window installs its own look-and-feel and follows
 * theme broadcasts while open. Its owned Content shows a column of radio tab buttons and, beside
 * them, one page at a time.
 */
#include "ui/views/SettingsWindow.h"

#include "processor/EditorContext.h"
#include "ui/toolkit/Theme.h"

SettingsWindow& SettingsWindow::openOrBringToFront (EditorContext& context,
                                                    juce::Component::SafePointer<SettingsWindow>& window)
{
    // A SafePointer turns null once its window is deleted, so a closed window is created anew
    // here.
    if (window != nullptr)
    {
        window->toFront (true);
        return *window;
    }

    // No one holds ownership; the window deletes itself in closeButtonPressed or through
    // closeIfOpen.
    auto* created = new SettingsWindow (context);
    created->setSize (contentWidth, contentHeight);
    created->centreWithSize (contentWidth, contentHeight);
    window = created;
    return *created;
}

void SettingsWindow::closeIfOpen (juce::Component::SafePointer<SettingsWindow>& window)
{
    // Deleting a null pointer does nothing, so this has no effect when no window is open.
    delete window.getComponent();
    window = nullptr;
}

SettingsWindow::SettingsWindow (EditorContext& context)
    : juce::DocumentWindow ("MIVORA Settings", getTheme (getCurrentThemeIndex()).background,
                            juce::DocumentWindow::closeButton, true)
{
    // Not inside the editor, so it has no look-and-feel to inherit.
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.applyThemeColours();
    getThemeChangeBroadcaster().addChangeListener (this);

    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // The window deletes the content, and true resizes the window to fit it.
    setContentOwned (new Content (context), true);
    centreWithSize (contentWidth, contentHeight);
    setVisible (true);
}

SettingsWindow::~SettingsWindow()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    // The pages (and a pending chooser) go before the look-and-feel they are drawn with.
    clearContentComponent();
    // The look-and-feel is detached before that member is destroyed.
    setLookAndFeel (nullptr);
}

void SettingsWindow::closeButtonPressed()
{
    // After this the caller's SafePointer reads null.
    delete this;
}

void SettingsWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Follows the theme while open, as the editor does.
    lookAndFeel.applyThemeColours();
    setBackgroundColour (getTheme (getCurrentThemeIndex()).background);
    auto& content = getContent();
    // The pages do not follow the theme on their own, so each is recoloured explicitly.
    content.generalPage.applyThemeColours();
    content.aboutPage.applyThemeColours();
    content.repaint();
    repaint();
}

//==============================================================================
SettingsWindow::Content::Content (EditorContext& context)
    : generalPage (context), aboutPage (context.getUpdateChecker())
{
    addTab ("General", generalPage);
    addTab ("About", aboutPage);

    // The first tab is toggled silently to match page 0 shown below.
    tabButtons.getFirst()->setToggleState (true, juce::dontSendNotification);
    setSize (contentWidth, contentHeight);
    showPage (0);
}

void SettingsWindow::Content::addTab (const juce::String& name, juce::Component& page)
{
    // The index is taken before the page is added, so it matches the page's position: General is 0
    // and About is 1.
    const int index = pages.size();
    auto* tab = tabButtons.add (new juce::TextButton (name));
    tab->setClickingTogglesState (true);
    // A shared radio group untoggles the other tabs when one is clicked.
    tab->setRadioGroupId (1);
    tab->onClick = [this, index] { showPage (index); };
    addAndMakeVisible (tab);

    pages.add (&page);
    // Pages start hidden until showPage picks one.
    addChildComponent (page);
}

void SettingsWindow::Content::showPage (int index)
{
    currentPage = index;
    // Only the chosen page becomes visible, and an out-of-range index hides them all.
    for (int i = 0; i < pages.size(); ++i)
        pages.getUnchecked (i)->setVisible (i == index);
    resized();
}

void SettingsWindow::Content::paint (juce::Graphics& g)
{
    g.fillAll (getTheme (getCurrentThemeIndex()).background);
}

void SettingsWindow::Content::resized()
{
    using namespace EditorLayout::SettingsWindowTabs;

    const int columnWidth = juce::jmin (tabColumnWidth, getWidth());
    auto column = getLocalBounds().withWidth (columnWidth);
    for (int i = 0; i < tabButtons.size(); ++i)
    {
        // Tab i sits at tabY + tabPitch·i, and intersecting with the column clips any tab that
        // would spill past it.
        const juce::Rectangle<int> slot (tabX, tabY + tabPitch * i, juce::jmax (0, columnWidth - 2 * tabX), tabHeight);
        tabButtons.getUnchecked (i)->setBounds (slot.getIntersection (column));
    }

    const juce::Rectangle<int> pageArea (columnWidth, 0, getWidth() - columnWidth, getHeight());
    // Only the visible page is laid out; hidden pages keep their old bounds.
    if (juce::isPositiveAndBelow (currentPage, pages.size()))
        pages.getUnchecked (currentPage)->setBounds (pageArea);
}
