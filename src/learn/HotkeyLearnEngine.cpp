/*
 * Turns key presses into parameter toggles and pad triggers, and keeps the list of key bindings in
 * step with the bindings file. While learning, the next press becomes the binding of the armed
 * target. Otherwise each press is matched against every binding by key code and keyboard
 * modifiers, with parameter pointers looked up once per tree and cached. Pads pressed by key stay
 * held until handleKeyStateChange finds their key up. Each learn or clear writes only its own
 * target through store, which replaces the list with what the file then holds and forces a fresh
 * lookup.
 */
#include "learn/HotkeyLearnEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/UserSettings.h"
#include "learn/BindingFiles.h"
#include "soundboard/SoundboardEngine.h"

namespace
{
// Mouse buttons ride along in the framework's modifier flags; a key binding is about keys only.
int keyModifiers (const juce::ModifierKeys& mods) noexcept
{
    // Masks out the mouse-button bits, so a press made while a button is held still matches its
    // binding.
    return mods.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
}

juce::RangedAudioParameter* lookUp (const HotkeyBinding& binding, juce::AudioProcessorValueTreeState& parameters)
{
    // Only parameter bindings are looked up; pads get null.
    return binding.type == HotkeyBinding::parameter ? parameters.getParameter (binding.paramID) : nullptr;
}

bool sameTarget (const HotkeyBinding& binding, int type, const juce::String& paramID, int padIndex) noexcept
{
    if (binding.type != type)
        return false;
    // Parameters are matched by paramID and pads by padIndex. The other field is ignored, so a pad
    // binding with a stray paramID still matches its pad.
    return type == HotkeyBinding::parameter ? binding.paramID == paramID : binding.padIndex == padIndex;
}
} // namespace

HotkeyLearnEngine::HotkeyLearnEngine()
    : isKeyDown ([] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); })
{
    // Loading in the constructor means the bindings from the file are ready before the first key
    // press.
    loadBindings();
}

void HotkeyLearnEngine::setKeyStateQuery (KeyStateQuery query)
{
    // A null query is ignored, so isKeyDown always holds a callable.
    if (query != nullptr)
        isKeyDown = std::move (query);
}

juce::File HotkeyLearnEngine::getBindingsFile()
{
    const auto folder = UserSettings::getUserSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("hotkeyBindings.json");
}

//==============================================================================
bool HotkeyLearnEngine::handleKeyPress (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& parameters)
{
    const int code = key.getKeyCode();
    const int mods = keyModifiers (key.getModifiers());

    if (learning)
    {
        // Every binding of the learned target is removed first, so in memory the target then holds
        // only this key.
        bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                        [this] (const HotkeyBinding& b)
                                        { return sameTarget (b, learnType, learnParamID, learnPadIndex); }),
                        bindings.end());
        // The learning press itself becomes the key: for ctrl+A the binding keeps A's code and the
        // ctrl flag.
        HotkeyBinding learned{learnType, code, mods, learnParamID, learnPadIndex, nullptr};
        learned.resolvedParameter = lookUp (learned, parameters);
        bindings.push_back (std::move (learned));
        learning = false;
        // If the write fails, store replaces bindings with the file's contents, which can drop the
        // binding just learned.
        storeTarget (learnType, learnParamID, learnPadIndex);
        return true; // consumed: it neither toggles nor triggers
    }

    // Lookups run only when the tree differs from the cached one, or when a load or store has
    // cleared the cache.
    if (resolvedTree != &parameters)
        resolveParameters (parameters);

    bool handled = false;
    for (const auto& binding : bindings)
    {
        // Modifiers must match exactly: a binding of plain A ignores ctrl+A, and the other way
        // round.
        if (binding.keyCode != code || binding.modifiers != mods)
            continue;

        // A match counts as handled even when the pad is already held or the parameter is
        // unresolved, so the press is still consumed.
        handled = true;

        if (binding.type == HotkeyBinding::pad)
        {
            // Auto-repeat presses of a held key must not retrigger the pad.
            if (std::find (heldPads.begin(), heldPads.end(), binding.padIndex) != heldPads.end())
                continue;

            heldPads.push_back (binding.padIndex);
            if (soundboard != nullptr)
                soundboard->triggerPad (binding.padIndex);
        }
        else if (auto* param = binding.resolvedParameter)
        {
            // Toggles around the halfway point: a normalised value of 0.3 becomes 1, and 0.5 or
            // more becomes 0.
            param->setValueNotifyingHost (param->getValue() < 0.5f ? 1.0f : 0.0f);
        }
    }

    return handled;
}

void HotkeyLearnEngine::resolveParameters (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto& binding : bindings)
        binding.resolvedParameter = lookUp (binding, parameters);
    resolvedTree = &parameters;
}

