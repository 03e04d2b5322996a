#include "processor/MivoraAudioProcessor.h"

#include "core/PluginStateReader.h"
#include "core/UserSettings.h"
#include "presets/MasterPresetLibrary.h"
#include "presets/ModulePresets.h"
#include "processor/JackMessages.h"
#include "processor/QuitSignals.h"
#include "ui/views/MivoraAudioProcessorEditor.h"

MivoraAudioProcessor::MivoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, PluginStateReader::stateType, createParameterLayout()),
      params (parameters, &midiLearn.getLearnedValues()), input (params, inputSource, instrumentSource),
      control (params), pitcher (params), character (params, qualityMode), texture (params), motion (params),
      atmosphere (params), stageEffects (params), instrument (params), output (params, soundboard),
      bypassParameter (parameters.getParameter (ParamIDs::bypass)),
      bypassValue (parameters.getRawParameterValue (ParamIDs::bypass))
{
    jassert (bypassParameter != nullptr && bypassValue != nullptr);
    // A new instance sounds as its module selectors' first entries before the host first reads it,
    // so opening an editor has nothing to set; a restored state replaces these values.
    applyInitialModulePresets (parameters);
    midiLearn.setSoundboard (&soundboard);
    midiLearn.setParameters (parameters);
    hotkeys.setSoundboard (&soundboard);

    inputSource.store (loadInputSource());
    instrumentSource.store (loadInstrumentSource());
    qualityMode.store (loadQualityMode());
    latencyReporter.startTimer (20);
}

MivoraAudioProcessor::~MivoraAudioProcessor()
{
    latencyReporter.stopTimer();
}

const juce::String MivoraAudioProcessor::getName() const
{
    return "MIVORA";
}
// The effects that ring run one after another, so their tails add up. Read from the parameters'
// atomic values: any thread may ask.
double MivoraAudioProcessor::getTailLengthSeconds() const
{
    // A reverb or echo rings until it lies 60 dB under the output's peak. Stage gains that lift the
    // voice lift its ring with it, above the ceiling the limiter holds that peak at, so the ring
    // falls as many dB further. The grains of the pitch effects and doublers end outright.
    const double fallDb = 60.0 + getRingLiftDb();
    return pitcher.getTailSeconds() + motion.getTailSeconds() + atmosphere.getTailSeconds (fallDb) +
           stageEffects.getTailSeconds (fallDb);
}

double MivoraAudioProcessor::getRingLiftDb() const noexcept
{
    // Every stage gain scales the whole voice, ring and all, on its way to the limiter, and each
    // module's only while the module is on. Cuts count as none: a compressor or drive after one
    // may win the level back.
    const auto lift = [this] (ParamIndex gain) { return (double)juce::jmax (0.0f, params.get (gain)); };
    double db = lift (ParamIndex::globalInputGainDb) + lift (ParamIndex::globalOutputGainDb);
    for (const auto& [active, gain] : {std::pair{ParamIndex::controlActive, ParamIndex::controlGainDb},
                                       std::pair{ParamIndex::characterActive, ParamIndex::characterGainDb},
                                       std::pair{ParamIndex::powerActive, ParamIndex::powerGainDb},
                                       std::pair{ParamIndex::motionActive, ParamIndex::motionGainDb},
                                       std::pair{ParamIndex::atmosphereActive, ParamIndex::atmosphereGainDb}})
        if (params.get (active) >= 0.5f)
            db += lift (gain);
    return db;
}
bool MivoraAudioProcessor::acceptsMidi() const
{
    return true;
}
bool MivoraAudioProcessor::producesMidi() const
{
    return false;
}
bool MivoraAudioProcessor::isMidiEffect() const
{
    return false;
}
bool MivoraAudioProcessor::hasEditor() const
{
    return true;
}
int MivoraAudioProcessor::getNumPrograms()
{
    return 1;
}
int MivoraAudioProcessor::getCurrentProgram()
{
    return 0;
}
void MivoraAudioProcessor::setCurrentProgram (int) {}
const juce::String MivoraAudioProcessor::getProgramName (int)
{
    return {};
}
void MivoraAudioProcessor::changeProgramName (int, const juce::String&) {}

