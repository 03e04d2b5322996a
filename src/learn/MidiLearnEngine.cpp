#include "learn/MidiLearnEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/UserSettings.h"
#include "learn/BindingFiles.h"
#include "soundboard/PadEventQueue.h"
#include "soundboard/SoundboardEngine.h"

namespace
{
bool sameTarget (const MidiBinding& binding, int type, const juce::String& paramID, int padIndex) noexcept
{
    if (binding.type != type)
        return false;
    return type == MidiBinding::parameter ? binding.paramID == paramID : binding.padIndex == padIndex;
}

// The parameter's place among the learned values; -1 for any other.
int slotOf (const juce::String& paramID) noexcept
{
    for (int i = 0; i < LearnedValues::numSlots; ++i)
        if (paramID == LearnedValues::idOf (i))
            return i;
    return -1;
}
} // namespace

MidiLearnEngine::MidiLearnEngine()
{
    loadBindings();
    startTimer (500);
    // Short, so a host's display of a moved parameter lags the sound by no more than a frame.
    flusher.startTimer (15);
}

MidiLearnEngine::~MidiLearnEngine()
{
    flusher.stopTimer();
    stopTimer();
    refresh();
    if (dirty.exchange (false))
        saveBindings();

    // Nothing processes any more: every index still around is ours to free.
    freeRetired();
    delete pending.exchange (nullptr);
    delete held;
    delete current;
}

juce::File MidiLearnEngine::getBindingsFile()
{
    const auto folder = UserSettings::getUserSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("midiBindings.json");
}

void MidiLearnEngine::setParameters (juce::AudioProcessorValueTreeState& parameters)
{
    refresh();
    knownParameters = &parameters;
    publish();
}

void MidiLearnEngine::flushLearnedValues()
{
    // The tree the audio thread moved; before any block, the one the processor named.
    const juce::AudioProcessorValueTreeState* tree = seenParameters.load (std::memory_order_acquire);
    if (tree == nullptr)
        tree = knownParameters;
    if (tree == nullptr)
        return;

    // No gesture: the move comes from MIDI, not from the user's hand on the editor.
    learnedValues.flush (
        [tree] (int index, float value)
        {
            if (auto* parameter = tree->getParameter (LearnedValues::idOf (index)))
                parameter->setValueNotifyingHost (value);
        });
}

//==============================================================================
std::unique_ptr<MidiLearnEngine::Index>
MidiLearnEngine::buildIndex (const std::vector<MidiBinding>& list, const juce::AudioProcessorValueTreeState* parameters)
{
    auto index = std::make_unique<Index>();
    index->resolvedFor = parameters;

    // One target per parameter name or pad; a binding that can never act is left out.
    std::map<juce::String, int> parameterTargets;
    std::map<int, int> padTargets;
    const auto targetOf = [&] (const MidiBinding& binding) -> int
    {
        if (binding.type == MidiBinding::pad)
        {
            if (binding.padIndex < 0 || binding.padIndex >= SoundboardEngine::numPads)
                return -1;
            const auto [it, added] = padTargets.emplace (binding.padIndex, (int)index->targets.size());
            if (added)
                index->targets.push_back ({{MidiBinding::pad, {}, binding.padIndex}, nullptr});
            return it->second;
        }

        const auto found = parameterTargets.find (binding.paramID);
        if (found != parameterTargets.end())
            return found->second;

        auto* parameter = parameters != nullptr ? parameters->getParameter (binding.paramID) : nullptr;
        if (parameters != nullptr && parameter == nullptr)
            return -1;
        const auto place = (int)index->targets.size();
        parameterTargets.emplace (binding.paramID, place);
        index->targets.push_back ({{MidiBinding::parameter, binding.paramID, -1}, parameter, slotOf (binding.paramID)});
        return place;
    };

    struct Item
    {
        int key, target, order;
    };
    std::vector<Item> items;
    items.reserve (list.size());

    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& binding = list[i];
        // A controller moves parameters only; events have channels 1 to 16 and numbers below 256.
        if (binding.channel < 0 || binding.channel > 16 || binding.ccOrNote < 0 || binding.ccOrNote > 255 ||
            (binding.type == MidiBinding::pad && !binding.isNoteOn))
            continue;

        const int target = targetOf (binding);
        if (target >= 0)
            items.push_back ({keyOf (binding.channel, binding.isNoteOn, binding.ccOrNote), target, (int)i});
    }

    // Bindings of one target under one key act together: a controller sets the same value, a
    // note toggles or triggers once per binding.
    std::sort (
        items.begin(), items.end(),
        [] (const Item& a, const Item& b) {
            return a.key != b.key ? a.key < b.key : a.target != b.target ? a.target < b.target : a.order < b.order;
        });

    index->starts.assign (numKeys + 1, 0);
    index->entries.reserve (items.size());
    for (size_t i = 0; i < items.size();)
    {
        size_t end = i + 1;
        while (end < items.size() && items[end].key == items[i].key && items[end].target == items[i].target)
            ++end;
        index->entries.push_back ({items[i].target, (int)(end - i), items[i].order});
        ++index->starts[(size_t)items[i].key + 1];
        i = end;
    }

    for (int k = 0; k < numKeys; ++k)
        index->starts[(size_t)k + 1] += index->starts[(size_t)k];

    for (int k = 0; k < numKeys; ++k)
        std::sort (index->entries.begin() + index->starts[(size_t)k],
                   index->entries.begin() + index->starts[(size_t)k + 1],
                   [] (const Index::Entry& a, const Index::Entry& b) { return a.order < b.order; });

    return index;
}

