/*
 * Checks that each per-user JSON reader treats a damaged or unusable file as if it were missing.
 * It also checks that the owner's next write first copies the damaged bytes unchanged to a
 * numbered "-unreadable" sibling. readers() pairs each owner's file with a load lambda, which sums
 * up the reading as a string so results compare with EXPECT_EQ, and a rewrite lambda that makes
 * the owner write. Each test compares load() in a clean folder with load() after the file is
 * spoiled. place() puts a device link, FIFO, socket, directory, link loop or link to a file where
 * a file belongs. standing() records what is there before and after a write, and removePlaced()
 * clears it away.
 */
#include <gtest/gtest.h>

#include "core/JsonReader.h"
#include "core/UserSettings.h"
#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "presets/InstrumentEqPresets.h"
#include "presets/MasterPresetFiles.h"
#include "processor/MivoraAudioProcessor.h"
#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"
#include "ui/toolkit/Theme.h"

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Every per-user file reader against damaged files: what it reads, and that a file it
// cannot use is kept aside, byte for byte, before its owner writes the file again.
namespace
{
// One owner of a per-user file: its name is the stem of the kept-aside copies that keptAside()
// looks for.
struct Reader
{
    const char* name;
    juce::File file;
    std::function<juce::String()> load; // a summary of what was read
    std::function<void()> rewrite;      // the owner writes its file again
};

// Joins each binding's fields with "/" and bindings with ";". A pad binding on channel 2, not a
// note-on, number 7, no paramID, pad 3 gives "1/2/0/7//3", the form linkedJson() expects.
juce::String describe (const std::vector<MidiBinding>& bindings)
{
    juce::StringArray parts;
    for (const auto& b : bindings)
        parts.add (juce::String (b.type) + "/" + juce::String (b.channel) + "/" + juce::String ((int)b.isNoteOn) + "/" +
                   juce::String (b.ccOrNote) + "/" + b.paramID + "/" + juce::String (b.padIndex));
    return parts.joinIntoString (";");
}

// Same layout without channel or note-on: a pad on key 65 with no modifiers and pad 4 gives
// "1/65/0//4".
juce::String describe (const std::vector<HotkeyBinding>& bindings)
{
    juce::StringArray parts;
    for (const auto& b : bindings)
        parts.add (juce::String (b.type) + "/" + juce::String (b.keyCode) + "/" + juce::String (b.modifiers) + "/" +
                   b.paramID + "/" + juce::String (b.padIndex));
    return parts.joinIntoString (";");
}

// One entry per band, in order, so bands left unset in the file show as 0, as in "0,3,0,0,0,0,0".
juce::String describe (const InstrumentEqGains& gains)
{
    juce::StringArray parts;
    for (float g : gains)
        parts.add (juce::String (g));
    return parts.joinIntoString (",");
}

// Every load lambda builds a fresh engine or calls a loader again, so each call reads the file
// from disk rather than from state kept by an earlier call. Every rewrite makes a change that
// leaves the reading unchanged, so the reading after the rewrite can be compared with the
// missing-file reading. The last-used lambda reads "Bass" but saves "Piano" for the same reason.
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
             // Sums up pad 0 only; the rewrite changes the last pad, so pad 0 keeps its reading.
             SoundboardEngine engine;
             return juce::String (engine.getPadMode (0)) + "/" + juce::String (engine.getPadRetrigger (0)) + "/" +
                    juce::String (engine.getPadGain (0));
         },
         [] { SoundboardEngine().setPadMode (SoundboardEngine::numPads - 1, 1); }},
        {"masterPresets", getMasterPresetsFile(),
         []
         {
             // Name and value count per preset, e.g. "Linked:1" for one preset holding one value.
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
             // Name, category and bands per preset, joined with ";".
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

// ASSERT inside a void helper returns from this helper only; the calling test then goes on with
// whatever is on disk.
void writeRaw (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Built from data and size rather than a C string, so embedded NUL bytes in the cases survive.
juce::MemoryBlock bytes (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

// Leaves the block empty when the file cannot be loaded, so a missing file compares unequal to any
// non-empty content.
juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock m;
    file.loadFileAsData (m);
    return m;
}

// Name of the n-th copy kept aside next to the file: number 1 gives "<name>-unreadable.json",
// number 2 gives "<name>-unreadable-2.json".
juce::File keptAside (const Reader& reader, int number = 1)
{
    return reader.file.getSiblingFile (juce::String (reader.name) + "-unreadable" +
                                       (number == 1 ? juce::String() : "-" + juce::String (number)) + ".json");
}

// depth opening brackets then depth closing ones; deepArray(3) is "[[[]]]".
std::string deepArray (int depth)
{
    return std::string ((size_t)depth, '[') + std::string ((size_t)depth, ']');
}

// What can stand in a file's place besides a file.
enum class Stand
{
    linkToDevZero,
    linkToDevUrandom,
    fifo,
    socket,
    directory,
    linkLoop,
    linkToAFile
};

// The labels feed SCOPED_TRACE and, with spaces and slashes removed, the pad file names of the
// last test.
const std::pair<Stand, const char*> everyStand[] = {
    {Stand::linkToDevZero, "link to /dev/zero"},
    {Stand::linkToDevUrandom, "link to /dev/urandom"},
    {Stand::fifo, "FIFO"},
    {Stand::socket, "socket"},
    {Stand::directory, "directory"},
    {Stand::linkLoop, "link loop"},
    {Stand::linkToAFile, "link to a file elsewhere"},
};

// Where a link to a file leads: a folder of its own.
juce::File linkedFile (const juce::File& file)
{
    // The "elsewhere" folder sits beside the file, so removePlaced() can delete it whole.
    return file.getParentDirectory().getChildFile ("elsewhere").getChildFile (file.getFileName());
}

// linkedContent is used only for a link to a file: it is the text behind the link.
void place (Stand stand, const juce::File& file, const std::string& linkedContent)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const std::string path = file.getFullPathName().toStdString();
    // The soundboard has written its file on the way out of the first reading.
    file.deleteFile();
    switch (stand)
    {
    case Stand::linkToDevZero:
        // A link to a device that never reaches end of file: reading it whole would not finish.
        ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0);
        break;
    case Stand::linkToDevUrandom:
        ASSERT_EQ (::symlink ("/dev/urandom", path.c_str()), 0);
        break;
    case Stand::fifo:
        // Opening a FIFO for reading blocks until a writer opens it, so a reader that opens it can
        // hang.
        ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
        break;
    case Stand::socket:
    {
        // The zeroed address supplies the terminating NUL, which is why the path must be shorter
        // than sun_path. Binding creates the socket entry at the path; closing the descriptor
        // leaves that entry behind.
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT (path.size(), sizeof (address.sun_path));
        std::copy (path.begin(), path.end(), address.sun_path);
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
        break;
    }
    case Stand::directory:
        ASSERT_TRUE (file.createDirectory().wasOk());
        break;
    case Stand::linkLoop:
        // path points to path.loop and path.loop back to path, so resolving either fails with a
        // loop error.
        ASSERT_EQ (::symlink ((path + ".loop").c_str(), path.c_str()), 0);
        ASSERT_EQ (::symlink (path.c_str(), (path + ".loop").c_str()), 0);
        break;
    case Stand::linkToAFile:
        // The target is written first and then linked to.
        writeRaw (linkedFile (file), bytes (linkedContent));
        ASSERT_EQ (::symlink (linkedFile (file).getFullPathName().toRawUTF8(), path.c_str()), 0);
        break;
    }
}

// Removes what place() put there; the framework's folder removal passes sockets by.
void removePlaced (const juce::File& file)
{
    // unlink removes links, FIFOs and sockets, and rmdir removes the directory. Each call that
    // does not fit what stands there simply fails, so the same sequence clears every kind.
    const std::string path = file.getFullPathName().toStdString();
    ::unlink (path.c_str());
    ::unlink ((path + ".loop").c_str());
    ::rmdir (path.c_str());
    linkedFile (file).getParentDirectory().deleteRecursively();
}

// The kind of what stands at a path, and where it leads when it is a link.
std::string standing (const juce::File& file)
{
    // lstat rather than stat, so a link is described as itself and not as what it leads to.
    // Returns "nothing" when nothing stands at the path.
    struct stat info = {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";
    // The kind is the numeric type bits; only equality between two calls matters.
    std::string kind = std::to_string (info.st_mode & S_IFMT);
    if (S_ISLNK (info.st_mode))
    {
        // readlink does not add a terminating NUL, so the buffer is zeroed and one byte is held
        // back.
        char target[4096] = {};
        if (::readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1) > 0)
            kind += std::string (" -> ") + target;
    }
    return kind;
}

// The one-value settings files: read by their owners, written with the one write procedure.
struct SettingsReader
{
    // linkedContent is the text put behind a link, and linkedReading is what load returns for it.
    // For example " Night Show\n" reads as "Night Show".
    const char* name;
    juce::File file;
    std::function<juce::String()> load;
    const char* linkedContent;
    const char* linkedReading;
};

std::vector<SettingsReader> settingsReaders()
{
    return {
        {"qualityMode", UserSettings::getQualityModeFile(),
         [] { return juce::String (MivoraAudioProcessor::loadQualityMode()); }, "1", "1"},
        {"inputSource", UserSettings::getInputSourceFile(),
         [] { return juce::String (MivoraAudioProcessor::loadInputSource()); }, "3", "3"},
        {"instrumentSource", UserSettings::getInstrumentSourceFile(),
         [] { return juce::String (MivoraAudioProcessor::loadInstrumentSource()); }, "2", "2"},
        {"launchMasterPreset", UserSettings::getLaunchMasterPresetFile(),
         [] { return MivoraAudioProcessor::loadLaunchMasterPreset(); }, " Night Show\n", "Night Show"},
        {"theme", getThemeSettingsFile(), [] { return juce::String (readStoredThemeIndex()); }, "9", "9"},
    };
}

// A file of the right shape for each JSON reader, and what the reader makes of it.
std::pair<std::string, juce::String> linkedJson (const juce::String& reader)
{
    // Returns the text placed behind a link and the load summary expected for it, in each reader's
    // describe format. Anything not named falls through to the last-used file, an object keyed by
    // instrument.
    if (reader == "midiBindings")
        return {R"([{"type": "pad", "channel": 2, "ccOrNote": 7, "padIndex": 3}])", "1/2/0/7//3"};
    if (reader == "hotkeyBindings")
        return {R"([{"type": "pad", "keyCode": 65, "padIndex": 4}])", "1/65/0//4"};
    if (reader == "soundboard")
        return {R"([{"mode": 2, "retrigger": 1, "gain": 3}])", "2/1/3"};
    if (reader == "masterPresets")
        return {R"([{"name": "Linked", "values": [{"id": "x", "v": 1}]}])", "Linked:1"};
    if (reader == "favoritePresets")
        return {R"(["Linked"])", "Linked"};
    if (reader == "instrumentEqPresets")
        return {R"([{"name": "Linked", "category": "Bass", "bands": [1]}])", "Linked:Bass:1,0,0,0,0,0,0"};
    return {R"({"Bass": [0, 3]})", "0,3,0,0,0,0,0"};
}
} // namespace

