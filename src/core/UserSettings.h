#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Per-user files: one folder, one write procedure, and the read rules of the
// one-value settings files.
namespace UserSettings
{
// "<user application data>/Mivora Audio/MIVORA"; an empty File when the
// user's folder cannot be determined (then nothing is written and reads give defaults).
juce::File getUserSettingsFolder();

juce::File getQualityModeFile();
juce::File getInputSourceFile();
juce::File getInstrumentSourceFile();
juce::File getLaunchMasterPresetFile();

// Writes the whole text through a hidden temporary sibling of this writer's own that is
// renamed over the target only once every byte of it is on the disk (FileIO::replaceWithBytes);
// line feeds become CRLF. A link is followed: its target is written and the link stays.
// Temporary files that killed writes of the same file left behind are removed once they are
// old, and a target that a reader found unusable is kept aside (see keepAside) just before it
// is replaced, and is not replaced at all when it cannot be kept. A directory, device or FIFO
// in the file's place is never replaced. Returns false (and leaves the old file) when
// anything fails.
bool writeUserFile (const juce::File& file, const juce::String& text);

// The text with every line feed not already preceded by a carriage return turned into
// CRLF, as UTF-8; in one pass.
juce::MemoryBlock toCrlfUtf8 (const juce::String& text);

// writeUserFile for a one-value setting, except that without a per-user folder (an empty
// File) there is nothing to write and so nothing fails: the value lasts for this session.
bool writeSetting (const juce::File& file, const juce::String& text);

// Changes one shared per-user JSON file as the other instances left it: under the file's
// advisory lock (".<name>.lock" beside it), reads what the file holds at that moment (a void
// var when it is missing or its content does not pass `accepts`; an unusable file is kept
// aside by the write), lets `change` edit that, and writes the result through writeUserFile.
// A `change` that returns false writes nothing (and succeeds). Message or file thread only:
// it waits for other holders of the lock. Returns false when the write failed; then `written`
// is untouched and the file is as it was. `written`, when given, receives the content as it
// now stands. Without a per-user folder (an empty File) the change applies to a void var, for
// this session only, and does not fail.
bool updateUserJsonFile (const juce::File& file, bool (*accepts) (const juce::var&),
                         const std::function<bool (juce::var&)>& change, juce::var* written = nullptr);

// updateUserJsonFile for a per-user list (a JSON array): anything else reads as an empty list.
bool updateUserJsonArray (const juce::File& file, const std::function<bool (juce::Array<juce::var>&)>& change,
                          juce::Array<juce::var>* written = nullptr);

// Integer read rule: missing or unreadable file (one that is not a regular file, or larger
// than a setting can be, included), no digits, or a value outside 0..maxValue (negative
// numbers included) gives 0. A file that is not text (a NUL character, UTF-16 without its
// byte-order mark) reads as 0 and is kept aside at the next write, as the JSON files are.
int readIntSetting (const juce::File& file, int maxValue);

// Text read rule: the trimmed content, or an empty string (a file that is not text, as above).
juce::String readTextSetting (const juce::File& file);

// The two rules applied to a file's bytes. Bytes that are not whole text (see
// TextDecoding::decodeWhole) read as 0 or "".
int parseIntSetting (const void* data, size_t numBytes, int maxValue);
juce::String parseTextSetting (const void* data, size_t numBytes);

// Reads a per-user JSON file whose content must pass `accepts`. A file that exists but
// cannot be used (too large, not text, not JSON, or the wrong shape) reads as a void var
// and is remembered, so that the next write of that file keeps it aside first: the
// user's data is never silently replaced.
juce::var readUserJsonFile (const juce::File& file, bool (*accepts) (const juce::var&));

// Shapes for readUserJsonFile.
bool isJsonArray (const juce::var& value);
bool isJsonObject (const juce::var& value);

// Remembers that a reader could not use the file as it is now (its size and time), so that
// the next write moves it aside; a file changed since then is not moved. Only regular files
// are remembered (under the name a link leads to).
void noteUnusableFile (const juce::File& file);

// Moves a file to "<name>-unreadable<ext>" beside it, or "<name>-unreadable-2<ext>" and so on
// when that name is taken, so an earlier one is never overwritten, not even by another process
// keeping its own copy at the same moment. Returns the new file,
// or an empty File when nothing could be moved.
juce::File keepAside (const juce::File& file);
} // namespace UserSettings
