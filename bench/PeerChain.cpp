#include "PeerChain.h"

#include <cmath>

namespace
{
constexpr const char* lspUri = "http://lsp-plug.in/plugins/ladspa/";

// LSP takes levels as linear gains.
float gain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// The LSP library's file name carries its version.
juce::String lspLibrary()
{
    const auto found =
        juce::File ("/usr/lib/ladspa").findChildFiles (juce::File::findFiles, false, "lsp-plugins-ladspa*.so");
    return found.isEmpty() ? juce::String ("lsp-plugins-ladspa.so") : found.getFirst().getFullPathName();
}

juce::String lspLabel (const char* name)
{
    return juce::String (lspUri) + name;
}

// LSP equaliser filter types, as its "Filter type" port numbers them.
enum LspFilter
{
    bell = 1,
    highPass = 2,
    highShelf = 3,
    lowShelf = 5
};
} // namespace

PeerChain::PeerChain (double rate, int maxBlock) : sampleRate (rate), maxBlockSize (maxBlock)
{
    input.setSize (2, maxBlockSize);
    const auto lsp = lspLibrary();

    // The voice scenario's gate at amount 50 opens around -50 dB; its compressor and de-esser
    // at 50 work a few dB on a sung vowel.
    addStereo (lsp, lspLabel ("gate_stereo"), {{"Curve threshold (G)", gain (-50.0f)}});
    addStereo (lsp, lspLabel ("compressor_stereo"), {{"Attack threshold (G)", gain (-20.0f)}, {"Ratio", 4.0f}});
    addMonoPair ("tap_deesser.so", "tap_deesser", {{"Threshold Level [dB]", -30.0f}, {"Frequency [Hz]", 5200.0f}});
    // A pitch corrector moves the voice by a fraction of a semitone.
    addMonoPair ("pitch_scale_1194.so", "pitchScaleHQ", {{"Pitch co-efficient", 1.01f}});

    // Character: low cut, low and high shelves +3 dB, a presence bell, and a high shelf for the air.
    auto& eq = addStereo (lsp, lspLabel ("para_equalizer_x16_stereo"), {});
    const std::tuple<LspFilter, float, float> bands[] = {
        {highPass, 80.0f, 0.0f},    {lowShelf, 200.0f, 3.0f},    {bell, 3000.0f, 2.0f},
        {highShelf, 5000.0f, 3.0f}, {highShelf, 12000.0f, 4.0f},
    };
    int band = 0;
    for (const auto& [type, frequency, db] : bands)
    {
        if (eq.plugins.empty())
            break;
        const juce::String n (band++);
        auto& p = *eq.plugins.front();
        p.setControl ("Filter type " + n, (float)type);
        p.setControl ("Frequency " + n + " (Hz)", frequency);
        p.setControl ("Gain " + n + " (G)", gain (db));
    }

    // Atmosphere at reverb 30 and delay 30: a 1.8 s reverb and eighth-note echoes at 120 BPM,
    // each about 10 dB under the voice.
    addStereo ("tap_reverb.so", "tap_reverb",
               {{"Decay [ms]", 1800.0f}, {"Dry Level [dB]", 0.0f}, {"Wet Level [dB]", -10.0f}});
    addStereo ("tap_echo.so", "tap_stereo_echo",
               {{"L Delay [ms]", 250.0f},
                {"R/Haas Delay [ms]", 250.0f},
                {"L Feedback [%]", 30.0f},
                {"R/Haas Feedback [%]", 30.0f},
                {"L Echo Level [dB]", -10.0f},
                {"R Echo Level [dB]", -10.0f},
                {"Dry Level [dB]", 0.0f}});
    addStereo (lsp, lspLabel ("limiter_stereo"), {});

    if (isReady())
        connect();
}

std::unique_ptr<LadspaPlugin> PeerChain::loadPlugin (const juce::String& library, const juce::String& label,
                                                     int channels, Settings settings)
{
    auto plugin = std::make_unique<LadspaPlugin> (library, label, sampleRate);
    if (!plugin->isLoaded())
    {
        errorText << plugin->error() << "\n";
        return nullptr;
    }
    if (plugin->getNumAudioInputs() != channels || plugin->getNumAudioOutputs() != channels)
    {
        errorText << label << (channels == 2 ? " is not stereo\n" : " is not mono\n");
        return nullptr;
    }
    for (const auto& [port, value] : settings)
        if (!plugin->setControl (port, value))
            errorText << label << " has no control \"" << port << "\"\n";
    return plugin;
}

PeerChain::Stage& PeerChain::addStereo (const juce::String& library, const juce::String& label, Settings settings)
{
    auto& stage = *stages.emplace_back (std::make_unique<Stage>());
    if (auto plugin = loadPlugin (library, label, 2, settings))
        stage.plugins.push_back (std::move (plugin));
    return stage;
}

PeerChain::Stage& PeerChain::addMonoPair (const juce::String& library, const juce::String& label, Settings settings)
{
    auto& stage = *stages.emplace_back (std::make_unique<Stage>());
    for (int ch = 0; ch < 2; ++ch)
    {
        auto plugin = loadPlugin (library, label, 1, settings);
        if (plugin == nullptr)
            break;
        stage.plugins.push_back (std::move (plugin));
    }
    return stage;
}

// Each stage reads the previous stage's output and writes its own buffers, so no plug-in
// has to work in place (several LADSPA plug-ins do not allow it).
void PeerChain::connect()
{
    auto* source = &input;
    for (auto& stage : stages)
    {
        stage->output.setSize (2, maxBlockSize);
        stage->output.clear();
        float* in[] = {source->getWritePointer (0), source->getWritePointer (1)};
        float* out[] = {stage->output.getWritePointer (0), stage->output.getWritePointer (1)};
        if (stage->plugins.size() == 1)
        {
            stage->plugins[0]->connectAudio ({in[0], in[1]}, {out[0], out[1]});
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                stage->plugins[(size_t)ch]->connectAudio ({in[ch]}, {out[ch]});
        }
        for (auto& plugin : stage->plugins)
            plugin->activate();
        source = &stage->output;
    }
}

void PeerChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!isReady() || buffer.getNumChannels() < 2)
        return;
    const juce::ScopedNoDenormals noDenormals;
    const int n = juce::jmin (buffer.getNumSamples(), maxBlockSize);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, buffer, ch, 0, n);
    for (auto& stage : stages)
        for (auto& plugin : stage->plugins)
            plugin->run (n);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, stages.back()->output, ch, 0, n);
}
