/*
 * Tests the master preset files. These are the user preset list, written with CRLF line ends and a
 * fixed key order; the favourites list; and single-preset export and import through
 * writePresetFile and readPresetFile. Reading is lenient: files of the wrong shape read as empty,
 * and odd elements or fields fall back to defaults instead of rejecting the file. samplePreset
 * builds a preset whose values include an unknown ID and a repeated ID. expectSamePreset compares
 * every field these tests expect to persist, with values compared exactly and in order. Each test
 * clears the user folder with test::CleanUserFolder before touching files.
 */
#include <gtest/gtest.h>

#include "presets/MasterPresetFiles.h"
#include "core/UserSettings.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
// The unknown ID and the repeated control_gain_db are kept on purpose. A round trip must keep all
// four entries, in order, without merging or dropping any.
MasterPreset samplePreset()
{
    MasterPreset p;
    p.name = "My Voice";
    p.author = "Ana";
    p.isUser = true;
    p.controlPresetIndex = 3;
    // -1 is a valid stored index and must come back as -1.
    p.characterPresetIndex = -1;
    p.atmospherePresetIndex = 13;
    p.powerPresetIndex = 7;
    p.values = {{"atmosphere_reverb_decay", 1.2f},
                {"control_gain_db", -3.25f},
                {"unknown_id", 0.1f},
                {"control_gain_db", 5.0f}};
    return p;
}

// isUser and category are left out here and checked separately by the tests that need them.
void expectSamePreset (const MasterPreset& a, const MasterPreset& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.author, b.author);
    EXPECT_EQ (a.controlPresetIndex, b.controlPresetIndex);
    EXPECT_EQ (a.characterPresetIndex, b.characterPresetIndex);
    EXPECT_EQ (a.atmospherePresetIndex, b.atmospherePresetIndex);
    EXPECT_EQ (a.powerPresetIndex, b.powerPresetIndex);
    ASSERT_EQ (a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i)
    {
        EXPECT_EQ (a.values[i].id, b.values[i].id);
        // Exact float equality means the written text must carry enough digits to read back the
        // same float.
        EXPECT_EQ (a.values[i].value, b.values[i].value); // floats survive the trip exactly
    }
}
} // namespace

TEST (MasterPresetFiles, UserPresetsRoundTripWithKeysInOrderAndCrlf)
{
    test::CleanUserFolder clean;
    EXPECT_TRUE (loadUserPresets().empty()); // no file yet

    std::vector<MasterPreset> list{samplePreset(), samplePreset()};
    list[1].name = "Second";
    list[1].values.clear();
    ASSERT_TRUE (saveUserPresets (list));

    const auto file = getMasterPresetsFile();
    EXPECT_EQ (file.getFileName(), "masterPresets.json");
    const auto text = file.loadFileAsString();
    // Every line break is CRLF: once the CRLF pairs are removed, no bare LF remains.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    // Positions of each key's first occurrence, which must rise in this order: name, author, the
    // four module indices, then values.
    const int order[] = {text.indexOf ("\"name\""),
                         text.indexOf ("\"author\""),
                         text.indexOf ("\"controlPresetIndex\""),
                         text.indexOf ("\"characterPresetIndex\""),
                         text.indexOf ("\"atmospherePresetIndex\""),
                         text.indexOf ("\"powerPresetIndex\""),
                         text.indexOf ("\"values\"")};
    for (size_t i = 1; i < std::size (order); ++i)
        EXPECT_LT (order[i - 1], order[i]);
    // Category is never written to the user preset file.
    EXPECT_FALSE (text.contains ("category"));

    const auto loaded = loadUserPresets();
    ASSERT_EQ (loaded.size(), 2u);
    expectSamePreset (loaded[0], list[0]);
    expectSamePreset (loaded[1], list[1]);
    // Loaded presets are marked as user presets and have no category.
    EXPECT_TRUE (loaded[0].isUser);
    EXPECT_TRUE (loaded[0].category.isEmpty());

    // An empty list is written as an empty array.
    ASSERT_TRUE (saveUserPresets ({}));
    EXPECT_TRUE (juce::JSON::parse (file.loadFileAsString()).isArray());
    EXPECT_TRUE (loadUserPresets().empty());
}

TEST (MasterPresetFiles, LoadsEveryPresetBeyondTheUserLimit)
{
    test::CleanUserFolder clean;
    // Forty copies are all saved and all loaded, so the file code applies no thirty-preset limit.
    std::vector<MasterPreset> list (40, samplePreset());
    ASSERT_TRUE (saveUserPresets (list));
    EXPECT_EQ (loadUserPresets().size(), 40u);
}

