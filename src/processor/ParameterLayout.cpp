/*
 * Builds the processor's parameter layout, handed to the value tree state in the processor's
 * constructor. Three helpers wrap one parameter kind each, a continuous float in natural units, an
 * on/off switch and a list of named choices, and createParameterLayout adds every parameter
 * through them in a fixed order, module by module. Each identifier carries version hint 0 in its
 * ParameterID. The instrument EQ category names come from the shared category table, so that list
 * follows the table's order.
 */
#include "processor/MivoraAudioProcessor.h"
#include "core/InstrumentEqCategory.h"
#include "processor/SwitchParameter.h"
#include "processor/UnitParameter.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// A continuous, linear range: interval 0 lets any value through, skew 1 keeps the mapping
// straight. The default is given in natural units; for the de-esser frequency, 2000 to 12000 with
// default 5200 gives a normalised default of (5200 - 2000) / 10000 = 0.32.
void addFloat (Layout& layout, const juce::String& id, const juce::String& name, float start, float end,
               float defaultValue, ValueUnit unit)
{
    // The unit travels with the parameter, so each one can carry the unit it is shown in.
    layout.add (std::make_unique<UnitParameter> (
        juce::ParameterID{id, 0}, name, juce::NormalisableRange<float> (start, end, 0.0f, 1.0f), defaultValue, unit));
}

// Only the default differs between switches, so one helper serves them all.
void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID{id, 0}, name, defaultValue));
}

// defaultIndex counts into texts from 0; a texts list's order is what a stored index means, so
// inserting or reordering entries changes what saved states and automation select.
void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& texts,
                int defaultIndex)
{
    layout.add (std::make_unique<NamedChoiceParameter> (juce::ParameterID{id, 0}, name, texts, defaultIndex));
}

// Names are collected in table order, so choice index i always names the table's i-th category.
juce::StringArray getInstrumentEqCategoryNames()
{
    juce::StringArray names;
    for (const auto& category : getInstrumentEqCategories())
        names.add (category.name);
    return names;
}
} // namespace