MasterPresetLibrary& MivoraAudioProcessor::getMasterPresetLibrary()
{
    // Built on first use, so the preset files are read when an editor first needs them.
    if (masterPresets == nullptr)
        masterPresets = std::make_unique<MasterPresetLibrary> (parameters);
    return *masterPresets;
}

juce::AudioProcessorEditor* MivoraAudioProcessor::createEditor()
{
    return new MivoraAudioProcessorEditor (*this, *this);
}

bool MivoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == out;
}

int MivoraAudioProcessor::computeLatencySamples() const
{
    return character.getLatencySamples() + control.getLatencySamples() + pitcher.getLatencySamples() +
           motion.getLatencySamples() + stageEffects.getLatencySamples();
}

void MivoraAudioProcessor::noteLatencyOnAudioThread() noexcept
{
    const int latency = computeLatencySamples();
    if (latency != audioThreadLatency)
    {
        audioThreadLatency = latency;
        latencyChanged.store (true);
    }
}

void MivoraAudioProcessor::reportLatency()
{
    const std::lock_guard<std::mutex> lock (latencyReportLock);
    const int latency = computeLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void MivoraAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int maxBlock = juce::jmax (1, samplesPerBlock);
    const juce::dsp::ProcessSpec processSpec{sampleRate, static_cast<juce::uint32> (maxBlock), 2};

    input.prepare (processSpec);
    control.prepare (processSpec);
    pitcher.prepare (processSpec);
    character.prepare (processSpec);
    texture.prepare (processSpec);
    motion.prepare (processSpec);
    atmosphere.prepare (processSpec);
    stageEffects.prepare (processSpec);
    instrument.prepare (processSpec);
    output.prepare (processSpec);
    // The dry voice waits as long as the chain's voice can; one second covers every module on.
    bypassFade.prepare (sampleRate, 0.02);
    bypassDelay.prepare (static_cast<int> (std::ceil (sampleRate)), maxBlock);
    bypassDry.setSize (2, maxBlock, false, false, true);
    dryWasHeard = false;
    preparedBlockSize = maxBlock;
    reportLatency();
    audioThreadLatency = computeLatencySamples();

    soundboard.prepareToPlay (sampleRate, maxBlock);
}

void MivoraAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    // A VST3 host's wrapper calls this before every block: the pads hear only of a change.
    const bool changed = isNonRealtime != AudioProcessor::isNonRealtime();
    AudioProcessor::setNonRealtime (isNonRealtime);
    // An offline render lets the pads wait for the disk, so they play whole at any speed.
    if (changed)
        soundboard.setNonRealtime (isNonRealtime);
}

void MivoraAudioProcessor::releaseResources()
{
    soundboard.releaseResources();
    character.reset();
}

void MivoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Learned controllers and notes act first; the processor produces no MIDI.
    midiLearn.processMidi (midi, parameters);
    midi.clear();
    processPieces (buffer, false);
}

void MivoraAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    midiLearn.processMidi (midi, parameters);
    midi.clear();
    processPieces (buffer, true);
}

void MivoraAudioProcessor::processPieces (juce::AudioBuffer<float>& buffer, bool hostBypassing) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0 || buffer.getNumChannels() < 2 || preparedBlockSize == 0)
        return;

    // A bypass learned on a MIDI note acts before the host hears of it.
    const float learnedBypass = midiLearn.getLearnedValues().get (LearnedValues::bypassSlot);
    const bool bypassed = hostBypassing || (std::isnan (learnedBypass) ? bypassValue->load (std::memory_order_relaxed)
                                                                       : learnedBypass) >= 0.5f;
    // Scratch buffers hold one prepared block; a host that sends more is served in pieces.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int n = juce::jmin (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, n);
        processChain (piece, bypassed);
    }
}

void MivoraAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const bool standalone = isStandalone();
    const int n = buffer.getNumSamples();

    // The dry line is fed at every block, so the delayed input is there the moment bypass is.
    // Its samples are held to range as they leave it.
    bypassFade.setTarget (!bypassed);
    const bool dryHeard = !bypassFade.isWet();
    juce::AudioBuffer<float> dry (bypassDry.getArrayOfWritePointers(), 2, 0, n);
    if (dryHeard)
        for (int ch = 0; ch < 2; ++ch)
            dry.copyFrom (ch, 0, buffer, ch, 0, n);
    else
        bypassDelay.push (buffer);

    input.process (buffer, standalone);
    control.process (buffer);
    pitcher.process (buffer);
    character.process (buffer, isNonRealtime());
    texture.process (buffer, TextureStage::Position::beforeMotion, motion.getLatencySamples());
    motion.process (buffer);
    atmosphere.process (buffer);
    texture.process (buffer, TextureStage::Position::afterAtmosphere);
    stageEffects.process (buffer);
    if (standalone)
        instrument.process (buffer, input.getInstrumentSignal());
    output.process (buffer);
    noteLatencyOnAudioThread();

    if (dryHeard)
    {
        // A latency that changes while the dry voice is heard glides there, as a switch fades.
        if (dryWasHeard)
            bypassDelay.glideTo (audioThreadLatency, bypassFade.getFadeSamples());
        else
            bypassDelay.setDelay (audioThreadLatency);
        bypassDelay.process (dry, dry);
        for (int ch = 0; ch < 2; ++ch)
            InputStage::holdToRange (dry.getWritePointer (ch), n);
        bypassFade.mix (buffer, dry);
    }
    dryWasHeard = dryHeard;
}

void MivoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    // A controller's move the host has not been told of yet is part of what is heard.
    const auto& learned = midiLearn.getLearnedValues();
    for (int i = 0; i < LearnedValues::numSlots; ++i)
    {
        const float pending = learned.get (i);
        if (std::isnan (pending))
            continue;
        const auto id = LearnedValues::idOf (i);
        auto* parameter = parameters.getParameter (id);
        auto child = state.getChildWithProperty ("id", id);
        if (parameter != nullptr && child.isValid())
            child.setProperty ("value", parameter->convertFrom0to1 (pending), nullptr);
    }
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MivoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The restored state replaces whatever MIDI moved before it.
    midiLearn.forgetLearnedValues();
    PluginStateReader::restore (parameters, data, sizeInBytes);

    stateInitialised.store (true);
}

//==============================================================================
bool MivoraAudioProcessor::setQualityMode (int mode)
{
    if (mode == qualityMode.load())
        return true;

    if (!UserSettings::writeSetting (UserSettings::getQualityModeFile(), juce::String (mode)))
        return false;
    qualityMode.store (mode);
    reportLatency();
    character.requestStudioRebuild();
    return true;
}

bool MivoraAudioProcessor::setInputSource (int source)
{
    if (!UserSettings::writeSetting (UserSettings::getInputSourceFile(), juce::String (source)))
        return false;
    inputSource.store (source);
    return true;
}

bool MivoraAudioProcessor::setInstrumentSource (int source)
{
    if (!UserSettings::writeSetting (UserSettings::getInstrumentSourceFile(), juce::String (source)))
        return false;
    instrumentSource.store (source);
    return true;
}

bool MivoraAudioProcessor::saveLaunchMasterPreset (const juce::String& name)
{
    return UserSettings::writeSetting (UserSettings::getLaunchMasterPresetFile(), name);
}

juce::String MivoraAudioProcessor::loadLaunchMasterPreset()
{
    return UserSettings::readTextSetting (UserSettings::getLaunchMasterPresetFile());
}

int MivoraAudioProcessor::loadQualityMode()
{
    return UserSettings::readIntSetting (UserSettings::getQualityModeFile(), 1);
}
int MivoraAudioProcessor::loadInputSource()
{
    return UserSettings::readIntSetting (UserSettings::getInputSourceFile(), 3);
}
int MivoraAudioProcessor::loadInstrumentSource()
{
    return UserSettings::readIntSetting (UserSettings::getInstrumentSourceFile(), 3);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
    {
        QuitSignals::installForStandalone();
        JackMessages::quietUnlessJackIsChosen();
    }
    return new MivoraAudioProcessor();
}
