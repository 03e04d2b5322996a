#include "core/UserSettings.h"

#include "core/FileIO.h"
#include "core/JsonReader.h"
#include "core/TextDecoding.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace UserSettings
{
juce::File getUserSettingsFolder()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Without a real per-user base, a relative "Mivora Audio/MIVORA" would land in the
    // working directory or the filesystem root; refuse instead.
    if (base.getFullPathName().isEmpty() || base == juce::File ("/"))
        return {};

    return base.getChildFile ("Mivora Audio").getChildFile ("MIVORA");
}

static juce::File childOfSettingsFolder (const char* name)
{
    const auto folder = getUserSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

juce::File getQualityModeFile()
{
    return childOfSettingsFolder ("qualityMode.settings");
}
juce::File getInputSourceFile()
{
    return childOfSettingsFolder ("inputSource.settings");
}
juce::File getInstrumentSourceFile()
{
    return childOfSettingsFolder ("instrumentSource.settings");
}
juce::File getLaunchMasterPresetFile()
{
    return childOfSettingsFolder ("launchMasterPreset.settings");
}

juce::MemoryBlock toCrlfUtf8 (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    juce::MemoryOutputStream out (numBytes + numBytes / 16 + 16);
    size_t runStart = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
        {
            out.write (utf8 + runStart, i - runStart);
            out.write ("\r", 1);
            runStart = i;
        }
    }
    out.write (utf8 + runStart, numBytes - runStart);
    return out.getMemoryBlock();
}

namespace
{
// Size and time of a file a reader could not use, by full path.
struct UnusableFiles
{
    struct Seen
    {
        juce::int64 size = 0;
        juce::Time modified;
    };

    juce::CriticalSection lock;
    std::map<juce::String, Seen> files;
};

UnusableFiles& unusableFiles()
{
    static UnusableFiles instance;
    return instance;
}

// Keeps a file that a reader refused, but only if it is still the file that was refused:
// another instance may have replaced it since. False when it could not be kept: then the
// file must not be replaced either.
bool keepAsideIfStillUnusable (const juce::File& file)
{
    auto& registry = unusableFiles();
    const juce::ScopedLock sl (registry.lock);
    const auto found = registry.files.find (file.getFullPathName());
    if (found == registry.files.end())
        return true;

    const auto& seen = found->second;
    const bool unchanged =
        file.existsAsFile() && file.getSize() == seen.size && file.getLastModificationTime() == seen.modified;
    if (unchanged && keepAside (file) == juce::File())
        return false;

    registry.files.erase (found);
    return true;
}
} // namespace

bool writeSetting (const juce::File& file, const juce::String& text)
{
    return file == juce::File() || writeUserFile (file, text);
}

bool writeUserFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.getFullPathName().isEmpty())
        return false;

    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    // A link stays a link: what it points to is what gets written.
    const auto target = FileIO::resolveLinks (file);
    if (target == juce::File())
        return false;

    FileIO::removeStaleTemporaryFiles (target);
    const auto bytes = toCrlfUtf8 (text);
    // An unusable file is moved aside only once its replacement is safely written.
    return FileIO::replaceWithBytes (target, bytes.getData(), bytes.getSize(),
                                     [&target] { return keepAsideIfStillUnusable (target); });
}

bool updateUserJsonFile (const juce::File& file, bool (*accepts) (const juce::var&),
                         const std::function<bool (juce::var&)>& change, juce::var* written)
{
    // No per-user folder at all: nothing is kept beyond this session, and nothing fails.
    if (file == juce::File() || file.getFullPathName().isEmpty())
    {
        juce::var content;
        change (content);
        if (written != nullptr)
            *written = std::move (content);
        return true;
    }
    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    // Under the name the file goes by, so that a link and its target share one lock.
    const auto target = FileIO::resolveLinks (file);
    if (target == juce::File())
        return false;
    const FileIO::ExclusiveFileLock lock (
        target.getSiblingFile ("." + target.getFileName() + ".lock"));

    auto content = readUserJsonFile (file, accepts);
    if (!change (content))
        return true;

    if (!writeUserFile (file, juce::JSON::toString (content)))
        return false;

    if (written != nullptr)
        *written = std::move (content);
    return true;
}