TEST (MasterPresetFiles, WronglyShapedFilesReadAsEmpty)
{
    // Each content is written to both files. Empty text, non-JSON, a single object, a number, a
    // truncated array and a string all read as an empty list.
    const char* contents[] = {"", "not json", "{ \"name\": \"x\", \"values\": [] }", "42", "[1, 2", "\"text\""};
    for (const char* content : contents)
    {
        test::CleanUserFolder clean;
        ASSERT_TRUE (UserSettings::writeUserFile (getMasterPresetsFile(), content));
        ASSERT_TRUE (UserSettings::writeUserFile (getFavoritePresetsFile(), content));
        EXPECT_TRUE (loadUserPresets().empty()) << content;
        EXPECT_TRUE (loadFavoritePresets().isEmpty()) << content;
    }

    // A folder where the file should be reads as nothing, too.
    test::CleanUserFolder clean;
    // A directory with the file's name also reads as an empty list.
    ASSERT_TRUE (getMasterPresetsFile().createDirectory().wasOk());
    EXPECT_TRUE (loadUserPresets().empty());
}

TEST (MasterPresetFiles, OddElementsReadWithDefaults)
{
    test::CleanUserFolder clean;
    // The first element (7) and the second ({}) both give a preset with every default, checked at
    // indices 0 and 1 below.
    const char* json = R"([
        7,
        { },
        { "name": "  ", "values": "nope" },
        { "name": 12, "controlPresetIndex": 1e30, "characterPresetIndex": -1, "atmospherePresetIndex": "4",
          "values": [ { "id": "control_gain_db", "v": "2.5" }, { "id": "motion_amount" }, 5,
                      { "id": "power_amount", "v": null }, { "id": "power_amount", "v": 1e999 },
                      { "id": "character_low_gain", "v": 3.0 }, { "id": "motion_amount", "v": -1e999 },
                      { "id": "power_gain_db", "v": { "x": 1 } } ] },
        { "name": "" }
    ])";
    ASSERT_TRUE (UserSettings::writeUserFile (getMasterPresetsFile(), json));

    const auto loaded = loadUserPresets();
    ASSERT_EQ (loaded.size(), 5u);

    for (size_t i : {size_t (0), size_t (1)})
    {
        EXPECT_EQ (loaded[i].name, "Untitled");
        EXPECT_TRUE (loaded[i].isUser);
        EXPECT_TRUE (loaded[i].author.isEmpty());
        EXPECT_EQ (loaded[i].controlPresetIndex, 0);
        EXPECT_EQ (loaded[i].powerPresetIndex, 0);
        EXPECT_TRUE (loaded[i].values.empty());
    }

    // A name present is kept as written, blank or empty; values not an array: none.
    EXPECT_EQ (loaded[2].name, "  ");
    EXPECT_TRUE (loaded[2].values.empty());
    EXPECT_EQ (loaded[4].name, "");

    const auto& odd = loaded[3];
    EXPECT_EQ (odd.name, "12");
    // 1e30 is beyond int, so it clamps to the largest int. The string "4" reads as the number 4.
    EXPECT_EQ (odd.controlPresetIndex, std::numeric_limits<int>::max());
    EXPECT_EQ (odd.characterPresetIndex, -1);
    EXPECT_EQ (odd.atmospherePresetIndex, 4);
    // Every element gives an entry, in order: a numeric string reads as its number, a missing
    // or null "v" and an object as 0, a non-object as an empty entry, and a number beyond the
    // float range as the largest float of its sign.
    constexpr float largest = std::numeric_limits<float>::max();
    const std::vector<std::pair<juce::String, float>> expected{
        {"control_gain_db", 2.5f},   {"motion_amount", 0.0f},   {"", 0.0f},
        {"power_amount", 0.0f},      {"power_amount", largest}, {"character_low_gain", 3.0f},
        {"motion_amount", -largest}, {"power_gain_db", 0.0f}};
    ASSERT_EQ (odd.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (odd.values[i].id, expected[i].first) << i;
        EXPECT_EQ (odd.values[i].value, expected[i].second) << i;
    }

    // What was read survives being written and read again unchanged (infinity would come back as 0).
    ASSERT_TRUE (saveUserPresets (loaded));
    const auto again = loadUserPresets();
    ASSERT_EQ (again.size(), loaded.size());
    for (size_t p = 0; p < loaded.size(); ++p)
    {
        EXPECT_EQ (again[p].name, loaded[p].name);
        ASSERT_EQ (again[p].values.size(), loaded[p].values.size());
        for (size_t i = 0; i < loaded[p].values.size(); ++i)
            EXPECT_EQ (again[p].values[i].value, loaded[p].values[i].value);
    }
}

