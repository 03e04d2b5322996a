#include <gtest/gtest.h>

#include "core/JsonReader.h"
#include "core/UserSettings.h"
#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "presets/InstrumentEqPresets.h"
#include "presets/MasterPresetFiles.h"
#include "presets/MasterPresetLibrary.h"
#include "presets/ModulePresets.h"
#include "processor/MivoraAudioProcessor.h"
#include "soundboard/PadPlaybackMode.h"
#include "soundboard/PadTestRig.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>


// Instances that share the per-user lists, in one process and in two, and a process killed
// straight after a pad change: every change any of them made is in the files afterwards.
namespace
{
// One processor as a host holds it, with the user's actions on the shared lists.
struct Instance
{
    void savePreset (const juce::String& name)
    {
        ASSERT_EQ (processor.getMasterPresetLibrary().saveCurrentStateAsNewMasterPreset (name, selection),
                   MasterPresetLibrary::AddResult::added);
    }

    void favourite (const juce::String& name)
    {
        auto& library = processor.getMasterPresetLibrary();
        ASSERT_TRUE (library.selectMasterPreset (name, selection));
        ASSERT_TRUE (library.toggleFavorite());
    }

    void deletePreset (const juce::String& name)
    {
        auto& library = processor.getMasterPresetLibrary();
        ASSERT_TRUE (library.selectMasterPreset (name, selection));
        ASSERT_EQ (library.deleteSelectedPreset(), MasterPresetLibrary::DeleteResult::deleted);
    }

    // A controller learned as the audio thread captures it, then stored by the save timer.
    void learnController (const juce::String& paramID, int controller)
    {
        auto& midi = processor.getMidiLearn();
        midi.startLearningParameter (paramID);
        juce::MidiBuffer events;
        events.addEvent (juce::MidiMessage::controllerEvent (1, controller, 64), 0);
        midi.processMidi (events, processor.getValueTreeState());
        midi.timerCallback();
        ASSERT_FALSE (midi.takeSaveFailure());
    }

    void learnKey (const juce::String& paramID, int keyCode)
    {
        auto& keys = processor.getHotkeys();
        keys.startLearningParameter (paramID);
        ASSERT_TRUE (keys.handleKeyPress (juce::KeyPress (keyCode), processor.getValueTreeState()));
        ASSERT_FALSE (keys.takeSaveFailure());
    }

    MivoraAudioProcessor processor;
    ModulePresetSelection selection{processor.getValueTreeState()};
};

juce::StringArray parameterIDs (MivoraAudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->getParameterID());
    return ids;
}

juce::File writePadFile (const juce::File& folder, int n)
{
    juce::AudioBuffer<float> data (1, 4410);
    data.clear();
    data.setSample (0, 0, 0.5f);
    const auto file = folder.getChildFile ("pad " + juce::String (n) + ".wav");
    EXPECT_TRUE (test::writeWav (file, data, 44100.0, 16));
    return file;
}

juce::var fileContent (const juce::File& file)
{
    juce::var content;
    JsonReader::readFile (file, content);
    return content;
}

juce::StringArray storedPresetNames()
{
    juce::StringArray names;
    for (const auto& preset : loadUserPresets())
        names.add (preset.name);
    names.sort (false);
    return names;
}

// What the binding files hold: the target's parameter identifier -> controller number or key code.
std::map<juce::String, int> storedControllers()
{
    std::map<juce::String, int> found;
    const auto content = fileContent (MidiLearnEngine::getBindingsFile());
    if (const auto* entries = content.getArray())
        for (const auto& entry : *entries)
            found[entry["paramID"].toString()] = static_cast<int> (entry["ccOrNote"]);
    return found;
}

std::map<juce::String, int> storedKeys()
{
    std::map<juce::String, int> found;
    const auto content = fileContent (HotkeyLearnEngine::getBindingsFile());
    if (const auto* entries = content.getArray())
        for (const auto& entry : *entries)
            found[entry["paramID"].toString()] = static_cast<int> (entry["keyCode"]);
    return found;
}

