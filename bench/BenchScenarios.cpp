/*
 * Defines the named benchmark scenarios and builds what each measurement needs: a test voice and a
 * processor configured for one scenario. Each Scenario pairs the settings it is measured at with a
 * setup function that writes parameter values through the processor's parameter tree, most of them
 * starting from neutral so only the modules they name are switched on. The list is built once into
 * a static and handed out by reference, so Scenario pointers from findScenario stay valid for the
 * whole run. makeProcessor ties these together: it builds the processor, applies the setup, then
 * prepares it at the chosen rate and block size.
 */
#include "BenchScenarios.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>

namespace bench
{
namespace
{
// Converts the plain value into the parameter's normalised range before setting it, so callers
// pass values in the parameter's own units; an id the tree does not have is ignored without
// notice.
void set (MivoraAudioProcessor& p, const juce::String& id, float value)
{
    if (auto* param = p.getValueTreeState().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

const std::vector<Setting> only48k{{48000.0, 512}};
// The noise network runs at 48 kHz; elsewhere the voice is resampled for it, at a cost of its own.
const std::vector<Setting> denoiseSettings{{48000.0, 512}, {44100.0, 512}, {96000.0, 64}};

// Every module off, so a scenario measures the stages it switches on (plus what always runs).
void neutral (MivoraAudioProcessor& p)
{
    // Only the six modules' active switches are cleared; their other parameters keep whatever
    // values they held.
    for (const auto& id : {ParamIDs::controlActive, ParamIDs::characterActive, ParamIDs::atmosphereActive,
                           ParamIDs::powerActive, ParamIDs::motionActive, ParamIDs::pitcherActive})
        set (p, id, 0);
}

// The voice chain a streamer runs all evening: Control with gate, compressor and de-esser;
// Pitcher; Character on "Clarity" with +3 dB low and high and Air+ 50; Texture 50;
// Motion 50; Atmosphere reverb 30 and delay 30.
void fullVoice (MivoraAudioProcessor& p)
{
    const std::pair<const juce::String&, float> settings[] = {
        {ParamIDs::controlActive, 1},
        {ParamIDs::controlGateMode, 0},
        {ParamIDs::controlGateAmount, 50},
        {ParamIDs::controlCompressorMacro, 50},
        {ParamIDs::controlDeesserAmount, 50},
        {ParamIDs::pitcherActive, 1},
        {ParamIDs::characterActive, 1},
        {ParamIDs::characterEqCurve, 2},
        {ParamIDs::characterLowGain, 3},
        {ParamIDs::characterHighGain, 3},
        {ParamIDs::characterAirGain, 50},
        {ParamIDs::powerActive, 1},
        {ParamIDs::powerAmount, 50},
        {ParamIDs::motionActive, 1},
        {ParamIDs::motionAmount, 50},
        {ParamIDs::atmosphereActive, 1},
        {ParamIDs::atmosphereReverbAmount, 30},
        {ParamIDs::atmosphereDelayAmount, 30},
    };
    for (const auto& [id, value] : settings)
        set (p, id, value);
}

void everything (MivoraAudioProcessor& p)
{
    // Unlike the other setups this one does not call neutral, so which modules run is left to the
    // processor's defaults for their active switches.
    const std::pair<const char*, float> settings[] = {
        {"control_gate_amount", 40},
        {"control_compressor_macro", 70},
        {"control_deesser_amount", 60},
        {"character_low_gain", 4},
        {"character_high_gain", 3},
        {"character_air_gain", 60},
        {"atmosphere_reverb_amount", 40},
        {"atmosphere_delay_amount", 30},
        {"atmosphere_reverb_ducking", 50},
        {"atmosphere_delay_ducking", 50},
        {"atmosphere_delay_stereo", 1},
        {"power_amount", 60},
        {"power_intensity", 50},
        {"motion_amount", 50},
        {"motion_intensity", 50},
        {"stage_megaphone_on", 1},
        {"stage_telephone_on", 1},
        {"stage_super_reverb_on", 1},
        {"stage_pitch_stereo_on", 1},
        {"stage_chipmunk_on", 1},
        {"stage_spooky_on", 1},
        {"stage_male_to_female_on", 1},
        {"stage_female_to_male_on", 1},
        {"instrument_on", 1},
        {"instrument_preamp_gain", 50},
        {"instrument_reverb_algorithm", 5},
    };
    for (const auto& [id, value] : settings)
        set (p, id, value);
}

void motion (MivoraAudioProcessor& p, int type)
{
    // neutral first, so motion is the one module this setup switches on.
    neutral (p);
    set (p, "motion_active", 1);
    set (p, "motion_preset_type", (float)type);
    set (p, "motion_amount", 70);
    set (p, "motion_intensity", 60);
}

// Pad files for the "pads" scenario: a WAV, a FLAC and an Ogg Vorbis file of a few seconds.
juce::Array<juce::File> writePadFiles()
{
    // Under the run's own throw-away HOME: benches running side by side must not write each
    // other's files while one of them reads.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bench-pads");
    folder.createDirectory();
    // Four seconds of stereo at 44.1 kHz, 176,400 samples per channel: a 300 Hz sine on the left
    // and 350 Hz on the right at amplitude 0.02.
    juce::AudioBuffer<float> data (2, 44100 * 4);
    for (int i = 0; i < data.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            data.setSample (
                ch, i,
                0.02f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * (300.0 + 50 * ch) * i / 44100.0));

    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::Array<juce::File> files;
    const std::pair<juce::AudioFormat*, const char*> formats[] = {
        {&wav, "pad.wav"}, {&flac, "pad.flac"}, {&ogg, "pad.ogg"}};
    for (const auto& [format, name] : formats)
    {
        // Written once and renamed into place: a processor made earlier may be opening the
        // stored pads on its reader thread, and must never meet a file half rewritten.
        const auto file = folder.getChildFile (name);
        // A pad file written by an earlier call is reused as it stands, so later processors open
        // the same files and each file is written at most once per run.
        if (file.existsAsFile() && file.getSize() > 0)
        {
            files.add (file);
            continue;
        }
        const auto part = folder.getChildFile (juce::String (name) + ".part");
        part.deleteFile();
        {
            // The inner scope destroys the writer before the rename, so the file is complete by
            // the time it appears under its final name.
            auto stream = part.createOutputStream();
            const int bits = format == &ogg ? 16 : 24;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (stream.get(), 44100.0, 2, bits, {}, format == &ogg ? 5 : 0));
            if (writer == nullptr)
                continue;
            // On success the writer owns the stream, so the unique_ptr gives it up here; when no
            // writer is made the loop moves on and the stream stays with the unique_ptr.
            stream.release();
            writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        }
        // A file that cannot be moved into place is left out of the list, so the pads scenario may
        // get fewer than three files.
        if (part.moveFileTo (file))
            files.add (file);
    }
    return files;
}

std::vector<Scenario> makeScenarios()
{
    // Each entry fills Scenario in order: name, settings, standalone, setup, beforeBlock and
    // againstPeer; fields left out take their defaults, so only full-voice and idle are measured
    // against the peer chain.
    return {
        {"full-voice", bothSettings, false, fullVoice, {}, true},
        {"idle", bothSettings, false, neutral, {}, true},
        {"defaults", bothSettings, false, [] (MivoraAudioProcessor&) {}},
        {"chain", bothSettings, true, everything},
        {"control", only48k, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "control_active", 1);
             set (p, "control_gate_amount", 50);
             set (p, "control_compressor_macro", 70);
             set (p, "control_color_amount", 100);
             set (p, "control_deesser_amount", 60);
         }},
        {"denoise", denoiseSettings, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "control_active", 1);
             set (p, "control_gate_mode", 1);
             set (p, "control_gate_amount", 80);
         }},
        {"pitcher", bothSettings, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "pitcher_active", 1);
             set (p, "pitcher_scale", 1);
         }},
        {"stage-shifters", bothSettings, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             for (const auto* id :
                  {"stage_chipmunk_on", "stage_male_to_female_on", "stage_female_to_male_on", "stage_spooky_on"})
                 set (p, id, 1);
         }},
        {"character", bothSettings, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "character_active", 1);
             set (p, "character_eq_curve", 5);
             set (p, "character_low_gain", 6);
             set (p, "character_high_gain", 4);
             set (p, "character_air_gain", 70);
             set (p, "character_low_cut", 0.2f);
         }},
        {"studio", bothSettings, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "character_active", 1);
             set (p, "character_low_gain", 6);
             // The quality mode is set on the processor directly rather than through a parameter.
             p.setQualityMode (1);
         }},
        {"texture", only48k, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "power_active", 1);
             set (p, "power_preset_type", 4);
             set (p, "power_amount", 80);
             set (p, "power_intensity", 70);
             set (p, "stage_megaphone_on", 1);
             set (p, "stage_telephone_on", 1);
             set (p, "stage_pitch_stereo_on", 1);
         }},
        {"motion-twin", only48k, false, [] (MivoraAudioProcessor& p) { motion (p, 0); }},
        {"motion-wild", only48k, false, [] (MivoraAudioProcessor& p) { motion (p, 1); }},
        {"motion-shimmer", only48k, false, [] (MivoraAudioProcessor& p) { motion (p, 2); }},
        {"motion-sweep", only48k, false, [] (MivoraAudioProcessor& p) { motion (p, 3); }},
        {"atmosphere", only48k, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "atmosphere_active", 1);
             set (p, "atmosphere_reverb_amount", 50);
             set (p, "atmosphere_reverb_decay", 4);
             set (p, "atmosphere_delay_amount", 40);
             set (p, "atmosphere_reverb_ducking", 60);
             set (p, "atmosphere_delay_ducking", 60);
             set (p, "atmosphere_delay_stereo", 1);
         }},
        // All twelve pads in Retrigger/Overlap with eight voices each, over an idle voice chain,
        // so the figure beside "idle" is what the pads cost.
        {"pads", bothSettings, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             // The bench runs faster than real time: the pads may wait for the disk (asleep, which
             // the thread's CPU time does not count), as a live host's reader keeps up with them.
             p.getSoundboard().setNonRealtime (true);
             const auto files = writePadFiles();
             // The pads share the written files in turn: with all three written, pad 0 gets the
             // WAV, pad 1 the FLAC, pad 2 the Ogg and pad 3 the WAV again; with no files no pad is
             // loaded.
             for (int pad = 0; pad < 12 && !files.isEmpty(); ++pad)
             {
                 p.getSoundboard().loadPadFile (pad, files[pad % files.size()]);
                 p.getSoundboard().setPadMode (pad, 4);
                 p.getSoundboard().setPadRetrigger (pad, 1);
             }
         },
         [] (MivoraAudioProcessor& p)
         {
             // The timing code calls this every blocksBetweenTriggers blocks; each call triggers
             // all twelve pads at once.
             for (int pad = 0; pad < 12; ++pad)
                 p.getSoundboard().triggerPad (pad);
         }},
        {"instrument", only48k, true,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "instrument_on", 1);
             set (p, "instrument_preamp_gain", 60);
             set (p, "instrument_eq_band2_gain", 5);
             set (p, "instrument_reverb_algorithm", 5); // "Cloud": main and second reverb
             set (p, "instrument_reverb_mix", 50);
         }},
    };
}
} // namespace

