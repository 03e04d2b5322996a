/*
 * Finds, reads and updates the per-user pad set, a JSON array with one entry per pad. read
 * converts up to maxPads entries with padRecordFromVar. storePad changes one entry through
 * UserSettings::updateUserJsonArray, filling the array with empty records first. toVar writes a
 * PadRecord's fields as named properties.
 */
#include "soundboard/PadSetFile.h"

#include "core/UserSettings.h"

namespace PadSetFile
{
juce::File getFile()
{
    const auto folder = UserSettings::getUserSettingsFolder();
    // An empty folder yields File() rather than a path relative to nowhere.
    return folder == juce::File() ? juce::File() : folder.getChildFile ("soundboard.json");
}

std::vector<PadRecord> read (int maxPads)
{
    std::vector<PadRecord> records;
    const auto parsed = UserSettings::readUserJsonFile (getFile(), UserSettings::isJsonArray);
    if (!parsed.isArray())
        return records;

    const auto* entries = parsed.getArray();
    const int count = juce::jmin (entries->size(), maxPads);
    for (int i = 0; i < count; ++i)
        records.push_back (padRecordFromVar (entries->getReference (i)));
    return records;
}

namespace
{
juce::var toVar (const PadRecord& pad)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("path", pad.path);
    entry->setProperty ("mode", pad.mode);
    entry->setProperty ("retrigger", pad.retrigger);
    entry->setProperty ("gain", static_cast<double> (pad.gainDb));
    return juce::var (entry);
}
} // namespace

bool storePad (int index, const PadRecord& pad, int numPads)
{
    if (index < 0 || index >= numPads)
        return false;

    return UserSettings::updateUserJsonArray (getFile(),
                                              [index, &pad, numPads] (juce::Array<juce::var>& entries)
                                              {
                                                  // With 3 stored entries, numPads 12 and index 7,
                                                  // entries 3 to 11 are first added empty, so the set
                                                  // below replaces entry 7 instead of appending the
                                                  // pad at the end.
                                                  while (entries.size() < numPads)
                                                      entries.add (toVar (PadRecord{}));
                                                  entries.set (index, toVar (pad));
                                                  return true;
                                              });
}
} // namespace PadSetFile
