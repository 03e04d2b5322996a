/*
 * Keeps the parameter table in one X-macro list and expands it three times: into named identifier
 * strings in ParamIDs, into the ParamIndex enumerators, and into a plain array of C strings. All
 * three come from the same list in the same order, so ParamIndex::x, allParameterIds()[x] and
 * ParamIDs::x always name the same parameter, and numParameters counts them. Adding, removing or
 * reordering an entry shifts every later index. The bypass identifier stands outside the list, so
 * none of the three expansions includes it.
 */
#pragma once

#include <juce_core/juce_core.h>

// The one list of parameter identifiers, in the order the host lists them.
// X (name, identifier): `name` is the C++ name, `identifier` the string stored
// in the plug-in state, presets and bindings.
#define MIVORA_PARAMETER_LIST(X)                                 \
    X (controlGateAmount, "control_gate_amount")                 \
    X (controlGateMode, "control_gate_mode")                     \
    X (controlCompressorMacro, "control_compressor_macro")       \
    X (controlColorAmount, "control_color_amount")               \
    X (controlCompressorCurve, "control_compressor_curve")       \
    X (controlDeesserAmount, "control_deesser_amount")           \
    X (controlDeesserFreq, "control_deesser_freq")               \
    X (controlDeesserListen, "control_deesser_listen")           \
    X (controlGainDb, "control_gain_db")                         \
    X (controlActive, "control_active")                          \
    X (globalInputGainDb, "global_input_gain_db")                \
    X (globalOutputGainDb, "global_output_gain_db")              \
    X (globalVoiceMute, "global_voice_mute")                     \
    X (characterLowGain, "character_low_gain")                   \
    X (characterMidGain, "character_mid_gain")                   \
    X (characterHighGain, "character_high_gain")                 \
    X (characterAirGain, "character_air_gain")                   \
    X (characterAirVintage, "character_air_vintage")             \
    X (characterLowCut, "character_low_cut")                     \
    X (characterHighCut, "character_high_cut")                   \
    X (characterGainDb, "character_gain_db")                     \
    X (characterActive, "character_active")                      \
    X (characterEqCurve, "character_eq_curve")                   \
    X (atmosphereReverbAmount, "atmosphere_reverb_amount")       \
    X (atmosphereReverbDecay, "atmosphere_reverb_decay")         \
    X (atmosphereReverbCurve, "atmosphere_reverb_curve")         \
    X (atmosphereReverbOn, "atmosphere_reverb_on")               \
    X (atmosphereGainDb, "atmosphere_gain_db")                   \
    X (atmosphereActive, "atmosphere_active")                    \
    X (atmosphereLowCut, "atmosphere_low_cut")                   \
    X (atmosphereHighCut, "atmosphere_high_cut")                 \
    X (atmosphereReverbDucking, "atmosphere_reverb_ducking")     \
    X (atmosphereBpm, "atmosphere_bpm")                          \
    X (atmosphereDelayAmount, "atmosphere_delay_amount")         \
    X (atmosphereDelayRate, "atmosphere_delay_rate")             \
    X (atmosphereDelayStereo, "atmosphere_delay_stereo")         \
    X (atmosphereDelayOn, "atmosphere_delay_on")                 \
    X (atmosphereDelayDucking, "atmosphere_delay_ducking")       \
    X (powerAmount, "power_amount")                              \
    X (powerPostAtmosphere, "power_post_atmosphere")             \
    X (powerGainDb, "power_gain_db")                             \
    X (powerActive, "power_active")                              \
    X (powerPresetType, "power_preset_type")                     \
    X (powerIntensity, "power_intensity")                        \
    X (motionAmount, "motion_amount")                            \
    X (motionIntensity, "motion_intensity")                      \
    X (motionBusMix, "motion_bus_mix")                           \
    X (motionGainDb, "motion_gain_db")                           \
    X (motionActive, "motion_active")                            \
    X (motionPresetType, "motion_preset_type")                   \
    X (stageMegaphoneOn, "stage_megaphone_on")                   \
    X (stageMegaphoneAmount, "stage_megaphone_amount")           \
    X (stageTelephoneOn, "stage_telephone_on")                   \
    X (stageTelephoneAmount, "stage_telephone_amount")           \
    X (stageSuperReverbOn, "stage_super_reverb_on")              \
    X (stageSuperReverbAmount, "stage_super_reverb_amount")      \
    X (stagePitchStereoOn, "stage_pitch_stereo_on")              \
    X (stagePitchStereoAmount, "stage_pitch_stereo_amount")      \
    X (stageChipmunkOn, "stage_chipmunk_on")                     \
    X (stageChipmunkAmount, "stage_chipmunk_amount")             \
    X (stageSpookyOn, "stage_spooky_on")                         \
    X (stageSpookyAmount, "stage_spooky_amount")                 \
    X (stageMaleToFemaleOn, "stage_male_to_female_on")           \
    X (stageMaleToFemaleAmount, "stage_male_to_female_amount")   \
    X (stageFemaleToMaleOn, "stage_female_to_male_on")           \
    X (stageFemaleToMaleAmount, "stage_female_to_male_amount")   \
    X (instrumentOn, "instrument_on")                            \
    X (instrumentReverbMix, "instrument_reverb_mix")             \
    X (instrumentVolume, "instrument_volume")                    \
    X (instrumentPreampGain, "instrument_preamp_gain")           \
    X (instrumentPreampBass, "instrument_preamp_bass")           \
    X (instrumentPreampMid, "instrument_preamp_mid")             \
    X (instrumentPreampTreble, "instrument_preamp_treble")       \
    X (instrumentPreampLevel, "instrument_preamp_level")         \
    X (instrumentEqCategory, "instrument_eq_category")           \
    X (instrumentEqActive, "instrument_eq_active")               \
    X (instrumentPreampActive, "instrument_preamp_active")       \
    X (instrumentEqBand0Gain, "instrument_eq_band0_gain")        \
    X (instrumentEqBand1Gain, "instrument_eq_band1_gain")        \
    X (instrumentEqBand2Gain, "instrument_eq_band2_gain")        \
    X (instrumentEqBand3Gain, "instrument_eq_band3_gain")        \
    X (instrumentEqBand4Gain, "instrument_eq_band4_gain")        \
    X (instrumentEqBand5Gain, "instrument_eq_band5_gain")        \
    X (instrumentEqBand6Gain, "instrument_eq_band6_gain")        \
    X (instrumentReverbAlgorithm, "instrument_reverb_algorithm") \
    X (instrumentReverbDecay, "instrument_reverb_decay")         \
    X (instrumentReverbParam1, "instrument_reverb_param1")       \
    X (instrumentReverbParam2, "instrument_reverb_param2")       \
    X (instrumentReverbParam3, "instrument_reverb_param3")       \
    X (pitcherKey, "pitcher_key")                                \
    X (pitcherScale, "pitcher_scale")                            \
    X (pitcherRetuneSpeed, "pitcher_retune_speed")               \
    X (pitcherActive, "pitcher_active")                          \
    X (pitcherCorrectionAmount, "pitcher_correction_amount")

