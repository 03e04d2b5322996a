/*
 * Builds the fixed table of instrument categories once and returns a reference to it; each
 * category lists its bands by name, centre frequency in Hz, Q and filter type. Callers pick a
 * category by its position in this list, so reordering or inserting entries changes which category
 * an existing index selects.
 */
#include "core/InstrumentEqCategory.h"

// Every category holds between three and seven bands. A band position past a category's own size
// has no row, so a reader must bound band positions by bands.size().
const std::vector<InstrumentEqCategory>& getInstrumentEqCategories()
{
    // These are the band types as plain int constants, matching the int type field that each row
    // fills in.
    constexpr int peak = InstrumentEqBand::peak;
    constexpr int lowShelf = InstrumentEqBand::lowShelf;
    constexpr int highShelf = InstrumentEqBand::highShelf;

    // Function-local static: its initialisation is thread-safe, so a view and the audio thread
    // may race to build it.
    static const std::vector<InstrumentEqCategory> categories{
        {"General",
         {{"Sub Bass", 60.0f, 0.65f, lowShelf},
          {"Bass", 148.0f, 0.4f, peak},
          {"Low Mid", 1002.0f, 0.2f, peak},
          {"High Mid", 3754.0f, 0.9f, peak},
          {"Presence", 6010.0f, 2.87f, peak},
          {"High", 7056.0f, 0.65f, highShelf}}},
        {"Acoustic Guitar",
         {{"Rumble", 55.0f, 0.65f, lowShelf},
          {"Power", 107.0f, 1.04f, peak},
          {"Body", 250.0f, 1.71f, peak},
          {"Quake", 1192.0f, 0.27f, peak},
          {"Brilliance", 8087.0f, 1.98f, peak},
          {"Refreshment", 10157.0f, 0.65f, highShelf}}},
        {"Piano",
         {{"Rumble", 101.0f, 0.65f, peak},
          {"Drone", 167.0f, 1.98f, peak},
          {"Warmth", 497.0f, 1.34f, peak},
          {"Bell", 6019.0f, 1.98f, peak},
          {"Brilliance", 10172.0f, 2.87f, highShelf}}},
        {"Keyboards",
         {{"Warmth", 505.0f, 1.27f, peak}, {"Funky", 901.0f, 2.58f, peak}, {"Presence", 4022.0f, 0.97f, peak}}},
        {"Bass",
         {{"Sub Bass", 60.0f, 0.65f, lowShelf},
          {"More Bass", 148.0f, 0.4f, peak},
          {"Mids", 471.0f, 0.75f, peak},
          {"Fretness", 851.0f, 2.87f, peak},
          {"Growl", 1478.0f, 1.04f, peak},
          {"Brilliance", 2497.0f, 2.87f, peak},
          {"Buzz", 3839.0f, 1.6f, peak}}},
        {"Guitar",
         {{"Sub Bass", 60.0f, 0.65f, lowShelf},
          {"Lowest String", 114.0f, 1.5f, peak},
          {"Warmth", 250.0f, 2.87f, peak},
          {"Singing", 806.0f, 0.19f, peak},
          {"Queen Solo", 4064.0f, 1.09f, peak},
          {"High", 6019.0f, 4.32f, peak},
          {"Brightness", 7045.0f, 4.32f, peak}}},
    };

    // The reference stays valid for the rest of the program, because the vector is a static that
    // nothing modifies after it is built.
    return categories;
}