// For each reader and each case: the reading equals the missing-file reading, the file is left
// alone (except by the soundboard), the rewrite keeps the bytes aside, and the new file parses and
// reads as missing again.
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
        // One clean folder per reader, so whenMissing is read before any file of that reader
        // exists.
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

            // Clearing the folder before each case removes the previous case's kept copy, so this
            // case's copy is number 1, which keptAside(reader) looks for.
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
            // The rewrite is checked to produce JSON that parses, not just any file.
            EXPECT_EQ (JsonReader::readFile (reader.file, rewritten), JsonReader::FileState::parsed);
            EXPECT_EQ (reader.load(), whenMissing);
        }
    }
}

// Only empty or white-space files count as blank and are not kept aside. Each case gets its own
// clean folder, so no earlier copy changes the numbering.
TEST (DamagedFiles, OnlyEmptyOrWhiteSpaceFilesAreBlankAndEverythingElseUnreadableIsKept)
{
    const struct
    {
        const char* what;
        juce::MemoryBlock content;
        bool blank;
    } cases[] = {
        {"empty", bytes (""), true},
        {"white space only", bytes (" \r\n\t "), true},
        // A torn first block reads as zeros: the text would end at once and look blank.
        {"NUL at byte 0", bytes (std::string ("\0[{\"mode\": 1}]", 14)), false},
        {"zeros only", bytes (std::string (4096, '\0')), false},
        {"NUL after the JSON", bytes (std::string ("[]\0\0[{\"mode\": 1}]", 17)), false},
        {"UTF-16 little-endian without byte-order mark", bytes (std::string ("[\0]\0", 4)), false},
        {"UTF-16 big-endian without byte-order mark", bytes (std::string ("\0[\0]", 4)), false},
        {"UTF-16 white space with its byte-order mark", bytes (std::string ("\xff\xfe \0\n\0", 6)), true},
        {"UTF-16 ending in half a character", bytes (std::string ("\xff\xfe\0", 3)), false},
    };

    for (const auto& reader : readers())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (reader.name) + ": " + c.what);
            test::CleanUserFolder clean;
            const auto whenMissing = reader.load();
            writeRaw (reader.file, c.content);
            EXPECT_EQ (reader.load(), whenMissing);
            reader.rewrite();
            // A blank file leaves no kept copy, and every other case leaves exactly the bytes that
            // were written.
            EXPECT_EQ (keptAside (reader).exists(), !c.blank);
            if (!c.blank)
            {
                EXPECT_TRUE (readBytes (keptAside (reader)) == c.content);
            }
        }
    }
}