TEST (MasterPresetFiles, FavouritesRoundTripAndTakeNumbersAsText)
{
    test::CleanUserFolder clean;
    // Favourites keep their order and their duplicates.
    ASSERT_TRUE (saveFavoritePresets ({"Pop", "My Voice", "Pop"}));
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({"Pop", "My Voice", "Pop"}));

    // Of the five elements, "Jazz" is kept and 42 becomes "42". The object, the array and null
    // together yield only one empty string.
    ASSERT_TRUE (UserSettings::writeUserFile (getFavoritePresetsFile(), R"(["Jazz", 42, {"a": 1}, [1], null])"));
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({"Jazz", "42", ""}));
}

TEST (MasterPresetFiles, ImportAcceptsOnlyNamedObjectsWithValues)
{
    struct Case
    {
        const char* content;
        bool accepted;
    };
    // Accepted files are a top-level object with a name key whose value is not null and not an
    // empty string, plus a values key of any value, null included. A blank name and a numeric name
    // are accepted. An array wrapping a valid object, a missing values key and a missing name are
    // refused.
    const Case cases[] = {
        {R"({ "name": "Bright", "values": [] })", true},
        {R"({ "name": "Odd", "values": "whatever" })", true},
        {R"({ "name": "NullValues", "values": null })", true},
        {R"([ { "name": "Bright", "values": [] } ])", false},
        {R"({ "name": "NoValues" })", false},
        {R"({ "values": [] })", false},
        {R"({ "name": "", "values": [] })", false},
        {R"({ "name": "   ", "values": [] })", true},
        {R"({ "name": 7, "values": [] })", true},
        {R"({ "name": null, "values": [] })", false},
        {"not json at all", false},
        {"", false},
    };

    test::CleanUserFolder clean;
    const auto file = clean.folder.getChildFile ("Import.mvpreset");
    for (const auto& c : cases)
    {
        ASSERT_TRUE (UserSettings::writeUserFile (file, c.content));
        MasterPreset out;
        out.name = "untouched";
        EXPECT_EQ (readPresetFile (file, out), c.accepted) << c.content;
        // A refused file leaves the output preset untouched.
        if (!c.accepted)
        {
            EXPECT_EQ (out.name, "untouched") << c.content;
        }
        else
        {
            EXPECT_TRUE (out.isUser);
        }
    }

    MasterPreset out;
    // A missing file, a directory and a default-constructed File are all refused.
    EXPECT_FALSE (readPresetFile (clean.folder.getChildFile ("missing.mvpreset"), out));
    EXPECT_FALSE (readPresetFile (clean.folder, out));
    EXPECT_FALSE (readPresetFile (juce::File(), out));
}

TEST (MasterPresetFiles, ExportWritesOneObjectThatImportsBack)
{
    test::CleanUserFolder clean;
    ASSERT_TRUE (clean.folder.createDirectory().wasOk());
    // The file name is built from the preset name plus masterPresetFileExtension.
    const auto file = clean.folder.getChildFile (juce::String ("My Voice") + masterPresetFileExtension);

    ASSERT_TRUE (writePresetFile (samplePreset(), file));
    // Export writes one object, not an array like the user preset list.
    EXPECT_TRUE (juce::JSON::parse (file.loadFileAsString()).isObject());
    MasterPreset back;
    ASSERT_TRUE (readPresetFile (file, back));
    expectSamePreset (back, samplePreset());

    // Exporting again replaces the file whole.
    auto renamed = samplePreset();
    renamed.name = "Renamed";
    renamed.values.clear();
    // Writing to an existing file replaces its whole content, so the cleared values read back as
    // empty.
    ASSERT_TRUE (writePresetFile (renamed, file));
    ASSERT_TRUE (readPresetFile (file, back));
    EXPECT_EQ (back.name, "Renamed");
    EXPECT_TRUE (back.values.empty());

    // The target's folder is never created, and a target that cannot be replaced fails.
    const auto elsewhere = clean.folder.getChildFile ("missing").getChildFile ("x.mvpreset");
    // The parent folder "missing" does not exist, so the write fails and the folder is still
    // absent afterwards.
    EXPECT_FALSE (writePresetFile (samplePreset(), elsewhere));
    EXPECT_FALSE (elsewhere.getParentDirectory().exists());

    const auto blocked = clean.folder.getChildFile ("blocked.mvpreset");
    // "blocked.mvpreset" is made a directory holding a file. The write must fail and leave that
    // file in place.
    ASSERT_TRUE (blocked.getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (writePresetFile (samplePreset(), blocked));
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
}