void MidiLearnEngine::publish() const
{
    auto index = buildIndex (bindings, knownParameters);
    index->absorbedGeneration = absorbedGeneration;
    index->armGeneration = armCounter;
    // An arm whose capture has been taken in is over.
    index->armed = armCounter != absorbedGeneration;

    if (index->armed)
    {
        index->armTarget = armedTarget;
        index->armTargetSlot = armedTarget.type == MidiBinding::parameter ? slotOf (armedTarget.paramID) : -1;
        for (size_t t = 0; t < index->targets.size(); ++t)
        {
            const auto& target = index->targets[t].target;
            if (target.type == armedTarget.type &&
                (target.type == MidiBinding::parameter ? target.paramID == armedTarget.paramID
                                                       : target.padIndex == armedTarget.padIndex))
                index->armTargetIndex = (int)t;
        }
    }

    // An index the audio thread has not taken yet is replaced, and is ours again.
    delete pending.exchange (index.release(), std::memory_order_acq_rel);
    freeRetired();
}

void MidiLearnEngine::freeRetired() const
{
    for (auto* index = retired.exchange (nullptr, std::memory_order_acquire); index != nullptr;)
    {
        auto* next = index->nextRetired;
        delete index;
        index = next;
    }
}

bool MidiLearnEngine::absorbCapture() const
{
    const auto generation = capturedGeneration.load (std::memory_order_acquire);
    if (generation == absorbedGeneration)
        return false;

    // The record points into the index the audio thread captured with; that index stays in
    // use until one holding this capture is handed over.
    const auto record = captureRecord;
    const auto& target = *record.target;
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const MidiBinding& b)
                                    { return sameTarget (b, target.type, target.paramID, target.padIndex); }),
                    bindings.end());

    MidiBinding learned;
    learned.type = target.type;
    learned.channel = record.channel;
    learned.isNoteOn = record.isNoteOn;
    learned.ccOrNote = record.number;
    learned.paramID = target.paramID;
    learned.padIndex = target.padIndex;
    bindings.push_back (learned);
    unsavedTargets.push_back (target);

    absorbedGeneration = generation;
    return true;
}

void MidiLearnEngine::refresh() const
{
    if (absorbCapture())
        publish();
    else
        freeRetired();
}

//==============================================================================
void MidiLearnEngine::startLearning (int type, const juce::String& paramID, int padIndex)
{
    refresh();
    armedTarget = {type, paramID, padIndex};
    armedGeneration.store (++armCounter);
    publish();
}

void MidiLearnEngine::startLearningParameter (const juce::String& paramID)
{
    startLearning (MidiBinding::parameter, paramID, -1);
}

void MidiLearnEngine::startLearningPad (int padIndex)
{
    startLearning (MidiBinding::pad, {}, padIndex);
}

//==============================================================================
void MidiLearnEngine::retire (Index* index) noexcept
{
    if (index == nullptr)
        return;

    // Only this thread pushes and the message thread takes the whole list at once, so a plain
    // compare-and-swap push is safe.
    index->nextRetired = retired.load (std::memory_order_relaxed);
    while (!retired.compare_exchange_weak (index->nextRetired, index, std::memory_order_release,
                                           std::memory_order_relaxed))
    {
    }
}