// This test binary again, running one test in the role the environment gives it, with the
// per-user folder of this process.
pid_t spawnHelper (const char* testName, std::map<std::string, std::string> settings)
{
    settings["MIVORA_TEST_SHARED_HOME"] = std::getenv ("HOME");
    return test::spawnThisTest (testName, settings);
}

// In a helper: the per-user folder of the process that spawned it. False in the test itself.
bool isHelper()
{
    const auto* home = std::getenv ("MIVORA_TEST_SHARED_HOME");
    if (home == nullptr)
        return false;
    ::setenv ("HOME", home, 1);
    return true;
}

int exitStatusOf (pid_t pid)
{
    int status = -1;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

constexpr int roundsPerProcess = 4;
// Instrument-EQ changes are quick: enough of them that two processes' changes overlap.
constexpr int eqRoundsPerProcess = 100;

juce::StringArray storedInstrumentEqPresetNames()
{
    juce::StringArray names;
    for (const auto& preset : loadInstrumentEqPresets())
        names.add (preset.name);
    names.sort (false);
    return names;
}

// A helper's changes: presets, controllers, keys and pads of its own, each stored as made.
void changeAsHelperProcess()
{
    const int first = std::atoi (std::getenv ("MIVORA_TEST_SHARED_FIRST"));
    const juce::String tag (std::getenv ("MIVORA_TEST_SHARED_TAG"));
    const juce::File padFolder (juce::String (std::getenv ("MIVORA_TEST_SHARED_PADS")));

    Instance instance;
    const auto ids = parameterIDs (instance.processor);
    for (int round = 0; round < roundsPerProcess; ++round)
    {
        const int n = first + round;
        instance.savePreset (tag + " " + juce::String (round));
        instance.learnController (ids[n], 20 + n);
        instance.learnKey (ids[n], 'A' + n);
        ASSERT_TRUE (instance.processor.getSoundboard().loadPadFile (n, padFolder.getChildFile (
                                                                             "pad " + juce::String (n) + ".wav")));
        ASSERT_TRUE (instance.processor.getSoundboard().setPadGain (n, static_cast<float> (n) - 6.0f));
    }
}
} // namespace

TEST (SharedUserLists, TwoInstancesInOneProcessKeepEachOthersChanges)
{
    test::CleanUserFolder clean;
    ASSERT_TRUE (clean.folder.createDirectory().wasOk());
    const auto padA = writePadFile (clean.folder, 0);
    const auto padB = writePadFile (clean.folder, 1);

    // Both open before either changes anything: each holds the lists as they were then.
    Instance a, b;
    const auto ids = parameterIDs (a.processor);

    a.savePreset ("FromA");
    b.savePreset ("FromB");
    b.savePreset ("Gone");
    a.savePreset ("FromA"); // a name b took in the meantime is made unique against the file
    a.deletePreset ("Gone");
    a.favourite ("FromA");
    b.favourite ("Natural");
    a.learnController (ids[0], 30);
    b.learnController (ids[1], 31);
    a.learnKey (ids[2], 'A');
    b.learnKey (ids[3], 'B');
    ASSERT_TRUE (a.processor.getSoundboard().loadPadFile (0, padA));
    ASSERT_TRUE (b.processor.getSoundboard().loadPadFile (1, padB));
    ASSERT_TRUE (a.processor.getSoundboard().setPadGain (0, 4.5f));
    ASSERT_TRUE (b.processor.getSoundboard().setPadMode (1, PadPlaybackMode::loop));
    b.processor.getMidiLearn().clearParameterBinding (ids[0]); // b never held it: the file still loses it
    b.processor.getMidiLearn().timerCallback();

    EXPECT_EQ (storedPresetNames(), juce::StringArray ({"FromA", "FromA (2)", "FromB"}));
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({"FromA", "Natural"}));
    EXPECT_EQ (storedControllers(), (std::map<juce::String, int>{{ids[1], 31}}));
    EXPECT_EQ (storedKeys(), (std::map<juce::String, int>{{ids[2], 'A'}, {ids[3], 'B'}}));

    // Each instance's lists are the file's after its own change.
    EXPECT_EQ (b.processor.getMasterPresetLibrary().getUserPresets().size(), 3u);

    // Closing writes nothing over them; a new instance finds every pad.
    {
        Instance gone;
    }
    SoundboardEngine next;
    ASSERT_TRUE (test::waitForStoredPads (next));
    EXPECT_EQ (next.getPadFilePath (0), padA.getFullPathName());
    EXPECT_EQ (next.getPadGain (0), 4.5f);
    EXPECT_EQ (next.getPadFilePath (1), padB.getFullPathName());
    EXPECT_EQ (next.getPadMode (1), PadPlaybackMode::loop);
}