// The folder is not cleared between the three rounds, so the copies pile up as numbers 1, 2 and 3,
// the first without a suffix.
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
            // The reading comes before each rewrite so the owner has seen the file as unusable;
            // its result is not checked.
            reader.load();
            reader.rewrite();
        }
        EXPECT_EQ (keptAside (reader, 1).loadFileAsString(), "{ first");
        EXPECT_EQ (keptAside (reader, 2).loadFileAsString(), "{ second");
        EXPECT_EQ (keptAside (reader, 3).loadFileAsString(), "{ third");
    }
}

// Files whose top level has the right shape are used even when elements are odd: each field that
// cannot be used reads as its default, and no copy is kept.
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

    // Each case names its reader; the inner loop finds that one reader and skips the rest.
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

// The file on disk is no longer the one that was found unusable, so the save replaces it without
// keeping it aside.
TEST (DamagedFiles, AFileReplacedSinceItWasReadIsNotMovedAside)
{
    test::CleanUserFolder clean;
    const auto file = getMasterPresetsFile();
    writeRaw (file, bytes ("{ broken"));
    EXPECT_TRUE (loadUserPresets().empty());

    // Another instance writes a good file before this one saves: that one is simply replaced.
    writeRaw (file, bytes (R"([{"name": "From elsewhere", "values": []}])"));
    ASSERT_TRUE (saveUserPresets ({}));
    // Only the name and file of the Reader matter to keptAside().
    EXPECT_FALSE (keptAside ({"masterPresets", file, {}, {}}).exists());
    // The save wrote the empty list, so the preset from the other file is gone.
    EXPECT_TRUE (loadUserPresets().empty());
}

