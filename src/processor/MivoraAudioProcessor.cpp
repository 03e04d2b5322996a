#include "processor/MivoraAudioProcessor.h"

#include "core/PluginStateReader.h"
#include "core/UserSettings.h"
#include "presets/MasterPresetLibrary.h"
#include "processor/QuitSignals.h"
#include "ui/views/MivoraAudioProcessorEditor.h"

MivoraAudioProcessor::MivoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()), params (parameters),
      input (params, inputSource, instrumentSource), control (params), pitcher (params),
      character (params, qualityMode), texture (params), motion (params), atmosphere (params), stageEffects (params),
      instrument (params), output (params, soundboard)
{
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
    return atmosphere.getTailSeconds() + stageEffects.getTailSeconds();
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
    preparedBlockSize = maxBlock;
    reportLatency();
    audioThreadLatency = computeLatencySamples();

    soundboard.prepareToPlay (sampleRate, maxBlock);
}

void MivoraAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    AudioProcessor::setNonRealtime (isNonRealtime);
    // An offline render lets the pads wait for the disk, so they play whole at any speed.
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

    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0 || buffer.getNumChannels() < 2 || preparedBlockSize == 0)
        return;

    // Scratch buffers hold one prepared block; a host that sends more is served in pieces.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int n = juce::jmin (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, n);
        processChain (piece);
    }
}

void MivoraAudioProcessor::processChain (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool standalone = isStandalone();

    input.process (buffer, standalone);
    control.process (buffer);
    pitcher.process (buffer);
    character.process (buffer, isNonRealtime());
    texture.process (buffer, TextureStage::Position::beforeMotion);
    motion.process (buffer);
    atmosphere.process (buffer);
    texture.process (buffer, TextureStage::Position::afterAtmosphere);
    stageEffects.process (buffer);
    if (standalone)
        instrument.process (buffer, input.getInstrumentSignal());
    output.process (buffer);
    noteLatencyOnAudioThread();
}

void MivoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MivoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    PluginStateReader::restore (parameters, data, sizeInBytes);

    stateInitialised.store (true);
}

//==============================================================================
void MivoraAudioProcessor::setQualityMode (int mode)
{
    if (mode == qualityMode.load())
        return;

    qualityMode.store (mode);
    UserSettings::writeUserFile (UserSettings::getQualityModeFile(), juce::String (mode));
    reportLatency();
    character.requestStudioRebuild();
}

void MivoraAudioProcessor::setInputSource (int source)
{
    inputSource.store (source);
    UserSettings::writeUserFile (UserSettings::getInputSourceFile(), juce::String (source));
}

void MivoraAudioProcessor::setInstrumentSource (int source)
{
    instrumentSource.store (source);
    UserSettings::writeUserFile (UserSettings::getInstrumentSourceFile(), juce::String (source));
}

void MivoraAudioProcessor::saveLaunchMasterPreset (const juce::String& name)
{
    UserSettings::writeUserFile (UserSettings::getLaunchMasterPresetFile(), name);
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
        QuitSignals::installForStandalone();
    return new MivoraAudioProcessor();
}
