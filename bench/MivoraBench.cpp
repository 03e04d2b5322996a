// Renders audio through the whole processor under named settings and prints the
// real-time factor and the worst block as a share of the block period.
//
//   MivoraBench                       every scenario at its own rates and block sizes
//   MivoraBench chain pitcher         the named scenarios only
//   MivoraBench --seconds 20 defaults longer renders
//   MivoraBench write-presets         time to save 240 user presets through the per-user writer
#include "processor/MivoraAudioProcessor.h"
#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace
{
struct Scenario
{
    const char* name;
    std::vector<double> rates;
    std::vector<int> blocks;
    bool standalone;
    std::function<void (MivoraAudioProcessor&)> setup;
    // Runs before a block, outside the timing (e.g. pad triggers from the message thread).
    std::function<void (MivoraAudioProcessor&)> beforeBlock = {};
};

void set (MivoraAudioProcessor& p, const char* id, float value)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

const std::vector<double> allRates{44100.0, 48000.0, 96000.0};
const std::vector<int> allBlocks{64, 512};

// Every module off, so a scenario measures the stages it switches on (plus what always runs).
void neutral (MivoraAudioProcessor& p)
{
    for (const auto* id :
         {"control_active", "character_active", "atmosphere_active", "power_active", "motion_active", "pitcher_active"})
        set (p, id, 0);
}

void everything (MivoraAudioProcessor& p)
{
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

const std::vector<double> rate48{48000.0};

void motion (MivoraAudioProcessor& p, int type)
{
    neutral (p);
    set (p, "motion_active", 1);
    set (p, "motion_preset_type", (float)type);
    set (p, "motion_amount", 70);
    set (p, "motion_intensity", 60);
}
const std::vector<double> rates48and96{48000.0, 96000.0};

// Pad files for the "pads" scenario: a WAV, a FLAC and an Ogg Vorbis file of a few seconds.
juce::Array<juce::File> writePadFiles()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mivora-bench-pads");
    folder.createDirectory();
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
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        auto stream = file.createOutputStream();
        const int bits = format == &ogg ? 16 : 24;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), 44100.0, 2, bits, {}, format == &ogg ? 5 : 0));
        if (writer == nullptr)
            continue;
        stream.release();
        writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        files.add (file);
    }
    return files;
}

