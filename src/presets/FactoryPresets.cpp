/*
 * Builds the fixed list of factory master presets from a constant table. Each row gives a
 * category, a name, four module preset indices and a FactoryPresetValues block. addFactoryPreset
 * flattens that block into 32 floats in a fixed order and pairs them, position by position, with
 * getPresetParameterIds. buildFactoryPresets walks the table from top to bottom. getFactoryPresets
 * builds the list once, on its first call, and returns the same vector from then on. Nothing pairs
 * a value with its parameter except position, so the float array's order and the id list's order
 * must stay in step.
 */
#include "presets/FactoryPresets.h"

#include "presets/PresetOperations.h"

namespace
{
// One table row. category and name point at string literals, which last for the whole program, so
// a row holds no copies of them and the table needs no construction at run time.
struct FactoryRow
{
    // Becomes the preset's category. The list keeps the table's order, so presets of one category
    // come out together, in the order the rows appear here.
    const char* category;
    const char* name;
    // Module preset indices, stored unchanged; nothing in this file checks their range. The fourth
    // column, texture, is passed on as powerIndex and ends up in powerPresetIndex.
    int control, character, atmosphere, texture;
    // Aggregate-initialised in the order of FactoryPresetValues' members, so each row's numbers
    // must follow the column order given below. A number put in the wrong column fills another
    // field without any error.
    FactoryPresetValues v;
};

// Columns after the four module indices, in captured order:
// compressor, colour, de-esser amount, de-esser Hz, Control gain | Character low, mid, high dB,
// low cut, high cut, gain, Air+, vintage | reverb amount, decay s | Atmosphere gain, low cut,
// high cut, reverb ducking, delay amount, delay rate index, stereo, on, delay ducking |
// Texture amount, gain, intensity | Motion amount, intensity.
// Texture indices 6 to 8 have no Texture entry: those presets leave the Texture module as it is.
// clang-format off
const FactoryRow factoryRows[] = {
    { "Core", "Natural",       0, 0,  0, 0, { 24, 100, 15, 5200, 0,   0,   0,    0, 0.22f, 1.00f, 0, 10, true,  12, 1.4f, 0, 0.41f, 0.88f, 20,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },
    { "Core", "Clean",         0, 1,  0, 0, { 30, 100, 20, 5600, 0,  -1,   0,    1, 0.24f, 1.00f, 0, 15, false,  8, 1.0f, 0, 0.42f, 0.90f, 20,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },
    { "Core", "Warm",          2, 5,  1, 5, { 45, 100, 20, 5000, 0,   2,   1, -1.5f, 0.19f, 0.90f, 0,  5, true,  18, 1.8f, 0, 0.36f, 0.82f, 20,  0, 2, false, false,  0, 20, 0, 50, 0, 0 } },
    { "Core", "Bright",        1, 6,  6, 8, { 55, 100, 30, 6000, 0, -1.5f, 0.5f,  5, 0.25f, 1.00f, 0, 40, false, 14, 1.3f, 0, 0.40f, 0.95f, 25,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },
    { "Core", "Smooth",        2, 1,  3, 0, { 40,  90, 25, 5400, 0, 0.5f,  0,   -1, 0.21f, 0.92f, 0, 10, true,  16, 1.6f, 0, 0.38f, 0.85f, 20,  0, 2, false, false,  0,  5, 0, 50, 0, 0 } },
    { "Core", "Crisp",         1, 2,  0, 0, { 50, 100, 28, 5800, 0,  -1, 1.5f,    4, 0.25f, 1.00f, 0, 30, false,  8, 0.9f, 0, 0.42f, 0.92f, 20,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },
    { "Core", "Airy",          0, 1,  6, 8, { 35, 100, 30, 6000, 0, -1.5f,  0, 4.5f, 0.24f, 1.00f, 0, 50, false, 22, 2.2f, 0, 0.40f, 1.00f, 20,  8, 1, true,  true,  20,  0, 0, 50, 0, 0 } },
    { "Core", "Punchy",        1, 3,  2, 4, { 75, 100, 25, 5400, 0, 1.5f,  2,    2, 0.24f, 1.00f, 0, 20, false,  8, 0.8f, 0, 0.42f, 0.90f, 25,  0, 2, false, false,  0, 20, 0, 50, 0, 0 } },
    { "Core", "Powerful",      5, 5,  9, 4, { 100, 100, 30, 5600, 1,  2, 2.5f,    3, 0.25f, 1.00f, 0, 30, false, 20, 1.8f, 0, 0.38f, 0.90f, 30, 10, 2, false, true,  25, 25, 0, 50, 0, 0 } },
    { "Core", "Intimate",      6, 0, 12, 0, { 30, 100, 20, 5200, 0,   1,   0, 0.5f, 0.18f, 0.95f, 0, 15, true,   6, 0.6f, 0, 0.45f, 0.85f, 15,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },

    { "Genres", "Pop",         1, 6,  7, 8, { 70, 100, 30, 5800, 0,  -1,   1, 2.5f, 0.23f, 1.00f, 0, 45, false, 15, 1.2f, 0, 0.39f, 0.93f, 30, 15, 2, true,  true,  25, 15, 0, 50, 0, 0 } },
    { "Genres", "R&B",         3, 5,  8, 5, { 60, 100, 28, 5600, 0, 1.5f, 0.5f,   2, 0.20f, 1.00f, 0, 30, false, 20, 2.4f, 0, 0.36f, 0.90f, 25, 12, 1, true,  true,  25, 15, 0, 50, 0, 0 } },
    { "Genres", "Soul",        2, 5,  1, 5, { 50, 100, 25, 5400, 0,   2, 1.5f, 0.5f, 0.19f, 0.92f, 0, 15, true,  18, 1.9f, 0, 0.36f, 0.85f, 20,  0, 2, false, false,  0, 20, 0, 50, 0, 0 } },
    { "Genres", "Ballad",      6, 0,  9, 0, { 35, 100, 22, 5400, 0, 0.5f,  0, 1.5f, 0.20f, 1.00f, 0, 25, false, 28, 2.8f, 0, 0.34f, 0.90f, 25, 12, 1, true,  true,  25,  0, 0, 50, 0, 0 } },
    { "Genres", "OPM",         2, 5,  7, 5, { 45, 100, 25, 5600, 0,   1,   1,    2, 0.21f, 1.00f, 0, 25, false, 22, 2.2f, 0, 0.36f, 0.90f, 25, 10, 1, true,  true,  25, 10, 0, 50, 0, 0 } },
    { "Genres", "P-Pop",       1, 6,  7, 8, { 65, 100, 30, 5800, 0,  -1,   1,    3, 0.23f, 1.00f, 0, 40, false, 16, 1.4f, 0, 0.39f, 0.93f, 30, 12, 2, true,  true,  25, 10, 0, 50, 0, 0 } },
    { "Genres", "Worship",     0, 0, 13, 0, { 40, 100, 22, 5400, 0, 0.5f, 0.5f, 1.5f, 0.21f, 1.00f, 0, 20, false, 32, 3.5f, 0, 0.32f, 0.88f, 20, 10, 1, true,  true,  20,  0, 0, 50, 0, 0 } },
    { "Genres", "Rock",        3, 3,  4, 4, { 80, 100, 30, 5200, 0,   1, 2.5f,    2, 0.26f, 0.90f, 0, 15, false, 12, 1.2f, 0, 0.42f, 0.85f, 25,  8, 3, false, true,  20, 30, 0, 50, 0, 0 } },
    { "Genres", "Country",     2, 0, 10, 5, { 45, 100, 25, 5400, 0, 0.5f, 1.5f,   2, 0.22f, 1.00f, 0, 20, true,  14, 1.4f, 0, 0.40f, 0.88f, 20, 10, 3, false, true,  20, 10, 0, 50, 0, 0 } },
    { "Genres", "Hip-Hop",     4, 3,  0, 4, { 75, 100, 30, 5800, 0,   2,   1, 2.5f, 0.20f, 1.00f, 0, 25, false,  6, 0.8f, 0, 0.45f, 0.85f, 25,  0, 2, false, false,  0, 15, 0, 50, 0, 0 } },
    { "Genres", "Rap",         4, 3,  0, 4, { 85, 100, 32, 6000, 0, 1.5f, 1.5f,   3, 0.22f, 1.00f, 0, 30, false,  4, 0.7f, 0, 0.45f, 0.85f, 25,  0, 2, false, false,  0, 10, 0, 50, 0, 0 } },
    { "Genres", "Trap",        5, 3,  5, 7, { 90, 100, 35, 6000, 0, -0.5f, 1,    5, 0.24f, 1.00f, 0, 45, false, 12, 1.0f, 0, 0.42f, 0.95f, 30, 18, 3, true,  true,  30, 15, 0, 50, 0, 0 } },
    { "Genres", "K-Pop",       1, 6,  7, 8, { 72, 100, 32, 6000, 0, -1.5f, 0.5f,  4, 0.25f, 1.00f, 0, 45, false, 15, 1.3f, 0, 0.40f, 0.95f, 30, 14, 2, true,  true,  25, 10, 0, 50, 0, 0 } },
    { "Genres", "Acoustic",    0, 1, 10, 0, { 30, 100, 20, 5400, 0,   0, 0.5f, 1.5f, 0.20f, 1.00f, 0, 20, true,  16, 1.5f, 0, 0.38f, 0.90f, 20,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },
    { "Genres", "Jazz",        2, 5,  1, 5, { 13, 100, 18, 5000, 0, 1.5f,  1,   -1, 0.18f, 0.88f, 0,  5, true,  20, 1.8f, 0, 0.35f, 0.82f, 20,  0, 2, false, false,  0, 15, 0, 50, 0, 0 } },
    { "Genres", "Gospel",      5, 5, 13, 5, { 65, 100, 28, 5600, 0, 1.5f,  2,    2, 0.21f, 1.00f, 0, 25, false, 30, 3.0f, 0, 0.34f, 0.90f, 25,  0, 2, false, false,  0, 20, 0, 50, 0, 0 } },
    { "Genres", "Reggae",      2, 5,  4, 6, { 50, 100, 25, 5200, 0,   2,   1, 0.5f, 0.20f, 0.90f, 0, 10, true,  14, 1.3f, 0, 0.40f, 0.82f, 20, 20, 1, true,  true,  25, 15, 0, 50, 0, 0 } },
    { "Genres", "Afrobeats",   3, 3,  2, 4, { 65, 100, 28, 5800, 0,   1,   1,    3, 0.23f, 1.00f, 0, 30, false, 12, 1.1f, 0, 0.42f, 0.92f, 25, 12, 2, true,  true,  25, 15, 0, 50, 0, 0 } },
    { "Genres", "Latin Pop",   1, 6,  7, 8, { 68, 100, 30, 5800, 0, -0.5f, 1.5f,  3, 0.23f, 1.00f, 0, 40, false, 16, 1.4f, 0, 0.40f, 0.93f, 25, 12, 2, true,  true,  25, 10, 0, 50, 0, 0 } },
    { "Genres", "EDM",         3, 6,  5, 7, { 85, 100, 32, 6000, 0, -2.5f, 0.5f,  5, 0.27f, 1.00f, 0, 50, false, 20, 1.6f, 0, 0.45f, 1.00f, 30, 16, 2, true,  true,  30, 20, 0, 50, 0, 0 } },

    { "Performance", "Live",       0, 0,  1, 0, { 50, 100, 22, 5400, 0,   0,   1, 1.5f, 0.24f, 1.00f, 0, 15, false, 14, 1.6f, 0, 0.42f, 0.88f, 25,  0, 2, false, false,  0,  5, 0, 50, 0, 0 } },
    { "Performance", "Stage",      0, 0,  9, 2, { 56, 100, 20, 5000, 0, 0.5f, 0.5f,   1, 0.21f, 1.00f, 0, 20, false, 20, 2.4f, 0, 0.40f, 0.90f, 25,  0, 2, false, false,  0, 15, 0, 50, 0, 0 } },
    { "Performance", "Livestream", 4, 2,  0, 0, { 65, 100, 25, 5600, 0, 0.5f,  1,    2, 0.25f, 0.95f, 0, 20, false,  5, 0.7f, 0, 0.45f, 0.85f, 20,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },
    { "Performance", "Karaoke",    3, 5,  7, 5, { 60, 100, 25, 5400, 0,   1,   1,    2, 0.22f, 1.00f, 0, 25, false, 30, 2.6f, 0, 0.34f, 0.90f, 20, 15, 1, true,  true,  20, 10, 0, 50, 0, 0 } },
    { "Performance", "Busking",    0, 0,  0, 0, { 45, 100, 20, 5200, 0, 0.5f,  1,    1, 0.24f, 0.95f, 0, 10, true,  10, 1.2f, 0, 0.42f, 0.85f, 20,  0, 2, false, false,  0,  5, 0, 50, 0, 0 } },
    { "Performance", "Broadcast",  4, 1,  0, 0, { 80, 100, 30, 5800, 0, 1.5f,  1,    2, 0.24f, 0.92f, 0, 20, false,  4, 0.6f, 0, 0.45f, 0.80f, 20,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },
    { "Performance", "Radio",      1, 6,  0, 0, { 85, 100, 30, 6000, 0, 0.5f,  2,    3, 0.26f, 0.90f, 0, 30, false,  5, 0.7f, 0, 0.45f, 0.85f, 20,  0, 2, false, false,  0,  5, 0, 50, 0, 0 } },
    { "Performance", "Concert",    0, 0, 13, 2, { 55, 100, 25, 5400, 0, 0.5f,  1,    2, 0.22f, 1.00f, 0, 25, false, 35, 3.2f, 0, 0.32f, 0.92f, 30, 10, 1, true,  true,  25, 15, 0, 50, 0, 0 } },

    { "Character", "Vintage",      2, 5, 11, 3, { 50,  95, 20, 5000, 0,   1,   2,   -2, 0.22f, 0.85f, 0, 10, true,  14, 1.3f, 0, 0.40f, 0.78f, 20, 10, 3, false, true,  20, 25, 0, 50, 0, 0 } },
    { "Character", "Modern",       1, 6,  6, 8, { 70, 100, 30, 6000, 0,  -1, 0.5f,    4, 0.24f, 1.00f, 0, 45, false, 14, 1.3f, 0, 0.40f, 0.95f, 30, 10, 2, true,  true,  25,  5, 0, 50, 0, 0 } },
    { "Character", "Dark",         3, 5,  4, 4, { 55, 100, 15, 4800, 0,   3,   1,   -3, 0.16f, 0.80f, 0,  0, true,  20, 2.0f, 0, 0.30f, 0.76f, 20,  0, 2, false, false,  0, 25, 0, 50, 0, 0 } },
    { "Character", "Retro",        5, 5, 11, 3, { 70,  90, 20, 5000, 0,   0, 2.5f, -1.5f, 0.27f, 0.80f, 0, 5, true,  12, 1.0f, 0, 0.44f, 0.78f, 20, 15, 3, false, true,  15, 30, 0, 50, 0, 0 } },
    { "Character", "Lo-Fi",        2, 5, 12, 1, { 27, 100, 15, 4800, 0, 1.5f,  0,   -4, 0.23f, 0.77f, 0,  0, true,  10, 1.0f, 0, 0.45f, 0.75f, 20,  0, 2, false, false,  0, 35, 0, 50, 0, 0 } },
    { "Character", "Cinematic",    0, 4, 13, 7, { 45, 100, 25, 5400, 0,   2, 0.5f,    2, 0.18f, 1.00f, 0, 30, false, 35, 3.5f, 0, 0.30f, 0.95f, 25, 20, 1, true,  true,  30,  0, 0, 50, 0, 0 } },
    { "Character", "Aggressive",   1, 3,  0, 4, { 95, 100, 35, 5800, 0,   1, 2.5f,    4, 0.26f, 0.95f, 0, 30, false,  6, 0.8f, 0, 0.45f, 0.85f, 25,  0, 2, false, false,  0, 35, 0, 50, 0, 0 } },
    { "Character", "Ethereal",     0, 1,  6, 8, { 30, 100, 28, 6000, 0,  -2,   0,    4, 0.26f, 1.00f, 0, 50, false, 35, 3.2f, 0, 0.34f, 1.00f, 20, 18, 1, true,  true,  20,  0, 0, 50, 0, 0 } },
    { "Character", "Radio Ready",  1, 6,  0, 0, { 85, 100, 32, 6000, 0, 0.5f, 1.5f, 3.5f, 0.25f, 1.00f, 0, 35, false,  6, 0.8f, 0, 0.45f, 0.90f, 25,  0, 2, false, false,  0, 10, 0, 50, 0, 0 } },
    { "Character", "Studio Ready", 4, 2,  1, 0, { 60, 100, 28, 5600, 0, 0.5f,  1, 2.5f, 0.23f, 1.00f, 0, 25, false, 10, 1.2f, 0, 0.42f, 0.90f, 20,  0, 2, false, false,  0,  0, 0, 50, 0, 0 } },

    { "Artist", "Quillon",      4, 3,  5, 4, { 66,  65, 30, 5800, 0,  -1,   0, 6.5f, 0.22f, 1.00f, 0, 50, false, 15, 1.1f, 0, 0.28f, 1.00f, 25, 10, 2, false, true,  25, 30, 0, 50, 0, 0 } },
};
// clang-format on
} // namespace

// Appends one factory (non-user) master preset to list. The four indices are copied straight into
// the preset. The values in v become one name/value pair for each parameter in the preset id list.
void addFactoryPreset (std::vector<MasterPreset>& list, const juce::String& category, const juce::String& name,
                       int controlIndex, int characterIndex, int atmosphereIndex, int powerIndex,
                       const FactoryPresetValues& v)
{
    // Entry i becomes the value of ids[i]. Flags become 1.0f or 0.0f. The delay rate keeps its
    // index as a float, so a rate index of 2 is stored as 2.0f. The three entries written as
    // constants do not come from v, so every factory preset stores the same values for them.
    const float captured[] = {
        v.compressorMacro,
        v.colorAmount,
        v.deesserAmount,
        v.deesserFreq,
        v.controlGainDb,
        v.lowGain,
        v.midGain,
        v.highGain,
        v.lowCut,
        v.highCut,
        v.characterGainDb,
        v.airGain,
        v.airVintage ? 1.0f : 0.0f,
        v.reverbAmount,
        v.reverbDecay,
        1.0f, // atmosphere_reverb_on
        v.atmosphereGainDb,
        v.atmosphereLowCut,
        v.atmosphereHighCut,
        v.reverbDucking,
        v.delayAmount,
        static_cast<float> (v.delayRate),
        v.delayStereo ? 1.0f : 0.0f,
        v.delayOn ? 1.0f : 0.0f,
        v.delayDucking,
        v.powerAmount,
        0.0f, // power_post_atmosphere
        v.powerGainDb,
        v.powerIntensity,
        v.motionAmount,
        v.motionIntensity,
        0.0f, // motion_bus_mix
    };

    // The id list is taken by reference and read once for each preset, for both its length and its
    // names.
    const auto& ids = getPresetParameterIds();
    // A compile-time check on the array's length: adding or removing an entry above without
    // changing 32 stops the build.
    static_assert (std::size (captured) == 32, "one value per captured parameter");
    // Checked only in debug builds: there must be one id for each captured value, because the loop
    // below runs over ids.size() and reads captured at the same position.
    jassert (ids.size() == std::size (captured));

    // Built locally and then moved into the list, so the values vector is not copied.
    MasterPreset preset;
    preset.name = name;
    preset.category = category;
    // Marks the preset as a factory one, which separates it from presets carrying a user flag of
    // true.
    preset.isUser = false;
    preset.controlPresetIndex = controlIndex;
    preset.characterPresetIndex = characterIndex;
    preset.atmospherePresetIndex = atmosphereIndex;
    preset.powerPresetIndex = powerIndex;
    // Pairs by position: for example, the first captured value, v.compressorMacro, goes with
    // ids[0].
    for (size_t i = 0; i < ids.size(); ++i)
        preset.values.push_back ({ids[i], captured[i]});

    // Moving leaves the local preset empty; it is not used again.
    list.push_back (std::move (preset));
}

// Appends rather than replacing, so any presets already in list stay in front of the factory ones.
// The factory presets follow in table order.
void buildFactoryPresets (std::vector<MasterPreset>& list)
{
    // Each row is read in declaration order. Its texture column is passed as the power index, as
    // addFactoryPreset names it.
    for (const auto& row : factoryRows)
        addFactoryPreset (list, row.category, row.name, row.control, row.character, row.atmosphere, row.texture, row.v);
}

// Returns the one shared list, built on the first call.
const std::vector<MasterPreset>& getFactoryPresets()
{
    // A function-local static set up by an immediately invoked lambda. C++ runs this
    // initialisation once, on the first call, even when calls come from several threads at the
    // same time. The vector then lives until the program exits.
    static const std::vector<MasterPreset> presets = []
    {
        // A local list is filled first, so the static is set only once the whole table has been
        // turned into presets.
        std::vector<MasterPreset> list;
        buildFactoryPresets (list);
        return list;
    }();
    // A const reference to the same vector on every call, so callers can keep it without copying.
    // Nothing can change the list once it is built.
    return presets;
}
