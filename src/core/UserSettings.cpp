#include "core/UserSettings.h"

#include <cmath>
#include <cstdlib>
#include <limits>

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

static juce::String toCrlf (const juce::String& text)
{
    // "\r\n" pairs stay as they are; lone line feeds gain a carriage return.
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

bool writeUserFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.getFullPathName().isEmpty())
        return false;

    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (out.openedOk())
        {
            const auto crlf = toCrlf (text);
            written = out.writeText (crlf, false, false, nullptr);
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // A partly written temporary file must never replace a good target.
    if (!written)
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

int readIntSetting (const juce::File& file, int maxValue)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return 0;

    const auto text = file.loadFileAsString().trim();
    // strtol rather than atol: it clamps instead of overflowing on huge numbers.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);

    if (static_cast<unsigned long> (value) > static_cast<unsigned long> (maxValue))
        return 0;

    return static_cast<int> (value);
}

int readJsonInt (const juce::var& value, int whenNotFinite) noexcept
{
    if (value.isInt() || value.isBool())
        return static_cast<int> (value);

    const auto number = static_cast<double> (value);
    if (!std::isfinite (number))
        return whenNotFinite;
    return static_cast<int> (juce::jlimit (static_cast<double> (std::numeric_limits<int>::min()),
                                           static_cast<double> (std::numeric_limits<int>::max()), number));
}

juce::String readTextSetting (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return {};

    return file.loadFileAsString().trim();
}
} // namespace UserSettings
