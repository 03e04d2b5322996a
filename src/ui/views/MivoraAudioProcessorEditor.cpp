#include "ui/views/MivoraAudioProcessorEditor.h"

#include "core/UpdateChecker.h"
#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/Theme.h"

MivoraAudioProcessorEditor::MivoraAudioProcessorEditor (juce::AudioProcessor& p, EditorContext& c)
    : juce::AudioProcessorEditor (p), context (c),
      mainView (
          c, [&c] { return c.getInputLevelDb(); }, [&c] { return c.getOutputLevelDb(); }),
      updateNotice (c.getUpdateChecker(), *this)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (mainView);
    mainView.setFocusReturnTarget (this);
    getThemeChangeBroadcaster().addChangeListener (this);

    setWantsKeyboardFocus (true);
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
    repaint();
    startTimer (250);
    writeFailureWatcher.startTimer (250);
}

MivoraAudioProcessorEditor::~MivoraAudioProcessorEditor()
{
    // What the editor opened refers to it, its look-and-feel and the processor: closed first.
    mainView.closePopups();
    desktopWindows.closeAll();
    updateNotice.close();
    showingWatcher.stopTimer();
    writeFailureWatcher.stopTimer();

    getThemeChangeBroadcaster().removeChangeListener (this);
    setLookAndFeel (nullptr);
}

void MivoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int themeIndex = getCurrentThemeIndex();
    g.fillAll (getTheme (themeIndex).background);

    // At the editor's own size the pre-scaled copy draws without resampling on every repaint.
    if (getWidth() == editorWidth && getHeight() == editorHeight)
    {
        const auto scaled = getEditorSizedThemeBackgroundImage (themeIndex);
        if (scaled.isValid())
        {
            g.drawImageAt (scaled, 0, 0);
            return;
        }
    }

    const auto picture = getThemeBackgroundImage (themeIndex);
    if (picture.isValid())
        g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

bool MivoraAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const bool handled = context.getHotkeys().handleKeyPress (key, context.getValueTreeState());
    // A learn that could not be stored is told at once, where the key was pressed.
    writeFailureWatcher.timerCallback();
    return handled;
}

void MivoraAudioProcessorEditor::WriteFailureWatcher::timerCallback()
{
    juce::File failed;
    if (editor.context.getMidiLearn().takeSaveFailure())
        failed = MidiLearnEngine::getBindingsFile();
    if (editor.context.getHotkeys().takeSaveFailure())
        failed = HotkeyLearnEngine::getBindingsFile();
    if (failed != juce::File() && shown == nullptr)
        shown = showWriteFailureOver (editor, editor.desktopWindows, failed);
}

bool MivoraAudioProcessorEditor::keyStateChanged (bool)
{
    context.getHotkeys().handleKeyStateChange();
    return false;
}

void MivoraAudioProcessorEditor::resized()
{
    // A host's resize request does not change the editor.
    if (getWidth() != editorWidth || getHeight() != editorHeight)
    {
        setSize (editorWidth, editorHeight);
        return;
    }
    mainView.setBounds (getLocalBounds());
}

void MivoraAudioProcessorEditor::visibilityChanged()
{
    watchForShowing();
}

void MivoraAudioProcessorEditor::parentHierarchyChanged()
{
    watchForShowing();
}

void MivoraAudioProcessorEditor::watchForShowing()
{
    if (focusTaken || !isVisible())
        return;
    showingWatcher.triesLeft = 100;
    showingWatcher.startTimer (50);
    showingWatcher.timerCallback();
}

void MivoraAudioProcessorEditor::ShowingWatcher::timerCallback()
{
    if (editor.isShowing())
        editor.grabKeyboardFocus();
    if (editor.hasKeyboardFocus (true))
        editor.focusTaken = true;
    if (editor.focusTaken || --triesLeft <= 0)
        stopTimer();
}

void MivoraAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    lookAndFeel.applyThemeColours();
    // The framework's own widgets copy their colours when told of a new look (a selector's text
    // lives in a label of its own), and views that colour their parts hear of it the same way.
    sendLookAndFeelChange();
    repaint();
}

void MivoraAudioProcessorEditor::timerCallback()
{
    // Once the check has finished the notice has had its one chance to show.
    if (updateNotice.poll())
        stopTimer();
}
