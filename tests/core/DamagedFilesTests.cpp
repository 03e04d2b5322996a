#include <gtest/gtest.h>

#include "core/JsonReader.h"
#include "core/UserSettings.h"
#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "presets/InstrumentEqPresets.h"
#include "presets/MasterPresetFiles.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

#include <functional>

// Every per-user file reader against damaged files: what it reads, and that a file it
// cannot use is kept aside, byte for byte, before its owner writes the file again.
namespace
{
struct Reader
{
    const char* name;
    juce::File file;
    std::function<juce::String()> load; // a summary of what was read
    std::function<void()> rewrite;      // the owner writes its file again
};

juce::String describe (const std::vector<MidiBinding>& bindings)
{
    juce::StringArray parts;
    for (const auto& b : bindings)
        parts.add (juce::String (b.type) + "/" + juce::String (b.channel) + "/" + juce::String ((int)b.isNoteOn) + "/" +
                   juce::String (b.ccOrNote) + "/" + b.paramID + "/" + juce::String (b.padIndex));
    return parts.joinIntoString (";");
}

juce::String describe (const std::vector<HotkeyBinding>& bindings)
{
    juce::StringArray parts;
    for (const auto& b : bindings)
        parts.add (juce::String (b.type) + "/" + juce::String (b.keyCode) + "/" + juce::String (b.modifiers) + "/" +
                   b.paramID + "/" + juce::String (b.padIndex));
    return parts.joinIntoString (";");
}

juce::String describe (const InstrumentEqGains& gains)
{
    juce::StringArray parts;
    for (float g : gains)
        parts.add (juce::String (g));
    return parts.joinIntoString (",");
}

std::vector<Reader> readers()
{
    return {
        {"midiBindings", MidiLearnEngine::getBindingsFile(), [] { return describe (MidiLearnEngine().getBindings()); },
         [] { MidiLearnEngine().clearParameterBinding ("none"); }},
        {"hotkeyBindings", HotkeyLearnEngine::getBindingsFile(),
         [] { return describe (HotkeyLearnEngine().getBindings()); },
         [] { HotkeyLearnEngine().clearParameterBinding ("none"); }},
        {"soundboard", SoundboardEngine::getSettingsFile(),
         []
         {
             SoundboardEngine engine;
             return juce::String (engine.getPadMode (0)) + "/" + juce::String (engine.getPadRetrigger (0)) + "/" +
                    juce::String (engine.getPadGain (0));
         },
         [] { SoundboardEngine(); }},
        {"masterPresets", getMasterPresetsFile(),
         []
         {
             juce::StringArray names;
             for (const auto& p : loadUserPresets())
                 names.add (p.name + ":" + juce::String ((int)p.values.size()));
             return names.joinIntoString (";");
         },
         [] { saveUserPresets (loadUserPresets()); }},
        {"favoritePresets", getFavoritePresetsFile(), [] { return loadFavoritePresets().joinIntoString (";"); },
         [] { saveFavoritePresets (loadFavoritePresets()); }},
        {"instrumentEqPresets", getInstrumentEqPresetsFile(),
         []
         {
             juce::StringArray parts;
             for (const auto& p : loadInstrumentEqPresets())
                 parts.add (p.name + ":" + p.category + ":" + describe (p.bands));
             return parts.joinIntoString (";");
         },
         [] { saveInstrumentEqPresets (loadInstrumentEqPresets()); }},
        {"instrumentEqLastUsed", getInstrumentEqLastUsedFile(),
         [] { return describe (loadInstrumentEqLastUsed ("Bass")); }, [] { saveInstrumentEqLastUsed ("Piano", {}); }},
    };
}

void writeRaw (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

juce::MemoryBlock bytes (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock m;
    file.loadFileAsData (m);
    return m;
}

juce::File keptAside (const Reader& reader, int number = 1)
{
    return reader.file.getSiblingFile (juce::String (reader.name) + "-unreadable" +
                                       (number == 1 ? juce::String() : "-" + juce::String (number)) + ".json");
}

std::string deepArray (int depth)
{
    return std::string ((size_t)depth, '[') + std::string ((size_t)depth, ']');
}
} // namespace

TEST (DamagedFiles, UnusableFilesReadAsMissingAndAreKeptAsideBeforeTheRewrite)
{
    // Ten megabytes of an otherwise well-formed array.
    const auto huge = "[" + std::string (10 * 1024 * 1024, ' ') + "]";
    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } cases[] = {
        {"truncated", bytes (R"([{"type": "pad", "channel": 3)")},
        {"NaN token", bytes (R"([{"channel": NaN}])")},
        {"one byte short of a number", bytes ("[1.")},
        {"object at the top", bytes (R"({"pads": [1, 2]})")},
        {"array for the last-used object", bytes ("[[1, 2, 3]]")},
        {"scalar at the top", bytes ("null")},
        {"deep nesting", bytes (deepArray (100000))},
        {"nesting just past the limit", bytes (deepArray (JsonReader::maxDepth + 1))},
        {"integer too long for the parser", bytes ("[123456789012345678901234567890]")},
        {"exponent too long for the parser", bytes ("[1e1234567890]")},
        {"minus before a quote", bytes (R"([-'x', "[[[["])")},
        {"broken UTF-8", bytes ("[\"\xf0\x9f\"]")},
        {"10 MB", bytes (huge)},
    };

    for (const auto& reader : readers())
    {
        test::CleanUserFolder clean;
        const auto whenMissing = reader.load();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (reader.name) + ": " + c.what);
            // An array is the right shape for the last-used file's neighbours and the reverse.
            const bool rightShape = juce::String (c.what) == "array for the last-used object"
                                        ? juce::String (reader.name) != "instrumentEqLastUsed"
                                    : juce::String (c.what) == "object at the top"
                                        ? juce::String (reader.name) == "instrumentEqLastUsed"
                                        : false;
            if (rightShape)
                continue;

            clean.folder.deleteRecursively();
            writeRaw (reader.file, c.content);

            EXPECT_EQ (reader.load(), whenMissing);
            // The soundboard writes its file whenever an engine ends; the others only on a change.
            if (juce::String (reader.name) != "soundboard")
            {
                EXPECT_TRUE (readBytes (reader.file) == c.content) << "reading alone changes nothing";
            }

            reader.rewrite();
            EXPECT_TRUE (readBytes (keptAside (reader)) == c.content);
            juce::var rewritten;
            EXPECT_EQ (JsonReader::readFile (reader.file, rewritten), JsonReader::FileState::parsed);
            EXPECT_EQ (reader.load(), whenMissing);
        }
    }
}

TEST (DamagedFiles, BlankFilesReadAsMissingWithNothingToKeep)
{
    for (const auto& reader : readers())
    {
        for (const char* blank : {"", " \r\n\t "})
        {
            SCOPED_TRACE (std::string (reader.name) + ": '" + blank + "'");
            test::CleanUserFolder clean;
            const auto whenMissing = reader.load();
            writeRaw (reader.file, bytes (blank));
            EXPECT_EQ (reader.load(), whenMissing);
            reader.rewrite();
            EXPECT_FALSE (keptAside (reader).exists());
        }
    }
}

TEST (DamagedFiles, ASecondFailureNeverOverwritesTheFirst)
{
    for (const auto& reader : readers())
    {
        SCOPED_TRACE (reader.name);
        test::CleanUserFolder clean;
        const char* broken[] = {"{ first", "{ second", "{ third"};
        for (const auto* text : broken)
        {
            writeRaw (reader.file, bytes (text));
            reader.load();
            reader.rewrite();
        }
        EXPECT_EQ (keptAside (reader, 1).loadFileAsString(), "{ first");
        EXPECT_EQ (keptAside (reader, 2).loadFileAsString(), "{ second");
        EXPECT_EQ (keptAside (reader, 3).loadFileAsString(), "{ third");
    }
}

TEST (DamagedFiles, OddElementsOfTheRightShapeReadWithDefaultsAndStayInPlace)
{
    const struct
    {
        const char* reader;
        const char* content;
        const char* expected;
    } cases[] = {
        // An array where an object belongs: the engines once took it for an object and crashed.
        {"midiBindings", "[[]]", "0/0/0/0//-1"},
        {"midiBindings", R"([{"type": "pad", "channel": 1e999, "ccOrNote": -1e300, "padIndex": 1e300}, 7, null])",
         "1/0/0/-2147483648//2147483647;0/0/0/0//-1;0/0/0/0//-1"},
        {"midiBindings", R"([{"type": ["pad"], "channel": "3", "isNoteOn": 1, "paramID": {"a": 1}}])", "0/3/1/0//-1"},
        {"hotkeyBindings", "[[]]", "0/0/0//-1"},
        {"hotkeyBindings", R"([{"keyCode": "1e99999999999", "modifiers": "-2147483648"}])", "0/0/-2147483648//-1"},
        {"hotkeyBindings", R"([{"type": "pad", "keyCode": 1e999, "modifiers": -1e999, "padIndex": "2"}, []])",
         "1/0/0//2;0/0/0//-1"},
        {"soundboard", R"([[], {"mode": 9}])", "0/0/0"},
        {"soundboard", R"([{"mode": 1e999, "retrigger": -1e999, "gain": -1e300}])", "0/0/-12"},
        {"masterPresets", R"([[], 3, {"name": 5, "values": [[], {"id": {}, "v": 1e999}]}])",
         "Untitled:0;Untitled:0;5:2"},
        {"favoritePresets", R"(["Pop", 1e999, [], {}, null])", "Pop;inf;"},
        {"instrumentEqPresets", R"([[], {"name": [], "category": {}, "bands": [1e999, "2", [], -1e300]}])",
         "Untitled::0,0,0,0,0,0,0;Untitled::3.40282e+38,2,0,-3.40282e+38,0,0,0"},
        {"instrumentEqLastUsed", R"({"Bass": [[], 1e999, "3"]})", "0,3.40282e+38,3,0,0,0,0"},
        {"instrumentEqLastUsed", R"({"Bass": {"0": 1}})", "0,0,0,0,0,0,0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.reader) + ": " + c.content);
        test::CleanUserFolder clean;
        for (const auto& reader : readers())
        {
            if (juce::String (reader.name) != c.reader)
                continue;
            writeRaw (reader.file, bytes (c.content));
            EXPECT_EQ (reader.load(), c.expected);
            reader.rewrite();
            EXPECT_FALSE (keptAside (reader).exists()) << "a file of the right shape is used, not kept aside";
        }
    }
}

TEST (DamagedFiles, AFileReplacedSinceItWasReadIsNotMovedAside)
{
    test::CleanUserFolder clean;
    const auto file = getMasterPresetsFile();
    writeRaw (file, bytes ("{ broken"));
    EXPECT_TRUE (loadUserPresets().empty());

    // Another instance writes a good file before this one saves: that one is simply replaced.
    writeRaw (file, bytes (R"([{"name": "From elsewhere", "values": []}])"));
    ASSERT_TRUE (saveUserPresets ({}));
    EXPECT_FALSE (keptAside ({"masterPresets", file, {}, {}}).exists());
    EXPECT_TRUE (loadUserPresets().empty());
}

TEST (DamagedFiles, ImportRefusesDamagedPresetFilesWithoutTouchingThem)
{
    test::CleanUserFolder clean;
    const auto file = clean.folder.getSiblingFile ("import").getChildFile ("Deep.mvpreset");
    for (const auto& content :
         {R"({"name": "x", "values": )" + deepArray (100000) + "}", std::string ("{\"name\": \"x\""),
          std::string ("{\"name\": \"x\", \"values\": [], \"v\": NaN}")})
    {
        writeRaw (file, bytes (content));
        MasterPreset preset;
        EXPECT_FALSE (readPresetFile (file, preset));
        EXPECT_TRUE (readBytes (file) == bytes (content));
    }
    file.getParentDirectory().deleteRecursively();
}

TEST (DamagedFiles, StaleTemporaryFilesOfAnInterruptedWriteAreRemovedByTheNextWrite)
{
    test::CleanUserFolder clean;
    const auto file = getMasterPresetsFile();
    ASSERT_TRUE (clean.folder.createDirectory().wasOk());
    const auto stale = clean.folder.getChildFile (".masterPresets_temp1a2b3c4d.json");
    const auto staleNumbered = clean.folder.getChildFile (".masterPresets_tempffee0123(2).json");
    const auto otherFiles = clean.folder.getChildFile (".favoritePresets_temp1a2b3c4d.json");
    const auto notOurs = clean.folder.getChildFile (".masterPresets_template.json");
    for (const auto& f : {stale, staleNumbered, otherFiles, notOurs})
        ASSERT_TRUE (f.create().wasOk());

    ASSERT_TRUE (saveUserPresets ({}));
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleNumbered.exists());
    EXPECT_TRUE (otherFiles.exists()) << "only the temporary files of the file written";
    EXPECT_TRUE (notOurs.exists());
    EXPECT_EQ (file.loadFileAsString(), "[]");
}