std::vector<Scenario> scenarios()
{
    return {
        {"defaults", allRates, allBlocks, false, [] (MivoraAudioProcessor&) {}},
        {"chain", allRates, allBlocks, true, everything},
        {"control", rate48, allBlocks, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "control_active", 1);
             set (p, "control_gate_amount", 50);
             set (p, "control_compressor_macro", 70);
             set (p, "control_color_amount", 100);
             set (p, "control_deesser_amount", 60);
         }},
        {"denoise", rate48, allBlocks, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "control_active", 1);
             set (p, "control_gate_mode", 1);
             set (p, "control_gate_amount", 80);
         }},
        {"pitcher", allRates, allBlocks, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "pitcher_active", 1);
             set (p, "pitcher_scale", 1);
         }},
        {"stage-shifters", allRates, allBlocks, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             for (const auto* id :
                  {"stage_chipmunk_on", "stage_male_to_female_on", "stage_female_to_male_on", "stage_spooky_on"})
                 set (p, id, 1);
         }},
        {"character", rates48and96, allBlocks, false,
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
        {"studio", rates48and96, allBlocks, false,
         [] (MivoraAudioProcessor& p)
         {
             neutral (p);
             set (p, "character_active", 1);
             set (p, "character_low_gain", 6);
             p.setQualityMode (1);
         }},
        {"texture", rate48, allBlocks, false,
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
        {"motion-twin", rate48, allBlocks, false, [] (MivoraAudioProcessor& p) { motion (p, 0); }},
        {"motion-wild", rate48, allBlocks, false, [] (MivoraAudioProcessor& p) { motion (p, 1); }},
        {"motion-shimmer", rate48, allBlocks, false, [] (MivoraAudioProcessor& p) { motion (p, 2); }},
        {"motion-sweep", rate48, allBlocks, false, [] (MivoraAudioProcessor& p) { motion (p, 3); }},
        {"atmosphere", rate48, allBlocks, false,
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
        {"idle", allRates, allBlocks, false, neutral},
        {"pads", rate48, allBlocks, false,
         [] (MivoraAudioProcessor& p)
         {
             // All twelve pads in Retrigger/Overlap, eight voices each, beside the default voice chain.
             const auto files = writePadFiles();
             for (int pad = 0; pad < 12; ++pad)
             {
                 p.soundboard.loadPadFile (pad, files[pad % files.size()]);
                 p.soundboard.setPadMode (pad, 4);
                 p.soundboard.setPadRetrigger (pad, 1);
             }
         },
         [] (MivoraAudioProcessor& p)
         {
             for (int pad = 0; pad < 12; ++pad)
                 p.soundboard.triggerPad (pad);
         }},
        {"instrument", rate48, allBlocks, true,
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

// A sung vowel stand-in: a 220 Hz harmonic tone with vibrato and a little breath noise.
void fillVoice (juce::AudioBuffer<float>& buffer, double sampleRate, double& phase, std::minstd_rand& rng)
{
    std::uniform_real_distribution<float> breath (-0.01f, 0.01f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double f0 = 220.0 * (1.0 + 0.01 * std::sin (phase * 0.02));
        phase += 2.0 * juce::MathConstants<double>::pi * f0 / sampleRate;
        float v = 0.0f;
        for (int h = 1; h <= 8; ++h)
            v += (float)(std::sin (phase * h) / h);
        v = 0.2f * v + breath (rng);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, v);
    }
}

void run (const Scenario& s, double rate, int block, double seconds)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (s.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                               : juce::AudioProcessor::wrapperType_Undefined);
    MivoraAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    s.setup (p);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    std::minstd_rand rng (7);

    const int numBlocks = std::max (1, (int)(seconds * rate / block));
    const double blockPeriod = block / rate;
    double total = 0.0, worst = 0.0;
    std::vector<double> times;
    times.reserve ((size_t)numBlocks);

    // Warm-up: the first blocks fill delay lines and let any background rebuild finish.
    for (int i = 0; i < 50; ++i)
    {
        if (s.beforeBlock && i % 6 == 0)
            s.beforeBlock (p);
        fillVoice (buffer, rate, phase, rng);
        p.processBlock (buffer, midi);
    }
    juce::Thread::sleep (200);

    for (int i = 0; i < numBlocks; ++i)
    {
        fillVoice (buffer, rate, phase, rng);
        midi.clear();
        if (s.beforeBlock && i % 16 == 0)
            s.beforeBlock (p);
        const auto t0 = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        const double dt = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        total += dt;
        worst = std::max (worst, dt);
        times.push_back (dt);
    }

    // The worst block includes the odd scheduling hiccup of the machine; the 99.9th
    // percentile shows what the processing itself costs at its peaks.
    std::sort (times.begin(), times.end());
    const double p999 = times[std::min (times.size() - 1, (size_t)((double)times.size() * 0.999))];
    const double audioSeconds = numBlocks * blockPeriod;
    std::printf (
        "%-16s %8.0f Hz %5d  real-time factor %7.4f (%6.1fx faster)  worst block %6.2f %%  99.9%% %6.2f %% of period\n",
        s.name, rate, block, total / audioSeconds, audioSeconds / total, 100.0 * worst / blockPeriod,
        100.0 * p999 / blockPeriod);
    std::fflush (stdout);
}
// Saving a long preset list runs on the message thread: it must cost time in proportion to its size.
void writePresets()
{
    std::vector<MasterPreset> presets (240);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        presets[i].name = "Preset " + juce::String ((int)i);
        for (const auto& id : getPresetParameterIds())
            presets[i].values.push_back ({id, 0.123456f * (float)i});
    }

    const juce::TemporaryFile file ("masterPresets.json");
    std::vector<double> ms;
    for (int run = 0; run < 20; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        PresetJson::writeArrayFile (file.getFile(), presets, masterPresetToVar);
        ms.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (ms.begin(), ms.end());
    std::printf ("write-presets  240 presets, %lld bytes: median %.2f ms, worst %.2f ms\n",
                 (long long)file.getFile().getSize(), ms[ms.size() / 2], ms.back());
}
} // namespace

int main (int argc, char** argv)
{
    // The benchmark measures audio, not the network.
    setenv ("MIVORA_UPDATE_SERVICE_URL", "http://127.0.0.1:9/functions/v1", 0);
    juce::ScopedJuceInitialiser_GUI juce;
    double seconds = 5.0;
    juce::StringArray wanted;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else
            wanted.add (arg);
    }

    if (wanted.isEmpty() || wanted.contains ("write-presets"))
        writePresets();

    std::printf ("scenario             rate   block\n");
    for (const auto& s : scenarios())
    {
        if (!wanted.isEmpty() && !wanted.contains (s.name))
            continue;
        for (double rate : s.rates)
            for (int block : s.blocks)
                run (s, rate, block, seconds);
    }
    return 0;
}
