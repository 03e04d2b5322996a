/*
 * Builds the stage page, with a grid of soundboard pads, an Instrument frame below them and a
 * Vocal Effects frame in the middle column. It also computes three slot rectangles in the right
 * column, which its owner reads to place borrowed frames. Pad callbacks send presses, releases,
 * drops, file choosing and option requests to the SoundboardEngine, and a timer copies each pad's
 * playing state, name and progress back from the engine. Call-outs and dialogs are tracked so
 * closePopups can dismiss them.
 */
#include "ui/views/StageView.h"

#include "ui/toolkit/Dialogs.h"

#include "core/ParamIDs.h"
#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "soundboard/SoundboardEngine.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/EditorLayout.h"

StageView::StageView (juce::AudioProcessorValueTreeState& parameters, HoverInfoTarget& hoverTarget,
                      SoundboardEngine& engine, MidiLearnEngine& midi, HotkeyLearnEngine& hotkeys)
    : soundboard (engine), midiLearn (midi), hotkeyLearn (hotkeys),
      vocalEffectsContent (hoverTarget, parameters, midi, hotkeys),
      vocalEffectsFrame ("Vocal Effects", "Macros", {}, vocalEffectsContent, hoverTarget, ModuleFrame::titleOnly),
      instrumentContent (hoverTarget, parameters, midi),
      instrumentFrame ("Instrument", "Channel", {}, instrumentContent, hoverTarget, ModuleFrame::powerAndGain),
      controls (parameters, nullptr, &midi, &hotkeys)
{
    setOpaque (true);

    for (int i = 0; i < numPads; ++i)
    {
        auto* pad = pads.add (new SoundboardPad (i));
        addAndMakeVisible (pad);
        // Each lambda captures its pad index, so one set of member functions serves every pad.
        pad->onLoadRequest = [this, i] { importFileForPad (i); };
        pad->onFilesDropped = [this, i] (const juce::StringArray& paths)
        {
            // From a multi-file drop, only the first usable path is loaded.
            const auto path = choosePathToLoad (paths);
            if (path.isNotEmpty())
                loadFileIntoPad (i, juce::File (path));
        };
        pad->onPress = [this, i] { soundboard.triggerPad (i); };
        // The engine decides: only a HOLD pad stops on release.
        pad->onRelease = [this, i] { soundboard.releasePad (i); };
        pad->onOptionsRequest = [this, i] { showPadOptions (i); };
        // Pads already loaded show their names at once instead of waiting for the first timer
        // tick.
        if (soundboard.isPadLoaded (i))
            pad->setDisplayName (getPadDisplayName (soundboard.getPadFilePath (i)));
    }

    // The timer starts only after every pad exists, because timerCallback walks the whole array.
    startTimer (syncIntervalMs);

    addAndMakeVisible (vocalEffectsFrame);
    addAndMakeVisible (instrumentFrame);

    // RESET switches the instrument on (its default is off): what a performer wants from it here.
    using Kind = ControlTable::Kind;
    // The frame binds nothing, so its gain knob and power button are tied to their parameters
    // here; the gain row gives no reset value and no learn mode.
    controls.add ({
        {Kind::knob, instrumentFrame.gainKnob, ParamIDs::instrumentVolume, {}, std::nullopt, ValueUnit::decibels},
        {Kind::toggle,
         instrumentFrame.bypassButton,
         ParamIDs::instrumentOn,
         {},
         1.0,
         ValueUnit::percent,
         ControlTable::Learn::midiAndHotkeys},
    });
}

StageView::~StageView()
{
    // The timer is stopped first so no tick touches pads while the view is being torn down.
    stopTimer();
    // The pad options and menus refer to the engines and to this page: they go first.
    closePopups();
}

