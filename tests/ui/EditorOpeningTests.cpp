#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "presets/FactoryPresets.h"
#include "presets/ModulePresets.h"
#include "presets/PresetOperations.h"
#include "ui/EditorTestSupport.h"
#include "ui/views/SettingsWindow.h"

// Opening the editor, on any of its pages, writes no parameter: what the host set stays, and a
// host recording Touch or Latch automation records nothing. The standalone's launch preset is the
// one write, as its editor is built.
namespace
{
// Every value and gesture each parameter reports, and every one the host hears, by identifier:
// "v" a value, "[" and "]" a gesture, and "V", "<", ">" the same as the host hears them.
struct WriteRecorder final : juce::AudioProcessorParameter::Listener, juce::AudioProcessorListener
{
    explicit WriteRecorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
        processor.addListener (this);
    }
    ~WriteRecorder() override
    {
        processor.removeListener (this);
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { note (index, "v"); }
    void parameterGestureChanged (int index, bool starting) override { note (index, starting ? "[" : "]"); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note (index, "V"); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index, "<"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index, ">"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void note (int index, const char* event)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        events[parameter != nullptr ? parameter->getParameterID() : juce::String (index)] += event;
    }
    // "id: events" per written parameter; empty when nothing was written.
    juce::String describe() const
    {
        juce::StringArray lines;
        for (const auto& [id, what] : events)
            lines.add (id + ": " + what);
        return lines.joinIntoString ("; ");
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, juce::String> events;
};

std::vector<float> snapshot (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

SettingsWindow* findSettingsWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<SettingsWindow*> (desktop.getComponent (i)))
            return window;
    return nullptr;
}

// Shows the editor and goes through every page the way a user does: the stage, the instrument EQ
// and preamp pages from the stage's right clicks, back to the module page, then the settings
// window's General and About pages. Each page gets the time for its timers to run.
void openEveryPage (uitest::OpenEditor& open)
{
    auto& v = open.view();
    open.putOnDesktop ({-3000, -3000});
    uitest::runMessageLoop (200);

    const auto clickStage = [&] (const std::function<bool()>& arrived)
    {
        v.topBar.stageButton.triggerClick();
        EXPECT_TRUE (uitest::runMessageLoopUntil (arrived));
        uitest::runMessageLoop (150);
    };
    clickStage ([&] { return v.stageView.isVisible(); });
    v.stageView.instrumentContent.eqButton.onRightClick();
    EXPECT_TRUE (v.instrumentEqView.isVisible());
    uitest::runMessageLoop (150);
    clickStage ([&] { return v.stageView.isVisible(); });
    v.stageView.instrumentContent.preampButton.onRightClick();
    EXPECT_TRUE (v.instrumentPreampView.isVisible());
    uitest::runMessageLoop (150);
    clickStage ([&] { return v.stageView.isVisible(); });
    clickStage ([&] { return !v.stageView.isVisible() && v.controlFrame.isVisible(); });

    v.topBar.settingsButton.triggerClick();
    ASSERT_TRUE (uitest::runMessageLoopUntil ([] { return findSettingsWindow() != nullptr; }));
    auto* window = findSettingsWindow();
    window->setTopLeftPosition (-3000, -3000);
    uitest::runMessageLoop (150);
    for (int page : {1, 0})
    {
        window->getContent().tabButtons[page]->triggerClick();
        EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return window->getContent().getCurrentPage() == page; }));
        uitest::runMessageLoop (150);
    }
}

// The host's part of a recorder's events, in the form GestureHost reads.
juce::String hostHeard (const juce::String& events)
{
    return events.retainCharacters ("V<>").replaceCharacters ("V<>", "v[]");
}

void setParams (MivoraAudioProcessor& p, const std::vector<std::pair<const char*, float>>& values)
{
    for (const auto& [id, value] : values)
        test::setParam (p, id, value);
}
} // namespace

// A fresh instance and ones whose values a host moved, some to where no control's step or list
// would put them: building the editor, going through every page and closing it writes nothing,
// not even a gesture, and every value reads back as it was.
TEST (EditorOpening, PlugInEditorWritesNoParameterOnAnyPage)
{
    UI_NEEDS_DISPLAY();
    const auto everyParameterAt = [] (float normalised)
    {
        return [normalised] (MivoraAudioProcessor& p)
        {
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (normalised);
        };
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, float>> hostValues;
        std::function<void (MivoraAudioProcessor&)> moveAll = {};
    } rows[] = {
        {"fresh instance", {}},
        {"values a host set",
         {
             {"atmosphere_reverb_decay", 5.0f},
             {"control_compressor_curve", 3.0f}, // "Dual Drive"
             {"atmosphere_reverb_curve", 13.0f}, // "Cathedral"
             {"character_eq_curve", 5.0f},
             {"power_preset_type", 4.0f},
             {"motion_preset_type", 2.0f},
             {"control_compressor_macro", 63.0f},
             {"pitcher_key", 7.0f},
             {"pitcher_scale", 1.0f},
             {"instrument_eq_category", 3.0f},
             {"instrument_eq_band2_gain", -4.5f},
             {"instrument_reverb_algorithm", 2.0f},
             {"instrument_preamp_bass", 7.0f},
             {"stage_spooky_on", 1.0f},
         }},
        {"every parameter at 0.37 of its range", {}, everyParameterAt (0.37f)},
        {"every parameter at the top of its range", {}, everyParameterAt (1.0f)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        test::CleanUserFolder clean;
        auto processor = test::createProcessor (false);
        setParams (*processor, row.hostValues);
        if (row.moveAll)
            row.moveAll (*processor);
        const auto before = snapshot (*processor);
        {
            WriteRecorder recorder (*processor);
            {
                uitest::OpenEditor open (*processor);
                openEveryPage (open);
            }
            uitest::runMessageLoop (100);
            EXPECT_EQ (recorder.describe(), "");
        }
        EXPECT_EQ (snapshot (*processor), before);
        for (const auto& [id, value] : row.hostValues)
        {
            auto* parameter = processor->getValueTreeState().getParameter (id);
            EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), value) << id;
        }
        if (!row.hostValues.empty())
        {
            EXPECT_EQ (
                processor->getValueTreeState().getParameter ("control_compressor_curve")->getCurrentValueAsText(),
                "Dual Drive");
            EXPECT_EQ (processor->getValueTreeState().getParameter ("atmosphere_reverb_curve")->getCurrentValueAsText(),
                       "Cathedral");
        }
    }
}

