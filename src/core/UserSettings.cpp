#include "core/UserSettings.h"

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

// A write killed half-way leaves its hidden temporary sibling behind: ".<name>_temp<hex><ext>".
void removeStaleTemporaryFiles (const juce::File& file)
{
    const auto prefix = "." + file.getFileNameWithoutExtension() + "_temp";
    const auto extension = file.getFileExtension();

    for (const auto& entry :
         juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (!name.startsWith (prefix) || !name.endsWith (extension))
            continue;

        const auto middle = name.substring (prefix.length(), name.length() - extension.length());
        if (middle.isNotEmpty() && middle.containsOnly ("0123456789abcdefABCDEF()"))
            entry.getFile().deleteFile();
    }
}
} // namespace

bool writeUserFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.getFullPathName().isEmpty())
        return false;

    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    removeStaleTemporaryFiles (file);
    if (!keepAsideIfStillUnusable (file))
        return false;

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (out.openedOk())
        {
            const auto bytes = toCrlfUtf8 (text);
            // An empty text (the launch preset "Default") has no bytes to hand over.
            written = bytes.getSize() == 0 || out.write (bytes.getData(), bytes.getSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // A partly written temporary file must never replace a good target.
    if (!written)
        return false;

    return temp.overwriteTargetFileWithTemporary();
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
    if (!file.existsAsFile())
        return;

    auto& registry = unusableFiles();
    const juce::ScopedLock sl (registry.lock);
    registry.files[file.getFullPathName()] = {file.getSize(), file.getLastModificationTime()};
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
        // A rename costs the same for any size; the framework copies across volumes.
        return file.moveFileTo (target) ? target : juce::File();
    }
    return {};
}

namespace
{
// The one-value files hold a number or a preset name: a few bytes.
constexpr juce::int64 maxSettingBytes = 64 * 1024;

bool loadSettingBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile() || file.getSize() > maxSettingBytes)
        return false;
    return file.loadFileAsData (bytes) && static_cast<juce::int64> (bytes.getSize()) <= maxSettingBytes;
}
} // namespace

int parseIntSetting (const void* data, size_t numBytes, int maxValue)
{
    juce::String text;
    if (!TextDecoding::decode (data, numBytes, text))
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
    return TextDecoding::decode (data, numBytes, text) ? text.trim() : juce::String();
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
