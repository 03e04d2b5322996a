#include "learn/MidiLearnEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/UserSettings.h"
#include "soundboard/SoundboardEngine.h"

namespace
{
bool sameTarget (const MidiBinding& binding, int type, const juce::String& paramID, int padIndex) noexcept
{
    if (binding.type != type)
        return false;
    return type == MidiBinding::parameter ? binding.paramID == paramID : binding.padIndex == padIndex;
}

bool channelMatches (const MidiBinding& binding, int eventChannel) noexcept
{
    return binding.channel == 0 || binding.channel == eventChannel;
}

juce::RangedAudioParameter* lookUp (const MidiBinding& binding, juce::AudioProcessorValueTreeState& parameters) noexcept
{
    return binding.type == MidiBinding::parameter ? parameters.getParameter (binding.paramID) : nullptr;
}

// A note toggles: below half goes to the top, otherwise to the bottom.
void toggleParameter (juce::RangedAudioParameter& param)
{
    param.setValueNotifyingHost (param.getValue() < 0.5f ? 1.0f : 0.0f);
}
} // namespace

MidiLearnEngine::MidiLearnEngine()
{
    loadBindings();
    startTimer (500);
}

MidiLearnEngine::~MidiLearnEngine()
{
    stopTimer();
    if (dirty.exchange (false))
        saveBindings();
}

juce::File MidiLearnEngine::getBindingsFile()
{
    const auto folder = UserSettings::getUserSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("midiBindings.json");
}

//==============================================================================
void MidiLearnEngine::startLearning (int type, const juce::String& paramID, int padIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (bindingsLock);
        learnType = type;
        learnParamID = paramID;
        learnPadIndex = padIndex;

        // Room for the capture on the audio thread: one more binding, and a place
        // for every binding it may replace.
        bindings.reserve (bindings.size() + 1);
        retired.reserve (retired.size() + bindings.size());
    }

    learning.store (true);
}

void MidiLearnEngine::startLearningParameter (const juce::String& paramID)
{
    startLearning (MidiBinding::parameter, paramID, -1);
}

void MidiLearnEngine::startLearningPad (int padIndex)
{
    startLearning (MidiBinding::pad, {}, padIndex);
}

void MidiLearnEngine::capture (int channel, bool isNoteOn, int number,
                               juce::AudioProcessorValueTreeState& parameters) noexcept
{
    const juce::SpinLock::ScopedLockType sl (bindingsLock);

    if (!learning.load())
        return;

    const auto replaced = static_cast<size_t> (std::count_if (
        bindings.begin(), bindings.end(),
        [this] (const MidiBinding& b) { return sameTarget (b, learnType, learnParamID, learnPadIndex); }));
    if (bindings.size() - replaced + 1 > bindings.capacity() || retired.size() + replaced > retired.capacity())
        return; // no room reserved (cannot happen after arming): stay armed rather than allocate

    // Kept bindings move to the front in order by swaps (which never free); the
    // replaced ones end up behind them and are moved out whole to the retired list.
    size_t kept = 0;
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        if (!sameTarget (bindings[i], learnType, learnParamID, learnPadIndex))
        {
            if (kept != i)
                std::swap (bindings[kept], bindings[i]);
            ++kept;
        }
    }

    for (size_t i = kept; i < bindings.size(); ++i)
        retired.push_back (std::move (bindings[i]));
    bindings.resize (kept); // only moved-from, empty records are destroyed here

    MidiBinding learned;
    learned.type = learnType;
    learned.channel = channel;
    learned.isNoteOn = isNoteOn;
    learned.ccOrNote = number;
    learned.paramID = learnParamID; // shares the text, no copy
    learned.padIndex = learnPadIndex;
    learned.resolvedParameter = lookUp (learned, parameters);
    bindings.push_back (std::move (learned));

    learning.store (false);
    dirty.store (true);
}

void MidiLearnEngine::processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const int numBytes = metadata.numBytes;
        if (data == nullptr || numBytes < 1)
            continue;

        const int status = data[0];
        const int kind = status & 0xF0;
        const int channel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
        const bool isController = kind == 0xB0 && numBytes >= 3;
        const bool isNoteOn = kind == 0x90 && numBytes >= 3 && data[2] != 0;

        if ((isController || isNoteOn) && learning.load())
        {
            capture (channel, isNoteOn, data[1], parameters);
            continue; // the capturing event is consumed
        }

        dispatch (data, numBytes, parameters);
    }
}

void MidiLearnEngine::dispatch (const juce::uint8* data, int numBytes, juce::AudioProcessorValueTreeState& parameters)
{
    if (numBytes < 3)
        return;

    const int status = data[0];
    const int kind = status & 0xF0;
    const int channel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
    const int number = data[1];
    const int value = data[2];

    if (kind != 0xB0 && kind != 0x90 && kind != 0x80)
        return;

    const juce::SpinLock::ScopedLockType sl (bindingsLock);

    if (resolvedTree != &parameters)
        resolveParameters (parameters);

    for (const auto& binding : bindings)
    {
        if (binding.ccOrNote != number || !channelMatches (binding, channel))
            continue;

        if (kind == 0xB0)
        {
            if (binding.type == MidiBinding::parameter && !binding.isNoteOn)
                if (auto* param = binding.resolvedParameter)
                    param->setValueNotifyingHost (static_cast<float> (value) / 127.0f);
        }
        else if (kind == 0x90 && value != 0)
        {
            if (!binding.isNoteOn)
                continue;

            if (binding.type == MidiBinding::pad)
            {
                if (soundboard != nullptr)
                    soundboard->triggerPad (binding.padIndex);
            }
            else if (auto* param = binding.resolvedParameter)
            {
                toggleParameter (*param);
            }
        }
        else // note-off, or note-on with velocity 0
        {
            if (binding.type == MidiBinding::pad && binding.isNoteOn && soundboard != nullptr)
                soundboard->releasePad (binding.padIndex);
        }
    }
}