// The standalone applies its launch preset as its editor is built, each value in a gesture of its
// own, and nothing beyond it: the parameters end as the preset applied alone leaves them, and the
// pages opened afterwards write nothing.
TEST (EditorOpening, StandaloneEditorWritesOnlyItsLaunchPreset)
{
    UI_NEEDS_DISPLAY();
    for (const bool factoryLaunchPreset : {false, true})
    {
        SCOPED_TRACE (factoryLaunchPreset ? "factory launch preset" : "\"Default\"");
        test::CleanUserFolder clean;
        auto processor = test::createProcessor (true);
        auto reference = test::createProcessor (true);
        const auto& launch = getFactoryPresets()[3];
        if (factoryLaunchPreset)
            processor->setLaunchMasterPreset (launch.name);
        for (auto* p : {processor.get(), reference.get()})
            setParams (*p, {{"atmosphere_reverb_decay", 5.0f}, {"motion_preset_type", 2.0f}, {"pitcher_key", 7.0f}});

        // The launch preset applied by itself.
        auto& referenceTree = reference->getValueTreeState();
        ModulePresetSelection selection (referenceTree);
        applyMasterPreset (referenceTree, factoryLaunchPreset ? launch : makeDefaultMasterPreset (referenceTree),
                           selection);

        WriteRecorder recorder (*processor);
        uitest::OpenEditor open (*processor);
        EXPECT_EQ (snapshot (*processor), snapshot (*reference));
        const auto& captured = getPresetParameterIds();
        for (const auto& [id, events] : recorder.events)
        {
            const bool ofThePreset = std::find (captured.begin(), captured.end(), id) != captured.end() ||
                                     id == "control_compressor_curve" || id == "character_eq_curve" ||
                                     id == "atmosphere_reverb_curve" || id == "power_preset_type";
            EXPECT_TRUE (ofThePreset) << id << " is not the launch preset's";
            EXPECT_TRUE (uitest::GestureHost::allWrapped (hostHeard (events))) << id << ": " << events;
        }

        recorder.events.clear();
        openEveryPage (open);
        EXPECT_EQ (recorder.describe(), "");
        EXPECT_EQ (snapshot (*processor), snapshot (*reference));
    }
}

// What a fresh instance plays does not change when its editor opens: the same voice through two
// fresh instances, one of which opens and closes its editor half-way, comes out sample for sample
// the same. The host turns up the amounts, so the curves, types and decay the module selectors set
// are all heard.
TEST (EditorOpening, AFreshInstanceSoundsTheSameBeforeAndAfterItsEditorOpens)
{
    UI_NEEDS_DISPLAY();
    test::CleanUserFolder clean;
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const auto voice = test::toStereo (test::harmonicTone (180.0, rate, (int)rate, 0.3f));

    auto plain = test::createProcessor (false);
    auto opened = test::createProcessor (false);
    for (auto* p : {plain.get(), opened.get()})
    {
        setParams (*p, {{"control_compressor_macro", 60.0f},
                        {"character_low_gain", 4.0f},
                        {"atmosphere_reverb_amount", 60.0f},
                        {"power_amount", 50.0f},
                        {"motion_amount", 50.0f}});
        p->prepareToPlay (rate, block);
    }

    // The largest difference between the two outputs, over both channels.
    const auto largestDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return largest;
    };
    EXPECT_EQ (largestDifference (test::render (*plain, voice, block), test::render (*opened, voice, block)), 0.0f)
        << "before the editor";
    {
        uitest::OpenEditor open (*opened);
        open.putOnDesktop ({-3000, -3000});
        uitest::runMessageLoop (300);
    }
    uitest::runMessageLoop (100);

    const auto heard = test::render (*plain, voice, block), heardAfterEditor = test::render (*opened, voice, block);
    EXPECT_GT (test::rmsDb (test::channel (heard, 0)), -40.0f) << "the voice comes through";
    EXPECT_EQ (largestDifference (heard, heardAfterEditor), 0.0f) << "after the editor";
}