void MidiLearnEngine::adoptPublishedIndex() noexcept
{
    if (auto* fresh = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        retire (held);
        held = fresh;
    }

    // A capture not yet in the new index would be lost with it: the index it was made with
    // stays until the message thread has taken the capture in.
    if (held == nullptr || (captured.active && held->absorbedGeneration != captured.generation))
        return;

    retire (current);
    current = held;
    held = nullptr;
    captured.active = false;
}

// A search by name per target, once per index and tree; it neither allocates nor locks.
void MidiLearnEngine::resolve (Index& index, juce::AudioProcessorValueTreeState& parameters) noexcept
{
    for (auto& target : index.targets)
        if (target.target.type == MidiBinding::parameter)
            target.parameter = parameters.getParameter (target.target.paramID);

    if (captured.active && index.armTarget.type == MidiBinding::parameter)
        captured.parameter = parameters.getParameter (index.armTarget.paramID);

    index.resolvedFor = &parameters;
}

void MidiLearnEngine::processMidi (const juce::MidiBuffer& midi,
                                   juce::AudioProcessorValueTreeState& parameters) noexcept
{
    adoptPublishedIndex();
    if (current == nullptr)
        return;
    seenParameters.store (&parameters, std::memory_order_release);

    bool resolved = current->resolvedFor == &parameters;

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const int numBytes = metadata.numBytes;
        if (data == nullptr || numBytes < 1)
            continue;

        if (!resolved)
        {
            resolve (*current, parameters);
            resolved = true;
        }

        const int status = data[0];
        const int kind = status & 0xF0;
        const int channel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
        const bool isController = kind == 0xB0 && numBytes >= 3;
        const bool isNoteOn = kind == 0x90 && numBytes >= 3 && data[2] != 0;

        if ((isController || isNoteOn) && current->armed && !captured.active)
        {
            capture (channel, isNoteOn, data[1], parameters);
            continue; // the capturing event is consumed
        }

        dispatch (data, numBytes);
    }
}

void MidiLearnEngine::capture (int channel, bool isNoteOn, int number,
                               juce::AudioProcessorValueTreeState& parameters) noexcept
{
    const auto& target = current->armTarget;
    captured.active = true;
    captured.generation = current->armGeneration;
    captured.channel = channel;
    captured.isNoteOn = isNoteOn;
    captured.number = number;
    captured.parameter = target.type == MidiBinding::parameter ? parameters.getParameter (target.paramID) : nullptr;
    captured.slot = current->armTargetSlot;

    captureRecord = {&target, channel, isNoteOn, number};
    capturedGeneration.store (captured.generation, std::memory_order_release);
    dirty.store (true);
}

void MidiLearnEngine::dispatch (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 3)
        return;

    const int status = data[0];
    const int kind = status & 0xF0;
    const int channel = (status & 0x0F) + 1;
    const int number = data[1];
    const int value = data[2];

    if (kind != 0xB0 && kind != 0x90 && kind != 0x80)
        return;

    const bool isNote = kind != 0xB0;
    const auto& index = *current;
    const auto* entries = index.entries.data();
    const auto forChannel = keyOf (channel, isNote, number);
    const auto forAll = keyOf (0, isNote, number);
    int a = index.starts[(size_t)forChannel], aEnd = index.starts[(size_t)forChannel + 1];
    int b = index.starts[(size_t)forAll], bEnd = index.starts[(size_t)forAll + 1];
    // A captured learn replaces the target's bindings the index still holds.
    const int replaced = captured.active ? index.armTargetIndex : -1;

    // The channel's bindings and those of every channel, in the list's order.
    while (a < aEnd || b < bEnd)
    {
        const bool takeA = b >= bEnd || (a < aEnd && entries[a].order < entries[b].order);
        const auto& entry = entries[takeA ? a++ : b++];
        if (entry.target == replaced)
            continue;
        const auto& target = index.targets[(size_t)entry.target];
        act (target.target.type, target.parameter, target.slot, target.target.padIndex, entry.count, kind, value);
    }

    if (captured.active && captured.channel == channel && captured.isNoteOn == isNote && captured.number == number)
        act (index.armTarget.type, captured.parameter, captured.slot, index.armTarget.padIndex, 1, kind, value);
}