TEST (SharedUserLists, TwoProcessesChangingAtOnceKeepEachOthersChanges)
{
    if (isHelper())
    {
        changeAsHelperProcess();
        return;
    }

    test::CleanUserFolder clean;
    ASSERT_TRUE (clean.folder.createDirectory().wasOk());
    for (int n = 0; n < 2 * roundsPerProcess; ++n)
        writePadFile (clean.folder, n);

    const auto spawn = [&clean] (const char* tag, int first)
    {
        return spawnHelper ("SharedUserLists.TwoProcessesChangingAtOnceKeepEachOthersChanges",
                            {{"MIVORA_TEST_SHARED_TAG", tag},
                             {"MIVORA_TEST_SHARED_FIRST", std::to_string (first)},
                             {"MIVORA_TEST_SHARED_PADS", clean.folder.getFullPathName().toStdString()}});
    };
    const pid_t helpers[] = {spawn ("One", 0), spawn ("Two", roundsPerProcess)};
    ASSERT_GT (helpers[0], 0);
    ASSERT_GT (helpers[1], 0);
    EXPECT_EQ (exitStatusOf (helpers[0]), 0);
    EXPECT_EQ (exitStatusOf (helpers[1]), 0);

    MivoraAudioProcessor processor;
    const auto ids = parameterIDs (processor);
    juce::StringArray presets;
    std::map<juce::String, int> controllers, keys;
    for (const auto* tag : {"One", "Two"})
        for (int round = 0; round < roundsPerProcess; ++round)
            presets.add (juce::String (tag) + " " + juce::String (round));
    for (int n = 0; n < 2 * roundsPerProcess; ++n)
    {
        controllers[ids[n]] = 20 + n;
        keys[ids[n]] = 'A' + n;
    }
    presets.sort (false);
    EXPECT_EQ (storedPresetNames(), presets);
    EXPECT_EQ (storedControllers(), controllers);
    EXPECT_EQ (storedKeys(), keys);

    auto& pads = processor.getSoundboard();
    ASSERT_TRUE (test::waitForStoredPads (pads));
    for (int n = 0; n < 2 * roundsPerProcess; ++n)
    {
        EXPECT_TRUE (pads.isPadLoaded (n)) << n;
        EXPECT_EQ (pads.getPadGain (n), static_cast<float> (n) - 6.0f) << n;
    }
}