// Covers a deep nesting, a truncated object and a NaN token. Each must be refused without changing
// the file.
TEST (DamagedFiles, ImportRefusesDamagedPresetFilesWithoutTouchingThem)
{
    test::CleanUserFolder clean;
    // The folder lies beside the clean user folder, so it is deleted by hand at the end.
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

// Every file but inUse is backdated two minutes before the save. Only the old master-preset
// temporary names, with or without a "(2)" number, are expected gone afterwards.
TEST (DamagedFiles, StaleTemporaryFilesOfAnInterruptedWriteAreRemovedByTheNextWrite)
{
    test::CleanUserFolder clean;
    const auto file = getMasterPresetsFile();
    ASSERT_TRUE (clean.folder.createDirectory().wasOk());
    const auto stale = clean.folder.getChildFile (".masterPresets_temp1a2b3c4d.json");
    const auto staleNumbered = clean.folder.getChildFile (".masterPresets_tempffee0123(2).json");
    const auto otherFiles = clean.folder.getChildFile (".favoritePresets_temp1a2b3c4d.json");
    const auto notOurs = clean.folder.getChildFile (".masterPresets_template.json");
    // Another writer's, still at work: young.
    const auto inUse = clean.folder.getChildFile (".masterPresets_temp00001234aabbccdd.json");
    const auto twoMinutesAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2);
    for (const auto& f : {stale, staleNumbered, otherFiles, notOurs, inUse})
    {
        ASSERT_TRUE (f.create().wasOk());
        if (f != inUse)
        {
            ASSERT_TRUE (f.setLastModificationTime (twoMinutesAgo));
        }
    }

    ASSERT_TRUE (saveUserPresets ({}));
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleNumbered.exists());
    EXPECT_TRUE (otherFiles.exists()) << "only the temporary files of the file written";
    EXPECT_TRUE (notOurs.exists());
    EXPECT_TRUE (inUse.exists()) << "a young temporary file may belong to another writer";
    // The saved empty list, written as "[]".
    EXPECT_EQ (file.loadFileAsString(), "[]");
}