// Called under bindingsLock. A search by name per binding, once per loaded list and tree;
// it neither allocates nor locks.
void MidiLearnEngine::resolveParameters (juce::AudioProcessorValueTreeState& parameters) noexcept
{
    for (auto& binding : bindings)
        binding.resolvedParameter = lookUp (binding, parameters);
    resolvedTree = &parameters;
}

//==============================================================================
void MidiLearnEngine::clearParameterBinding (const juce::String& paramID)
{
    {
        const juce::SpinLock::ScopedLockType sl (bindingsLock);
        bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                        [&] (const MidiBinding& b)
                                        { return sameTarget (b, MidiBinding::parameter, paramID, -1); }),
                        bindings.end());
    }
    dirty.store (true);
}

void MidiLearnEngine::clearPadBinding (int padIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (bindingsLock);
        bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                        [&] (const MidiBinding& b)
                                        { return sameTarget (b, MidiBinding::pad, {}, padIndex); }),
                        bindings.end());
    }
    dirty.store (true);
}

juce::String MidiLearnEngine::describe (const MidiBinding& binding)
{
    juce::String text (binding.isNoteOn ? "Note " : "CC ");
    text << binding.ccOrNote;
    if (binding.channel >= 1)
        text << " (Ch " << binding.channel << ")";
    return text;
}

juce::String MidiLearnEngine::describeParameterBinding (const juce::String& paramID) const
{
    MidiBinding found;
    {
        const juce::SpinLock::ScopedLockType sl (bindingsLock);
        const auto it =
            std::find_if (bindings.begin(), bindings.end(),
                          [&] (const MidiBinding& b) { return sameTarget (b, MidiBinding::parameter, paramID, -1); });
        if (it == bindings.end())
            return {};
        found = *it;
    }
    return describe (found);
}

juce::String MidiLearnEngine::describePadBinding (int padIndex) const
{
    MidiBinding found;
    {
        const juce::SpinLock::ScopedLockType sl (bindingsLock);
        const auto it =
            std::find_if (bindings.begin(), bindings.end(),
                          [&] (const MidiBinding& b) { return sameTarget (b, MidiBinding::pad, {}, padIndex); });
        if (it == bindings.end())
            return {};
        found = *it;
    }
    return describe (found);
}

std::vector<MidiBinding> MidiLearnEngine::getBindings() const
{
    const juce::SpinLock::ScopedLockType sl (bindingsLock);
    return bindings;
}

//==============================================================================
void MidiLearnEngine::timerCallback()
{
    // Replaced bindings are freed here, on the message thread.
    std::vector<MidiBinding> toFree;
    {
        const juce::SpinLock::ScopedLockType sl (bindingsLock);
        if (!retired.empty())
        {
            toFree.reserve (retired.size());
            for (auto& binding : retired)
                toFree.push_back (std::move (binding));
            retired.clear(); // keeps its capacity; only emptied records are destroyed
        }
    }

    if (dirty.exchange (false))
        saveBindings();
}

MidiBinding MidiLearnEngine::bindingFromVar (const juce::var& value)
{
    MidiBinding binding;
    if (!value.isObject())
        return binding;

    const auto* object = value.getDynamicObject();
    const auto get = [object] (const char* key, const juce::var& fallback)
    { return object->hasProperty (key) ? object->getProperty (key) : fallback; };

    binding.type = get ("type", "parameter").toString() == "pad" ? MidiBinding::pad : MidiBinding::parameter;
    binding.channel = UserSettings::readJsonInt (get ("channel", 0));
    binding.isNoteOn = static_cast<bool> (get ("isNoteOn", false));
    binding.ccOrNote = UserSettings::readJsonInt (get ("ccOrNote", 0));
    binding.paramID = get ("paramID", "").toString();
    binding.padIndex = UserSettings::readJsonInt (get ("padIndex", -1));
    return binding;
}

juce::var MidiLearnEngine::bindingToVar (const MidiBinding& binding)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("type", binding.type == MidiBinding::pad ? "pad" : "parameter");
    object->setProperty ("channel", binding.channel);
    object->setProperty ("isNoteOn", binding.isNoteOn);
    object->setProperty ("ccOrNote", binding.ccOrNote);
    object->setProperty ("paramID", binding.paramID);
    object->setProperty ("padIndex", binding.padIndex);
    return juce::var (object);
}

void MidiLearnEngine::loadBindings()
{
    const auto file = getBindingsFile();
    if (file == juce::File() || !file.existsAsFile())
        return;

    const auto parsed = juce::JSON::parse (file.loadFileAsString());
    if (!parsed.isArray())
        return;

    std::vector<MidiBinding> loaded;
    for (const auto& element : *parsed.getArray())
        loaded.push_back (bindingFromVar (element));

    const juce::SpinLock::ScopedLockType sl (bindingsLock);
    bindings.swap (loaded);
    resolvedTree = nullptr;
}

void MidiLearnEngine::saveBindings()
{
    // Copied under the lock, turned into JSON and written outside it.
    const auto copy = getBindings();

    juce::Array<juce::var> entries;
    for (const auto& binding : copy)
        entries.add (bindingToVar (binding));

    UserSettings::writeUserFile (getBindingsFile(), juce::JSON::toString (juce::var (entries)));
}