bool updateUserJsonArray (const juce::File& file, const std::function<bool (juce::Array<juce::var>&)>& change,
                          juce::Array<juce::var>* written)
{
    juce::var result;
    const bool stored = updateUserJsonFile (
        file, isJsonArray,
        [&change] (juce::var& content)
        {
            juce::Array<juce::var> entries;
            if (const auto* array = content.getArray())
                entries = *array;
            const bool changed = change (entries);
            content = juce::var (std::move (entries));
            return changed;
        },
        written != nullptr ? &result : nullptr);

    // Only a change that went through (or applied for this session) hands its list back.
    if (stored && written != nullptr && result.isArray())
        *written = *result.getArray();
    return stored;
}

juce::var readUserJsonFile (const juce::File& file, bool (*accepts) (const juce::var&))
{
    juce::var content;
    const auto state = JsonReader::readFile (file, content);
    if (state == JsonReader::FileState::parsed && accepts (content))
        return content;

    if (state == JsonReader::FileState::unusable || state == JsonReader::FileState::parsed)
        noteUnusableFile (file);
    return {};
}

bool isJsonArray (const juce::var& value)
{
    return value.isArray();
}

bool isJsonObject (const juce::var& value)
{
    return JsonReader::isObject (value);
}

void noteUnusableFile (const juce::File& file)
{
    // Under the name its writes will use. A directory, device or FIFO is never moved:
    // the writes refuse to replace it anyway.
    const auto target = FileIO::resolveLinks (file);
    if (!FileIO::isRegularFile (target))
        return;

    auto& registry = unusableFiles();
    const juce::ScopedLock sl (registry.lock);
    registry.files[target.getFullPathName()] = {target.getSize(), target.getLastModificationTime()};
}

juce::File keepAside (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto stem = file.getFileNameWithoutExtension() + "-unreadable";
    const auto extension = file.getFileExtension();

    for (int n = 1; n < 10000; ++n)
    {
        const auto target = folder.getChildFile (stem + (n == 1 ? juce::String() : "-" + juce::String (n)) + extension);
        if (target.exists())
            continue;
        if (FileIO::renameWithoutReplacing (file, target))
            return target;
        // Never over another kept file, even one another process made just now: the next name then.
        if (!target.exists())
            return {};
    }
    return {};
}

namespace
{
// The one-value files hold a number or a preset name: a few bytes.
constexpr juce::int64 maxSettingBytes = 64 * 1024;

// The bytes of a setting that is text; a file that is there but is not (too large, not a
// regular file, not whole text) is remembered, so the next write keeps it aside.
bool loadSettingBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    const auto result = FileIO::readRegularFile (file, maxSettingBytes, bytes);
    juce::String text;
    if (result == FileIO::ReadResult::read && TextDecoding::decodeWhole (bytes.getData(), bytes.getSize(), text))
        return true;

    if (result != FileIO::ReadResult::missing)
        noteUnusableFile (file);
    return false;
}
} // namespace

int parseIntSetting (const void* data, size_t numBytes, int maxValue)
{
    juce::String text;
    if (!TextDecoding::decodeWhole (data, numBytes, text))
        return 0;

    // strtol rather than atol: it clamps instead of overflowing on huge numbers.
    const long value = std::strtol (text.trim().toRawUTF8(), nullptr, 10);

    if (static_cast<unsigned long> (value) > static_cast<unsigned long> (maxValue))
        return 0;

    return static_cast<int> (value);
}

juce::String parseTextSetting (const void* data, size_t numBytes)
{
    juce::String text;
    return TextDecoding::decodeWhole (data, numBytes, text) ? text.trim() : juce::String();
}

int readIntSetting (const juce::File& file, int maxValue)
{
    juce::MemoryBlock bytes;
    return loadSettingBytes (file, bytes) ? parseIntSetting (bytes.getData(), bytes.getSize(), maxValue) : 0;
}

juce::String readTextSetting (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return loadSettingBytes (file, bytes) ? parseTextSetting (bytes.getData(), bytes.getSize()) : juce::String();
}
} // namespace UserSettings
