#pragma once

#include "core/UserSettings.h"
#include "learn/HotkeyBinding.h"
#include "learn/MidiBinding.h"

// One object of "midiBindings.json" or "hotkeyBindings.json". Missing keys take their
// defaults; anything that is not an object (an array included) reads as all defaults.
MidiBinding midiBindingFromVar (const juce::var& value);
HotkeyBinding hotkeyBindingFromVar (const juce::var& value);

// Applies the bindings `changed` picks out to what `file` holds at this moment, under its lock,
// leaving every other entry (another instance's) as it stands. `bindings` then becomes what the
// file holds: the merged list, or, where the write failed, what is still on disk. Returns whether
// the write succeeded. Message thread.
template <typename Binding, typename Changed, typename FromVar, typename ToVar>
bool storeChangedBindings (const juce::File& file, std::vector<Binding>& bindings, const Changed& changed,
                           FromVar fromVar, ToVar toVar)
{
    juce::Array<juce::var> written;
    const bool stored = UserSettings::updateUserJsonArray (
        file,
        [&] (juce::Array<juce::var>& entries)
        {
            for (int i = entries.size(); --i >= 0;)
                if (changed (fromVar (entries.getReference (i))))
                    entries.remove (i);
            for (const auto& binding : bindings)
                if (changed (binding))
                    entries.add (toVar (binding));
            return true;
        },
        &written);
    if (!stored)
    {
        written.clear();
        const auto onDisk = UserSettings::readUserJsonFile (file, UserSettings::isJsonArray);
        if (const auto* entries = onDisk.getArray())
            written = *entries;
    }
    std::vector<Binding> held;
    for (const auto& entry : written)
        held.push_back (fromVar (entry));
    bindings.swap (held);
    return stored;
}