TEST (DamagedFiles, ADeviceFifoSocketDirectoryOrLinkLoopReadsAsMissingAndStaysAsItIs)
{
    for (const auto& reader : readers())
    {
        for (const auto& [stand, what] : everyStand)
        {
            SCOPED_TRACE (std::string (reader.name) + ": " + what);
            test::CleanUserFolder clean;
            const auto whenMissing = reader.load();
            const auto [content, reading] = linkedJson (reader.name);
            place (stand, reader.file, content);

            EXPECT_EQ (reader.load(), stand == Stand::linkToAFile ? reading : whenMissing);
            const auto before = standing (reader.file);
            reader.rewrite();
            EXPECT_EQ (standing (reader.file), before) << "never replaced, moved or turned into a copy";
            EXPECT_FALSE (keptAside (reader).exists());
            if (stand == Stand::linkToAFile)
            {
                // Written through the link: the file it leads to holds the new content (the writer's
                // own layout, not the text placed there), and still reads.
                juce::var rewritten;
                EXPECT_NE (linkedFile (reader.file).loadFileAsString(), juce::String (content));
                EXPECT_EQ (JsonReader::readFile (linkedFile (reader.file), rewritten), JsonReader::FileState::parsed);
                EXPECT_EQ (reader.load(), reading);
            }
            // Needed because the framework's folder removal leaves sockets behind; see
            // removePlaced().
            removePlaced (reader.file);
        }
    }
}

// writeUserFile succeeds only through a link to a file, and it then writes the target rather than
// the link.
TEST (DamagedFiles, SettingsFilesAndImportsOfSpecialFilesReadAsMissingAndStayAsTheyAre)
{
    for (const auto& reader : settingsReaders())
    {
        for (const auto& [stand, what] : everyStand)
        {
            SCOPED_TRACE (std::string (reader.name) + ": " + what);
            test::CleanUserFolder clean;
            const auto whenMissing = reader.load();
            place (stand, reader.file, reader.linkedContent);

            EXPECT_EQ (reader.load(), stand == Stand::linkToAFile ? juce::String (reader.linkedReading) : whenMissing);
            const auto before = standing (reader.file);
            EXPECT_EQ (UserSettings::writeUserFile (reader.file, "1"), stand == Stand::linkToAFile);
            EXPECT_EQ (standing (reader.file), before);
            if (stand == Stand::linkToAFile)
            {
                EXPECT_EQ (linkedFile (reader.file).loadFileAsString(), "1");
            }
            removePlaced (reader.file);
        }
    }

    for (const auto& [stand, what] : everyStand)
    {
        SCOPED_TRACE (std::string ("import: ") + what);
        test::CleanUserFolder clean;
        const auto file = clean.folder.getChildFile ("Shared.mvpreset");
        place (stand, file, R"({"name": "Linked", "values": []})");
        MasterPreset preset;
        EXPECT_EQ (readPresetFile (file, preset), stand == Stand::linkToAFile);
        EXPECT_EQ (preset.name, stand == Stand::linkToAFile ? "Linked" : "");
        // An export onto it writes only through a link to a file.
        const auto before = standing (file);
        EXPECT_EQ (writePresetFile (preset, file), stand == Stand::linkToAFile);
        EXPECT_EQ (standing (file), before);
        removePlaced (file);
    }
}

// A single engine is used for all kinds, and pad 0 must stay unloaded after each refused file. A
// link to a file is skipped because it leads to a regular file.
TEST (DamagedFiles, APadFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    test::CleanUserFolder clean;
    SoundboardEngine engine;
    for (const auto& [stand, what] : everyStand)
    {
        if (stand == Stand::linkToAFile)
            continue;
        SCOPED_TRACE (what);
        const auto file =
            clean.folder.getChildFile ("pads").getChildFile (juce::String (what).removeCharacters (" /") + ".wav");
        place (stand, file, {});
        EXPECT_FALSE (engine.loadPadFile (0, file));
        EXPECT_FALSE (engine.isPadLoaded (0));
        removePlaced (file);
    }
}