void MidiLearnEngine::act (int type, juce::RangedAudioParameter* parameter, int slot, int padIndex, int count, int kind,
                           int value) noexcept
{
    // Parameters move through the learned values only; one outside the table is not moved.
    if (type == MidiBinding::parameter && (parameter == nullptr || slot < 0))
        return;

    if (kind == 0xB0)
    {
        // Every binding sets the same value: once is the same as many times.
        if (type == MidiBinding::parameter)
            learnedValues.set (slot, static_cast<float> (value) / 127.0f);
        return;
    }

    // The pad queue holds at most its capacity of requests: more than that is the same as that.
    const int requests = juce::jmin (count, static_cast<int> (PadEventQueue::capacity));

    if (kind == 0x90 && value != 0)
    {
        if (type == MidiBinding::pad)
        {
            if (soundboard != nullptr)
                for (int i = 0; i < requests; ++i)
                    soundboard->triggerPad (padIndex);
        }
        else
        {
            // A note toggles: below half goes to the top, otherwise to the bottom. The first toggle
            // goes to an end and later ones swap ends, so an even count gives two toggles' result.
            const float unsent = learnedValues.get (slot);
            // Held to a legal value as the parameter will hold it once the host is told.
            const float now = std::isnan (unsent) ? parameter->getValue()
                                                  : parameter->convertTo0to1 (parameter->convertFrom0to1 (unsent));
            const bool up = now < 0.5f;
            learnedValues.set (slot, up != (count % 2 == 0) ? 1.0f : 0.0f);
        }
    }
    else if (type == MidiBinding::pad && soundboard != nullptr) // note-off, or note-on with velocity 0
    {
        for (int i = 0; i < requests; ++i)
            soundboard->releasePad (padIndex);
    }
}

//==============================================================================
void MidiLearnEngine::clearParameterBinding (const juce::String& paramID)
{
    refresh();
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const MidiBinding& b)
                                    { return sameTarget (b, MidiBinding::parameter, paramID, -1); }),
                    bindings.end());
    unsavedTargets.push_back ({MidiBinding::parameter, paramID, -1});
    dirty.store (true);
    publish();
}

void MidiLearnEngine::clearPadBinding (int padIndex)
{
    refresh();
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const MidiBinding& b)
                                    { return sameTarget (b, MidiBinding::pad, {}, padIndex); }),
                    bindings.end());
    unsavedTargets.push_back ({MidiBinding::pad, {}, padIndex});
    dirty.store (true);
    publish();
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
    refresh();
    const auto it =
        std::find_if (bindings.begin(), bindings.end(),
                      [&] (const MidiBinding& b) { return sameTarget (b, MidiBinding::parameter, paramID, -1); });
    return it == bindings.end() ? juce::String() : describe (*it);
}

juce::String MidiLearnEngine::describePadBinding (int padIndex) const
{
    refresh();
    const auto it =
        std::find_if (bindings.begin(), bindings.end(),
                      [&] (const MidiBinding& b) { return sameTarget (b, MidiBinding::pad, {}, padIndex); });
    return it == bindings.end() ? juce::String() : describe (*it);
}

std::vector<MidiBinding> MidiLearnEngine::getBindings() const
{
    refresh();
    return bindings;
}

//==============================================================================
void MidiLearnEngine::timerCallback()
{
    refresh();
    if (dirty.exchange (false))
        saveBindings();
}

MidiBinding MidiLearnEngine::bindingFromVar (const juce::var& value)
{
    return midiBindingFromVar (value);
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
    const auto parsed = UserSettings::readUserJsonFile (getBindingsFile(), UserSettings::isJsonArray);
    if (!parsed.isArray())
        return;

    std::vector<MidiBinding> loaded;
    for (const auto& element : *parsed.getArray())
        loaded.push_back (bindingFromVar (element));

    // A learn captured before the load is taken in first, only to be replaced with the rest.
    refresh();
    bindings.swap (loaded);
    publish();
}

bool MidiLearnEngine::saveBindings()
{
    refresh();
    if (unsavedTargets.empty())
        return true;

    const auto changed = [targets = unsavedTargets] (const MidiBinding& b)
    {
        return std::any_of (targets.begin(), targets.end(), [&b] (const LearnTarget& t)
                            { return sameTarget (b, t.type, t.paramID, t.padIndex); });
    };

    // What was not stored does not act either: the bindings are what the file holds.
    const bool stored = storeChangedBindings (getBindingsFile(), bindings, changed, bindingFromVar, bindingToVar);
    unsavedTargets.clear();
    if (!stored)
        saveFailed.store (true);
    publish();
    return stored;
}