juce::String StageView::getPadDisplayName (const juce::String& path)
{
    // When no separator is found, lastIndexOf returns -1 and the name starts at 0. For
    // "/x/Kick.wav" the result is "Kick"; for "/x/.hidden" lastDot equals nameStart, so the whole
    // ".hidden" is kept; a dot only in a folder name, as in "/x.d/f", is ignored.
    const int nameStart = path.lastIndexOf (juce::File::getSeparatorString()) + 1;
    const int lastDot = path.lastIndexOfChar ('.');
    if (lastDot > nameStart)
        return path.substring (nameStart, lastDot);
    return path.substring (nameStart);
}

juce::String StageView::choosePathToLoad (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && SoundboardPad::isSupportedAudioFile (path) &&
            juce::File (path).existsAsFile())
            return path;
    return {};
}

void StageView::setFocusReturnTarget (juce::Component* component)
{
    // The focus target is passed to every part that can take focus, so each can hand focus back.
    focusReturnTarget = component;
    controls.setFocusReturnTarget (component);
    vocalEffectsContent.setFocusReturnTarget (component);
    instrumentContent.setFocusReturnTarget (component);
}

void StageView::closePopups()
{
    if (openPadOptions != nullptr)
        openPadOptions->closeHoldWarning();
    desktopWindows.closeAll();
    controls.closePopups();
    vocalEffectsContent.closePopups();
    instrumentContent.closePopups();
    vocalEffectsFrame.closePopups();
    instrumentFrame.closePopups();
}

void StageView::importFileForPad (int padIndex)
{
    // The chooser is a member so the async dialog stays alive after this returns; a new request
    // replaces the previous one.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose an audio file for Pad " + juce::String (padIndex + 1),
                                                       juce::File(), SoundboardEngine::getPadFileWildcard());
    juce::Component::SafePointer<StageView> safe (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe, padIndex] (const juce::FileChooser& chooser)
                              {
                                  // The SafePointer lets the callback notice that the view was
                                  // deleted before the dialog returned.
                                  if (safe == nullptr)
                                      return;
                                  const auto results = chooser.getResults();
                                  if (results.isEmpty())
                                      return;
                                  const auto& file = results.getReference (0);
                                  // A cancelled dialog or a vanished file leaves the pad
                                  // unchanged.
                                  if (file.getFullPathName().isEmpty() || !file.existsAsFile())
                                      return;
                                  safe->loadFileIntoPad (padIndex, file);
                              });
}

void StageView::loadFileIntoPad (int padIndex, const juce::File& file)
{
    // A file the engine cannot read, or a pad set that cannot be written, leaves the pad's sound
    // and label as they were.
    if (!soundboard.loadPadFile (padIndex, file))
    {
        // Only a failed write of the pad set shows a message; an unreadable file fails silently.
        if (soundboard.didLastStoreFail())
            showStoreFailure();
        return;
    }
    // The index is checked before the pads array is used.
    if (juce::isPositiveAndBelow (padIndex, pads.size()))
        pads[padIndex]->setDisplayName (getPadDisplayName (file.getFullPathName()));
}

void StageView::showStoreFailure()
{
    // One message at a time: a volume drag fails at every step.
    if (storeFailure == nullptr)
        storeFailure = showWriteFailureOver (*this, desktopWindows, SoundboardEngine::getSettingsFile());
}

juce::String StageView::getPadTitle (int padIndex) const
{
    const auto number = "Pad " + juce::String (padIndex + 1);
    // Pad index 2 gives "Pad 3: Kick" when loaded, or "Pad 3 (empty)" when not.
    if (juce::isPositiveAndBelow (padIndex, numPads) && soundboard.isPadLoaded (padIndex))
        return number + ": " + getPadDisplayName (soundboard.getPadFilePath (padIndex));
    return number + " (empty)";
}