void HotkeyLearnEngine::handleKeyStateChange()
{
    // Walks backwards so that erasing at i leaves the indices still to visit unchanged.
    for (auto i = static_cast<int> (heldPads.size()); --i >= 0;)
    {
        const int padIndex = heldPads[static_cast<size_t> (i)];
        const auto binding = std::find_if (bindings.begin(), bindings.end(),
                                           [padIndex] (const HotkeyBinding& b)
                                           { return sameTarget (b, HotkeyBinding::pad, {}, padIndex); });

        // Only the key of the pad's first binding is watched; modifiers play no part.
        if (binding != bindings.end() && isKeyDown (binding->keyCode))
            continue;

        // A pad whose bindings were all removed has no key to watch, so it is released at the next
        // state change.
        if (soundboard != nullptr)
            soundboard->releasePad (padIndex);
        heldPads.erase (heldPads.begin() + i);
    }
}

//==============================================================================
void HotkeyLearnEngine::startLearningParameter (const juce::String& paramID)
{
    // This only arms learning; the next handleKeyPress completes it and writes the file.
    learning = true;
    learnType = HotkeyBinding::parameter;
    learnParamID = paramID;
    learnPadIndex = -1;
}

void HotkeyLearnEngine::startLearningPad (int padIndex)
{
    learning = true;
    learnType = HotkeyBinding::pad;
    learnParamID = {};
    learnPadIndex = padIndex;
}

void HotkeyLearnEngine::clearParameterBinding (const juce::String& paramID)
{
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const HotkeyBinding& b)
                                    { return sameTarget (b, HotkeyBinding::parameter, paramID, -1); }),
                    bindings.end());
    // Writes only this parameter's target, leaving the file's other entries as they stand.
    storeTarget (HotkeyBinding::parameter, paramID, -1);
}

void HotkeyLearnEngine::clearPadBinding (int padIndex)
{
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const HotkeyBinding& b)
                                    { return sameTarget (b, HotkeyBinding::pad, {}, padIndex); }),
                    bindings.end());
    storeTarget (HotkeyBinding::pad, {}, padIndex);
}

juce::String HotkeyLearnEngine::describe (const HotkeyBinding& binding)
{
    // The modifier flags are rebuilt from the stored raw bits; the text character is 0 because
    // only the key code is kept.
    return "Key: " + juce::KeyPress (binding.keyCode, juce::ModifierKeys (binding.modifiers), 0).getTextDescription();
}

juce::String HotkeyLearnEngine::describeParameterBinding (const juce::String& paramID) const
{
    // A target with several bindings, as a loaded file may give, is described by its first one.
    for (const auto& binding : bindings)
        if (sameTarget (binding, HotkeyBinding::parameter, paramID, -1))
            return describe (binding);
    return {};
}

juce::String HotkeyLearnEngine::describePadBinding (int padIndex) const
{
    for (const auto& binding : bindings)
        if (sameTarget (binding, HotkeyBinding::pad, {}, padIndex))
            return describe (binding);
    return {};
}

//==============================================================================
HotkeyBinding HotkeyLearnEngine::bindingFromVar (const juce::var& value)
{
    return hotkeyBindingFromVar (value);
}

juce::var HotkeyLearnEngine::bindingToVar (const HotkeyBinding& binding)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("type", binding.type == HotkeyBinding::pad ? "pad" : "parameter");
    object->setProperty ("keyCode", binding.keyCode);
    object->setProperty ("modifiers", binding.modifiers);
    object->setProperty ("paramID", binding.paramID);
    object->setProperty ("padIndex", binding.padIndex);
    return juce::var (object);
}

void HotkeyLearnEngine::loadBindings()
{
    const auto parsed = UserSettings::readUserJsonFile (getBindingsFile(), UserSettings::isJsonArray);
    // Anything not read as an array keeps the bindings already held.
    if (!parsed.isArray())
        return;

    bindings.clear();
    for (const auto& element : *parsed.getArray())
        bindings.push_back (bindingFromVar (element));
    // Loaded bindings carry no parameter pointers, so clearing resolvedTree makes the next key
    // press look them up.
    resolvedTree = nullptr;
}

bool HotkeyLearnEngine::saveBindings()
{
    // The predicate judges by a copy of the targets held now, so it does not depend on bindings,
    // which the store replaces.
    auto held = bindings;
    return store ([held] (const HotkeyBinding& b)
                  {
                      return std::any_of (held.begin(), held.end(), [&b] (const HotkeyBinding& h)
                                          { return sameTarget (b, h.type, h.paramID, h.padIndex); });
                  });
}

bool HotkeyLearnEngine::storeTarget (int type, const juce::String& paramID, int padIndex)
{
    return store ([type, paramID, padIndex] (const HotkeyBinding& b)
                  { return sameTarget (b, type, paramID, padIndex); });
}

bool HotkeyLearnEngine::store (const std::function<bool (const HotkeyBinding&)>& changed)
{
    // What was not stored does not act either: the bindings are what the file holds.
    const bool stored = storeChangedBindings (getBindingsFile(), bindings, changed, bindingFromVar, bindingToVar);
    // The failure stays flagged until takeSaveFailure reads it.
    if (!stored)
        saveFailed = true;
    // The list was rebuilt from file entries with null parameter pointers, so the next key press
    // must resolve them again.
    resolvedTree = nullptr;
    return stored;
}