namespace ParamIDs
{
// Each entry becomes an inline const juce::String, so every file that includes this header shares
// one object per identifier. The #undef that follows keeps the helper macro from leaking into
// those files.
#define MIVORA_DECLARE_PARAM_ID(name, id) inline const juce::String name{id};
MIVORA_PARAMETER_LIST (MIVORA_DECLARE_PARAM_ID)
#undef MIVORA_DECLARE_PARAM_ID

// The host's bypass. Listed after the table and kept out of it: presets, bindings and the chain's
// reader never touch it, and the processor alone acts on it.
inline const juce::String bypass{"bypass"};
} // namespace ParamIDs

// Index of each parameter in creation order; the processor caches one raw value pointer per entry.
enum class ParamIndex : int
{
// Each entry becomes one enumerator, numbered from 0 in list order; count follows the expansion,
// so its value equals the number of entries.
#define MIVORA_DECLARE_PARAM_INDEX(name, id) name,
    MIVORA_PARAMETER_LIST (MIVORA_DECLARE_PARAM_INDEX)
#undef MIVORA_DECLARE_PARAM_INDEX
        count
};

// This is the number of table entries, bypass excluded; LearnedValues adds its own extra slot for
// bypass on top of it. Valid indices run from 0 to numParameters - 1, in ParamIndex and in
// allParameterIds() alike.
constexpr int numParameters = static_cast<int> (ParamIndex::count);
// Example: adding one X entry makes numParameters 95 and fails this check, so a change to the
// list's length stops the build until the expected figure is updated with it.
static_assert (numParameters == 94, "the parameter table has 94 entries");

// The identifier strings in creation order, for code that walks every parameter.
inline const char* const* allParameterIds() noexcept
{
    // The static constexpr array of string literals lives for the whole program and is filled at
    // compile time. It holds exactly numParameters pointers, with no terminating entry, so a loop
    // over it must be bounded by numParameters.
    static constexpr const char* ids[] = {
#define MIVORA_DECLARE_PARAM_STRING(name, id) id,
        MIVORA_PARAMETER_LIST (MIVORA_DECLARE_PARAM_STRING)
#undef MIVORA_DECLARE_PARAM_STRING
    };
    // Only a pointer to the first element is returned, so the array's size is lost at the call
    // site; LearnedValues::idOf sends its extra bypass slot to ParamIDs::bypass before indexing
    // here.
    return ids;
}