// Two editors in two processes saving instrument-EQ presets and storing last-used bands (as a
// category change does) at the same moment, each from the list it read before: all of both stay.
TEST (SharedUserLists, TwoProcessesChangingInstrumentEqListsKeepEachOthersChanges)
{
    if (isHelper())
    {
        const juce::String tag (std::getenv ("MIVORA_TEST_SHARED_TAG"));
        const juce::File start (juce::String (std::getenv ("MIVORA_TEST_SHARED_START")));
        auto presets = loadInstrumentEqPresets();
        // Both begin together, so that their changes overlap.
        ASSERT_TRUE (test::waitUntil ([&start] { return start.exists(); }, 30000));
        for (int round = 0; round < eqRoundsPerProcess; ++round)
        {
            const auto name = tag + " " + juce::String (round);
            const InstrumentEqGains gains{(float)round, 1, 2, 3, 4, 5, 6};
            ASSERT_TRUE (storeNewInstrumentEqPreset ({name, "Bass", gains}, presets));
            ASSERT_TRUE (saveInstrumentEqLastUsed (name, gains));
        }
        return;
    }

    test::CleanUserFolder clean;
    ASSERT_TRUE (clean.folder.createDirectory().wasOk());
    const auto start = clean.folder.getParentDirectory().getChildFile ("helpers-start");
    start.deleteFile();
    const auto spawn = [&start] (const char* tag)
    {
        return spawnHelper (
            "SharedUserLists.TwoProcessesChangingInstrumentEqListsKeepEachOthersChanges",
            {{"MIVORA_TEST_SHARED_TAG", tag}, {"MIVORA_TEST_SHARED_START", start.getFullPathName().toStdString()}});
    };
    const pid_t helpers[] = {spawn ("One"), spawn ("Two")};
    ASSERT_GT (helpers[0], 0);
    ASSERT_GT (helpers[1], 0);
    test::runMessageLoop (300);
    start.create();
    EXPECT_EQ (exitStatusOf (helpers[0]), 0);
    EXPECT_EQ (exitStatusOf (helpers[1]), 0);
    start.deleteFile();

    juce::StringArray names;
    for (const auto* tag : {"One", "Two"})
        for (int round = 0; round < eqRoundsPerProcess; ++round)
        {
            const auto name = juce::String (tag) + " " + juce::String (round);
            names.add (name);
            EXPECT_EQ (loadInstrumentEqLastUsed (name)[0], (float)round) << name;
        }
    names.sort (false);
    EXPECT_EQ (storedInstrumentEqPresetNames(), names);
    const auto lastUsed = fileContent (getInstrumentEqLastUsedFile());
    ASSERT_NE (lastUsed.getDynamicObject(), nullptr);
    EXPECT_EQ (lastUsed.getDynamicObject()->getProperties().size(), 2 * eqRoundsPerProcess);
}

// The pad set is on the disk as soon as a change returns: a process killed with SIGKILL right
// after it (a host crash, a power cut) has lost nothing.
TEST (SharedUserLists, APadChangeSurvivesAKillStraightAfterIt)
{
    if (isHelper())
    {
        const juce::File pad (juce::String (std::getenv ("MIVORA_TEST_SHARED_PAD")));
        const juce::File ready (juce::String (std::getenv ("MIVORA_TEST_SHARED_READY")));
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadPadFile (5, pad));
        ASSERT_TRUE (engine.setPadMode (5, PadPlaybackMode::hold));
        ASSERT_TRUE (engine.setPadGain (5, -3.0f));
        ready.create();
        for (;;)
            ::pause(); // killed here, the engine never destroyed
    }

    test::CleanUserFolder clean;
    ASSERT_TRUE (clean.folder.createDirectory().wasOk());
    const auto pad = writePadFile (clean.folder, 5);
    const auto ready = clean.folder.getParentDirectory().getChildFile ("helper-ready");
    ready.deleteFile();

    const pid_t helper = spawnHelper ("SharedUserLists.APadChangeSurvivesAKillStraightAfterIt",
                                      {{"MIVORA_TEST_SHARED_PAD", pad.getFullPathName().toStdString()},
                                       {"MIVORA_TEST_SHARED_READY", ready.getFullPathName().toStdString()}});
    ASSERT_GT (helper, 0);
    const bool changed = test::waitUntil ([&ready] { return ready.exists(); }, 30000);
    ::kill (helper, SIGKILL);
    int status = 0;
    ::waitpid (helper, &status, 0);
    ready.deleteFile();
    ASSERT_TRUE (changed) << "the helper never made its change";
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);

    SoundboardEngine next;
    ASSERT_TRUE (test::waitForStoredPads (next));
    EXPECT_EQ (next.getPadFilePath (5), pad.getFullPathName());
    EXPECT_EQ (next.getPadMode (5), PadPlaybackMode::hold);
    EXPECT_EQ (next.getPadGain (5), -3.0f);
}