const std::vector<Scenario>& scenarios()
{
    // Built on the first call only; C++ guarantees a single initialisation even with concurrent
    // first calls, and the vector never changes afterwards, so addresses into it stay valid.
    static const auto all = makeScenarios();
    return all;
}

const Scenario* findScenario (const juce::String& name)
{
    // Linear search by exact, case-sensitive name; the first match wins and an unknown name gives
    // nullptr.
    for (const auto& s : scenarios())
        if (name == s.name)
            return &s;
    return nullptr;
}

juce::AudioBuffer<float> makeVoice (double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A fresh generator with a fixed seed on each call, so every call with the same arguments
    // returns the same samples.
    std::minstd_rand rng (7);
    std::uniform_real_distribution<float> breath (-0.01f, 0.01f);
    double phase = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        // The pitch wobbles by 1 % around 220 Hz (217.8 to 222.2 Hz); the wobble reads the running
        // phase, which at 220 Hz advances about 1382 radians a second, so times 0.02 it gives a
        // vibrato near 4.4 Hz at any sample rate.
        const double f0 = 220.0 * (1.0 + 0.01 * std::sin (phase * 0.02));
        phase += 2.0 * juce::MathConstants<double>::pi * f0 / sampleRate;
        float v = 0.0f;
        // Eight harmonics at amplitude 1/h sum to at most about 2.72, so after the 0.2 scale and
        // the ±0.01 breath the voice stays below 0.56 in magnitude.
        for (int h = 1; h <= 8; ++h)
            v += (float)(std::sin (phase * h) / h);
        v = 0.2f * v + breath (rng);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    return buffer;
}

std::unique_ptr<MivoraAudioProcessor> makeProcessor (const Scenario& scenario, const Setting& setting)
{
    // The wrapper type has to be set before construction, because the processor takes it as it is
    // made; it is reset straight after so processors made later are not built as standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (scenario.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                      : juce::AudioProcessor::wrapperType_Undefined);
    auto p = std::make_unique<MivoraAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // Setup runs before prepareToPlay, so preparation already sees the scenario's parameter
    // values, quality mode and pads.
    scenario.setup (*p);
    p->prepareToPlay (setting.rate, setting.block);
    return p;
}
} // namespace bench