// Static, so the layout is built before any stage exists and needs nothing of the instance.
juce::AudioProcessorValueTreeState::ParameterLayout MivoraAudioProcessor::createParameterLayout()
{
    // Short aliases for the units, so each row below fits on one line.
    const auto percent = ValueUnit::percent, dB = ValueUnit::decibels, seconds = ValueUnit::seconds,
               hertz = ValueUnit::hertz, cut = ValueUnit::cutFrequency, bpm = ValueUnit::beatsPerMinute;
    Layout layout;
    // Percent amounts span 0 to 100 throughout; most start at 0.
    addFloat (layout, ParamIDs::controlGateAmount, "Control Gate", 0.0f, 100.0f, 0.0f, percent);
    addBool (layout, ParamIDs::controlGateMode, "Control Gate Mode", false);
    addFloat (layout, ParamIDs::controlCompressorMacro, "Control Compressor", 0.0f, 100.0f, 0.0f, percent);
    // Color is the one Control amount that starts at the top of its range, 100 rather than 0.
    addFloat (layout, ParamIDs::controlColorAmount, "Control Color", 0.0f, 100.0f, 100.0f, percent);
    addChoice (layout, ParamIDs::controlCompressorCurve, "Control Compressor Curve",
               {"Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk"}, 0);
    addFloat (layout, ParamIDs::controlDeesserAmount, "Control De-esser", 0.0f, 100.0f, 0.0f, percent);
    addFloat (layout, ParamIDs::controlDeesserFreq, "Control De-esser Frequency", 2000.0f, 12000.0f, 5200.0f, hertz);
    addBool (layout, ParamIDs::controlDeesserListen, "Control De-esser Listen", false);
    // Module gains span ±24 dB; getRingLiftDb adds only their positive part to the tail, and only
    // while the module's Active switch reads on.
    addFloat (layout, ParamIDs::controlGainDb, "Control Gain", -24.0f, 24.0f, 0.0f, dB);
    addBool (layout, ParamIDs::controlActive, "Control Active", true);
    // The global gains span half a module gain's range, ±12 dB; both always count toward the ring
    // lift, whatever the switches.
    addFloat (layout, ParamIDs::globalInputGainDb, "Input Gain", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::globalOutputGainDb, "Output Gain", -12.0f, 12.0f, 0.0f, dB);
    addBool (layout, ParamIDs::globalVoiceMute, "Voice Mute", false);
    addFloat (layout, ParamIDs::characterLowGain, "Character Low", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::characterMidGain, "Character Mid", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::characterHighGain, "Character High", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::characterAirGain, "Character Air+", 0.0f, 100.0f, 0.0f, percent);
    addBool (layout, ParamIDs::characterAirVintage, "Character Air+ Vintage", false);
    // The cuts live in a normalised 0 to 1 range; each pair defaults to opposite ends, low cut at
    // 0 and high cut at 1.
    addFloat (layout, ParamIDs::characterLowCut, "Character Low Cut", 0.0f, 1.0f, 0.0f, cut);
    addFloat (layout, ParamIDs::characterHighCut, "Character High Cut", 0.0f, 1.0f, 1.0f, cut);
    addFloat (layout, ParamIDs::characterGainDb, "Character Gain", -24.0f, 24.0f, 0.0f, dB);
    addBool (layout, ParamIDs::characterActive, "Character Active", true);
    addChoice (layout, ParamIDs::characterEqCurve, "Character EQ Curve",
               {"Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow"},
               0);
    addFloat (layout, ParamIDs::atmosphereReverbAmount, "Atmosphere Reverb", 0.0f, 100.0f, 0.0f, percent);
    // Decay is in seconds: 1.8 within 0.1 to 10 sits at (1.8 - 0.1) / 9.9, about 0.17, of the
    // host's normalised range.
    addFloat (layout, ParamIDs::atmosphereReverbDecay, "Atmosphere Reverb Decay", 0.1f, 10.0f, 1.8f, seconds);
    addChoice (layout, ParamIDs::atmosphereReverbCurve, "Atmosphere Reverb Curve",
               {"Close Quarters", "Shadow Hall", "Steel Bloom", "Clearwave", "Stone Chamber", "Quick Bloom",
                "Glass Air", "Sunlit Hall", "Everglow", "Full Bloom", "Open Space", "Old Tape", "Whisper Space",
                "Cathedral"},
               0);
    addBool (layout, ParamIDs::atmosphereReverbOn, "Atmosphere Reverb On", true);
    addFloat (layout, ParamIDs::atmosphereGainDb, "Atmosphere Gain", -24.0f, 24.0f, 0.0f, dB);
    addBool (layout, ParamIDs::atmosphereActive, "Atmosphere Active", true);
    addFloat (layout, ParamIDs::atmosphereLowCut, "Atmosphere Low Cut", 0.0f, 1.0f, 0.0f, cut);
    addFloat (layout, ParamIDs::atmosphereHighCut, "Atmosphere High Cut", 0.0f, 1.0f, 1.0f, cut);
    addFloat (layout, ParamIDs::atmosphereReverbDucking, "Atmosphere Reverb Ducking", 0.0f, 100.0f, 0.0f, percent);
    // Tempo spans 40 to 240 BPM; the default 120 maps to (120 - 40) / 200 = 0.4 normalised.
    addFloat (layout, ParamIDs::atmosphereBpm, "Atmosphere BPM", 40.0f, 240.0f, 120.0f, bpm);
    addFloat (layout, ParamIDs::atmosphereDelayAmount, "Atmosphere Delay", 0.0f, 100.0f, 0.0f, percent);
    // Default index 2 selects "1/8".
    addChoice (layout, ParamIDs::atmosphereDelayRate, "Atmosphere Delay Rate", {"1/2", "1/4", "1/8", "1/16"}, 2);
    addBool (layout, ParamIDs::atmosphereDelayStereo, "Atmosphere Delay Stereo", false);
    addBool (layout, ParamIDs::atmosphereDelayOn, "Atmosphere Delay On", true);
    addFloat (layout, ParamIDs::atmosphereDelayDucking, "Atmosphere Delay Ducking", 0.0f, 100.0f, 0.0f, percent);
    // Power's Active switch and its gain belong to the pairs getRingLiftDb walks, with Control,
    // Character, Motion and Atmosphere.
    addFloat (layout, ParamIDs::powerAmount, "Power Amount", 0.0f, 100.0f, 0.0f, percent);
    addBool (layout, ParamIDs::powerPostAtmosphere, "Power Post Atmosphere", false);
    addFloat (layout, ParamIDs::powerGainDb, "Power Gain", -24.0f, 24.0f, 0.0f, dB);
    addBool (layout, ParamIDs::powerActive, "Power Active", true);
    addChoice (layout, ParamIDs::powerPresetType, "Power Preset Type",
               {"Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body"}, 0);
    addFloat (layout, ParamIDs::powerIntensity, "Power Intensity", 0.0f, 100.0f, 0.0f, percent);
    addFloat (layout, ParamIDs::motionAmount, "Motion Amount", 0.0f, 100.0f, 0.0f, percent);
    addFloat (layout, ParamIDs::motionIntensity, "Motion Intensity", 0.0f, 100.0f, 0.0f, percent);
    addBool (layout, ParamIDs::motionBusMix, "Motion Bus Mix", false);
    addFloat (layout, ParamIDs::motionGainDb, "Motion Gain", -24.0f, 24.0f, 0.0f, dB);
    addBool (layout, ParamIDs::motionActive, "Motion Active", true);
    addChoice (layout, ParamIDs::motionPresetType, "Motion Preset Type",
               {"Twin Voice", "Wild Motion", "Shimmer", "Sweep"}, 0);
    // Each stage effect is a switch plus an amount; every switch defaults off while its amount
    // defaults to 100, the top of its range.
    addBool (layout, ParamIDs::stageMegaphoneOn, "Stage Megaphone", false);
    addFloat (layout, ParamIDs::stageMegaphoneAmount, "Stage Megaphone Amount", 0.0f, 100.0f, 100.0f, percent);
    addBool (layout, ParamIDs::stageTelephoneOn, "Stage Telephone", false);
    addFloat (layout, ParamIDs::stageTelephoneAmount, "Stage Telephone Amount", 0.0f, 100.0f, 100.0f, percent);
    addBool (layout, ParamIDs::stageSuperReverbOn, "Stage Super Reverb", false);
    addFloat (layout, ParamIDs::stageSuperReverbAmount, "Stage Super Reverb Amount", 0.0f, 100.0f, 100.0f, percent);
    addBool (layout, ParamIDs::stagePitchStereoOn, "Stage Pitch Stereo", false);
    addFloat (layout, ParamIDs::stagePitchStereoAmount, "Stage Pitch Stereo Amount", 0.0f, 100.0f, 100.0f, percent);
    addBool (layout, ParamIDs::stageChipmunkOn, "Stage Chipmunk", false);
    addFloat (layout, ParamIDs::stageChipmunkAmount, "Stage Chipmunk Amount", 0.0f, 100.0f, 100.0f, percent);
    addBool (layout, ParamIDs::stageSpookyOn, "Stage Spooky", false);
    addFloat (layout, ParamIDs::stageSpookyAmount, "Stage Spooky Amount", 0.0f, 100.0f, 100.0f, percent);
    addBool (layout, ParamIDs::stageMaleToFemaleOn, "Stage Male to Female", false);
    addFloat (layout, ParamIDs::stageMaleToFemaleAmount, "Stage Male to Female Amount", 0.0f, 100.0f, 100.0f, percent);
    addBool (layout, ParamIDs::stageFemaleToMaleOn, "Stage Female to Male", false);
    addFloat (layout, ParamIDs::stageFemaleToMaleAmount, "Stage Female to Male Amount", 0.0f, 100.0f, 100.0f, percent);
    // The instrument group is read by the instrument stage, which processChain runs only in the
    // standalone.
    addBool (layout, ParamIDs::instrumentOn, "Instrument", false);
    // Reverb mix is the one instrument amount that starts at 20 percent rather than 0 or 50.
    addFloat (layout, ParamIDs::instrumentReverbMix, "Instrument Reverb Mix", 0.0f, 100.0f, 20.0f, percent);
    addFloat (layout, ParamIDs::instrumentVolume, "Instrument Volume", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::instrumentPreampGain, "Instrument Preamp Gain", 0.0f, 100.0f, 0.0f, percent);
    addFloat (layout, ParamIDs::instrumentPreampBass, "Instrument Preamp Bass", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::instrumentPreampMid, "Instrument Preamp Mid", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::instrumentPreampTreble, "Instrument Preamp Treble", -12.0f, 12.0f, 0.0f, dB);
    addFloat (layout, ParamIDs::instrumentPreampLevel, "Instrument Preamp Level", -12.0f, 12.0f, 0.0f, dB);
    // Stored as its index, as when it was a whole-number float: earlier states read back alike.
    addChoice (layout, ParamIDs::instrumentEqCategory, "Instrument EQ Category", getInstrumentEqCategoryNames(), 0);
    // Both instrument sections' Active switches default on.
    addBool (layout, ParamIDs::instrumentEqActive, "Instrument EQ Active", true);
    addBool (layout, ParamIDs::instrumentPreampActive, "Instrument Preamp Active", true);
    // The seven band gains: identifiers count from 0, the names the host shows from 1.
    for (int band = 0; band < 7; ++band)
        addFloat (layout, "instrument_eq_band" + juce::String (band) + "_gain",
                  "Instrument EQ Band " + juce::String (band + 1) + " Gain", -12.0f, 12.0f, 0.0f, dB);
    // Default index 0 selects "Room".
    addChoice (layout, ParamIDs::instrumentReverbAlgorithm, "Instrument Reverb Algorithm",
               {"Room", "Hall", "Plate", "Spring", "Shimmer", "Cloud", "Bloom", "Swell", "Lofi"}, 0);
    // Decay and the three reverb parameters all start mid-range, at 50 percent.
    addFloat (layout, ParamIDs::instrumentReverbDecay, "Instrument Reverb Decay", 0.0f, 100.0f, 50.0f, percent);
    addFloat (layout, ParamIDs::instrumentReverbParam1, "Instrument Reverb Param 1", 0.0f, 100.0f, 50.0f, percent);
    addFloat (layout, ParamIDs::instrumentReverbParam2, "Instrument Reverb Param 2", 0.0f, 100.0f, 50.0f, percent);
    addFloat (layout, ParamIDs::instrumentReverbParam3, "Instrument Reverb Param 3", 0.0f, 100.0f, 50.0f, percent);
    // Twelve keys in chromatic order starting at C; index 0 is the default.
    addChoice (layout, ParamIDs::pitcherKey, "Pitcher Key",
               {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}, 0);
    addChoice (layout, ParamIDs::pitcherScale, "Pitcher Scale", {"Chromatic", "Major", "Natural Minor"}, 0);
    // Retune speed starts at 35 percent and correction at its full 100.
    addFloat (layout, ParamIDs::pitcherRetuneSpeed, "Pitcher Retune Speed", 0.0f, 100.0f, 35.0f, percent);
    addBool (layout, ParamIDs::pitcherActive, "Pitcher Active", true);
    addFloat (layout, ParamIDs::pitcherCorrectionAmount, "Pitcher Correction Amount", 0.0f, 100.0f, 100.0f, percent);
    // Last, so the table's parameters keep their places for hosts and saved automation.
    addBool (layout, ParamIDs::bypass, "Bypass", false);
    // The layout is moved into the value tree state, which then owns the parameters;
    // ParamIDs::bypass, added last, is the one the constructor fetches for the host's bypass.
    return layout;
}