void StageView::showPadOptions (int padIndex)
{
    auto panel = std::make_unique<SoundboardPadOptionsPanel>();
    panel->setPad (padIndex, getPadTitle (padIndex), &soundboard, &midiLearn, &hotkeyLearn);
    panel->setDialogOwner (*this);
    juce::Component::SafePointer<StageView> safe (this);
    panel->onHotkeyLearnStarted = [safe]
    {
        // After the call-out has gone, so the focus it held does not move on again.
        juce::MessageManager::callAsync (
            [safe]
            {
                if (safe != nullptr && safe->focusReturnTarget != nullptr)
                    safe->focusReturnTarget->grabKeyboardFocus();
            });
    };
    panel->onStoreFailed = [safe]
    {
        if (safe != nullptr)
            safe->showStoreFailure();
    };
    // The raw pointer is kept before ownership moves into the call-out, so closePopups can reach
    // the panel.
    openPadOptions = panel.get();
    // The call-out is anchored to the pad that asked for it.
    launchCallOutFor (std::move (panel), *pads[padIndex], desktopWindows);
}

void StageView::timerCallback()
{
    // Only the engine's atomics are read: the audio thread is never made to wait.
    for (int i = 0; i < pads.size(); ++i)
    {
        auto& pad = *pads.getUnchecked (i);
        pad.setPlaying (soundboard.isPadPlaying (i));
        // Names are rewritten on every tick so loads and unloads made elsewhere show up; an
        // unloaded pad gets an empty name.
        pad.setDisplayName (soundboard.isPadLoaded (i) ? getPadDisplayName (soundboard.getPadFilePath (i))
                                                       : juce::String());
        pad.setProgress (soundboard.getPadProgress (i));
    }
}

void StageView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
}

void StageView::resized()
{
    using namespace EditorLayout::StagePage;
    const int W = getWidth(), H = getHeight();
    const int w = juce::jmax (0, W - columnMargin);

    // Columns: pads and instrument, vocal effects, borrowed frames.
    const int leftWidth = juce::jmin (w, leftColumns * (w / columnDivisions));
    const int middleWidth = juce::jmin (w - leftWidth, w / columnDivisions);
    const int rightWidth = w - leftWidth - middleWidth;

    const int leftInner = juce::jmax (0, leftWidth - leftColumnTrim);
    const int padColumnWidth = leftInner / padColumns;
    for (int i = 0; i < pads.size(); ++i)
        pads[i]->setBounds (padsX + (i % padColumns) * padColumnWidth, padsY + (i / padColumns) * padRowPitch,
                            juce::jmax (0, padColumnWidth - padGap), padHeight);

    const int leftHeight = juce::jmax (0, H - 2 * instrumentInset);
    const int padsHeight = juce::jmin (leftHeight, padsAreaHeight);
    // The gap is clamped to the height under the pads area, and the instrument frame takes
    // whatever remains.
    const int gap = juce::jmin (instrumentGap, leftHeight - padsHeight);
    instrumentFrame.setBounds (instrumentInset, instrumentInset + padsHeight + gap, leftInner,
                               leftHeight - padsHeight - gap);

    const int columnHeight = juce::jmax (0, H - 2 * frameInset);
    vocalEffectsFrame.setBounds (leftWidth + frameInset, frameInset, juce::jmax (0, middleWidth - frameGap),
                                 columnHeight);

    const int x0 = leftWidth + middleWidth + frameInset;
    const int slotsWidth = juce::jmax (0, rightWidth - frameGap);
    // The Pitcher slot sits at the bottom and takes pitcherHeightShare of the column height; jmin
    // keeps it within the column.
    const int pitcherHeight = juce::jmin (columnHeight, (int)((float)columnHeight * pitcherHeightShare));
    pitcherSlot = {x0, frameInset + columnHeight - pitcherHeight, slotsWidth, pitcherHeight};
    const int above = columnHeight - pitcherHeight;
    const int upperHeight = above - juce::jmin (frameGap, above);
    const int half = slotsWidth / 2;
    // Atmosphere and Motion split the upper area in halves, each trimmed by slotGap, with clamps
    // keeping the widths non-negative.
    atmosphereSlot = {x0, frameInset, half - juce::jmin (slotGap, half), upperHeight};
    const int motionGap = juce::jmin (slotGap, slotsWidth - half);
    motionSlot = {x0 + half + motionGap, frameInset, (slotsWidth - half) - motionGap, upperHeight};
}
