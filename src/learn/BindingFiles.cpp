/*
 * Builds bindings from parsed JSON objects, reading each field by key with a fallback, so a
 * missing or mistyped entry still yields a binding.
 */
#include "learn/BindingFiles.h"

#include "core/JsonReader.h"

using namespace JsonReader;

MidiBinding midiBindingFromVar (const juce::var& value)
{
    MidiBinding binding;
    // Any type other than the text "pad", a missing one included, reads as a parameter binding.
    binding.type = get (value, "type", "parameter").toString() == "pad" ? MidiBinding::pad : MidiBinding::parameter;
    binding.channel = toInt (get (value, "channel", 0));
    binding.isNoteOn = toBool (get (value, "isNoteOn", false));
    binding.ccOrNote = toInt (get (value, "ccOrNote", 0));
    binding.paramID = toText (get (value, "paramID"));
    // padIndex falls back to -1 when it is absent.
    binding.padIndex = toInt (get (value, "padIndex", -1), -1);
    return binding;
}

HotkeyBinding hotkeyBindingFromVar (const juce::var& value)
{
    HotkeyBinding binding;
    binding.type = get (value, "type", "parameter").toString() == "pad" ? HotkeyBinding::pad : HotkeyBinding::parameter;
    binding.keyCode = toInt (get (value, "keyCode", 0));
    binding.modifiers = toInt (get (value, "modifiers", 0));
    binding.paramID = toText (get (value, "paramID"));
    binding.padIndex = toInt (get (value, "padIndex", -1), -1);
    return binding;
}
