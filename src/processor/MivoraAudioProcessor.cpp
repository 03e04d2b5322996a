#include "processor/MivoraAudioProcessor.h"

#include "dsp/DspUtils.h"
#include "dsp/OutputLimiter.h"
#include "dsp/PowerStage.h"
#include "dsp/ReverbCurves.h"
#include "core/PluginStateReader.h"
#include "core/UserSettings.h"
#include "ui/views/MivoraAudioProcessorEditor.h"

MivoraAudioProcessor::MivoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
    midiLearn.setSoundboard (&soundboard);
    hotkeys.setSoundboard (&soundboard);

    const auto* const* ids = allParameterIds();
    for (size_t i = 0; i < rawParams.size(); ++i)
    {
        rawParams[i] = parameters.getRawParameterValue (ids[i]);
        jassert (rawParams[i] != nullptr);
        if (auto* ranged = parameters.getParameter (ids[i]))
            defaultValues[i] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    }

    inputSource.store (loadInputSource());
    instrumentSource.store (loadInstrumentSource());
    qualityMode.store (loadQualityMode());
}

MivoraAudioProcessor::~MivoraAudioProcessor() = default;

const juce::String MivoraAudioProcessor::getName() const
{
    return "MIVORA";
}
double MivoraAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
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

juce::AudioProcessorEditor* MivoraAudioProcessor::createEditor()
{
    return new MivoraAudioProcessorEditor (*this);
}

bool MivoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == out;
}

int MivoraAudioProcessor::computeLatencySamples() const
{
    int latency = 0;
    if (qualityMode.load() == 1)
        latency += linearPhaseEq.getLatencySamples();
    if (param (ParamIndex::controlGateMode) > 0.5f && denoiser.isEnabled())
        latency += NeuralDenoiser::latencySamples;
    latency += static_cast<int> (oversampler.getLatencyInSamples());
    return latency;
}

void MivoraAudioProcessor::reportLatency()
{
    const int latency = computeLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void MivoraAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int maxBlock = juce::jmax (1, samplesPerBlock);

    // The Control dynamics run on the signal oversampled twice.
    gate.prepare (2.0 * sampleRate, 2 * maxBlock);
    compressor.prepare (2.0 * sampleRate, 2 * maxBlock);
    deEsser.prepare (2.0 * sampleRate, 2 * maxBlock);
    characterEq.prepare (sampleRate);
    outputLimiter.prepare (sampleRate);

    denoiser.prepare (sampleRate, maxBlock);
    oversampler.initProcessing (static_cast<size_t> (maxBlock));
    linearPhaseEq.prepare (sampleRate, maxBlock, characterEq);
    studioBypassDelay.setSize (2, linearPhaseEq.getLatencySamples(), false, true, false);
    studioBypassRan = false;
    linearPhaseRan = false;

    denoiserActive = param (ParamIndex::controlGateMode) > 0.5f && denoiser.isEnabled();
    reportLatency();

    airExciter.prepare (sampleRate);
    atmosphereReverb.prepare (sampleRate);
    reverbBusCut.prepare (sampleRate);
    delayBusCut.prepare (sampleRate);
    reverbDucker.prepare (sampleRate);
    stereoDelay.prepare (sampleRate);
    delayDucker.prepare (sampleRate);

    powerDrive.prepare (sampleRate);
    powerTelephone.prepare (sampleRate);
    powerTelephone.loadTelephonePreset();
    powerWidth.prepare (sampleRate);
    twinVoice.prepare (sampleRate);
    twinVoice.configureTwinVoice();
    wildMotion.prepare (sampleRate);
    wildMotion.configureWildMotion();
    shimmer.prepare (sampleRate);
    sweep.prepare (sampleRate);
    megaphone.prepare (sampleRate);
    megaphone.loadMegaphonePreset();
    telephone.prepare (sampleRate);
    telephone.loadTelephonePreset();
    stagePitchStereo.prepare (sampleRate);

    for (auto* reverb : {&superReverb, &spookyReverb})
    {
        reverb->prepare (sampleRate);
        reverb->setRoomSize (1.0f);
        reverb->setDamping (0.5f);
        reverb->setWidth (1.0f);
    }

    for (auto* shifter : {&chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter})
        shifter->prepare (sampleRate, maxBlock);
    pitcher.prepare (sampleRate, maxBlock);

    for (auto* scratch :
         {&spookyCopy, &spookySend, &motionDry, &superReverbSend, &delaySend, &reverbSend, &instrumentBuffer})
        scratch->setSize (2, maxBlock, false, false, true);
    preparedBlockSize = maxBlock;

    instrumentChain.prepare (sampleRate, maxBlock);
    soundboard.prepareToPlay (sampleRate, maxBlock);
}

void MivoraAudioProcessor::releaseResources()
{
    soundboard.releaseResources();
    linearPhaseEq.reset();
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
    const int numSamples = buffer.getNumSamples();
    // One bad sample from a device or host would poison every filter and reverb state for good.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (!std::isfinite (data[i]))
                data[i] = 0.0f;
    }

    const bool standalone = isStandalone();
    if (standalone)
        routeInputs (buffer, numSamples);

    applyGainDb (buffer, param (ParamIndex::globalInputGainDb));
    inputLevelDb.exchange (getPeakLevelDb (buffer));

    processControl (buffer);
    processPitcher (buffer);
    processCharacter (buffer);

    // Power is read once, here, and runs here or after Atmosphere with the same settings.
    const PowerSettings power{
        param (ParamIndex::powerActive) >= 0.5f, dsp::choiceIndex (param (ParamIndex::powerPresetType), 6),
        param (ParamIndex::powerAmount), param (ParamIndex::powerIntensity), param (ParamIndex::powerGainDb)};
    const bool powerAfterAtmosphere = param (ParamIndex::powerPostAtmosphere) > 0.5f;
    if (!powerAfterAtmosphere)
        processPower (buffer, power);

    processMotion (buffer);
    processAtmosphere (buffer);

    if (powerAfterAtmosphere)
        processPower (buffer, power);

    processStage (buffer);

    if (standalone)
        processInstrument (buffer);

    applyGainDb (buffer, param (ParamIndex::globalOutputGainDb));

    if (param (ParamIndex::globalVoiceMute) >= 0.5f && !buffer.hasBeenCleared())
        buffer.clear();

    // Pads come after the output gain and the mute: neither scales nor silences them.
    soundboard.mixInto (buffer);

    outputLimiter.process (buffer);
    outputLevelDb.exchange (getPeakLevelDb (buffer));
}

// A two-channel view of a scratch buffer over the current block's length.
static juce::AudioBuffer<float> blockView (juce::AudioBuffer<float>& scratch, int numSamples) noexcept
{
    return juce::AudioBuffer<float> (scratch.getArrayOfWritePointers(), 2, 0, numSamples);
}

// Copies the voice into a send when it is on; otherwise silences the send so its tail rings out.
static void feedSend (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& voice, bool on) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (on)
            send.copyFrom (ch, 0, voice, ch, 0, voice.getNumSamples());
        else
            juce::FloatVectorOperations::clear (send.getWritePointer (ch), send.getNumSamples());
    }
}

static void addScaled (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, float gain) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (ch), source.getReadPointer (ch), gain,
                                                      buffer.getNumSamples());
}

static float percentToFraction (float percent) noexcept
{
    return juce::jlimit (0.0f, 1.0f, percent / 100.0f);
}

void MivoraAudioProcessor::processAtmosphere (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const bool off = param (ParamIndex::atmosphereActive) < 0.5f;
    const bool reverbOn = param (ParamIndex::atmosphereReverbOn) > 0.5f;
    const bool delayOn = param (ParamIndex::atmosphereDelayOn) > 0.5f;

    // Reverb: the send is processed at every block and its return always added, so
    // switching it off lets the tail ring out.
    applyAtmosphereReverbSettings (atmosphereReverb, param (ParamIndex::atmosphereReverbDecay),
                                   param (ParamIndex::atmosphereReverbCurve));
    auto reverb = blockView (reverbSend, n);
    feedSend (reverb, buffer, reverbOn && !off);
    reverbSendInDb.exchange (getPeakLevelDb (reverb));
    atmosphereReverb.process (reverb);
    reverbBusCut.setLowCut (param (ParamIndex::atmosphereLowCut));
    reverbBusCut.setHighCut (param (ParamIndex::atmosphereHighCut));
    reverbBusCut.process (reverb);
    reverbDucker.setAmount (param (ParamIndex::atmosphereReverbDucking));
    reverbDucker.process (buffer, reverb);
    reverbSendOutDb.exchange (getPeakLevelDb (reverb));
    addScaled (buffer, reverb, percentToFraction (param (ParamIndex::atmosphereReverbAmount)));

    // Delay: fed with the voice plus the reverb return.
    stereoDelay.setTempoSync (param (ParamIndex::atmosphereBpm),
                              dsp::choiceIndex (param (ParamIndex::atmosphereDelayRate), 4));
    stereoDelay.setPingPong (param (ParamIndex::atmosphereDelayStereo) > 0.5f);
    auto delay = blockView (delaySend, n);
    feedSend (delay, buffer, delayOn && !off);
    delaySendInDb.exchange (getPeakLevelDb (delay));
    stereoDelay.process (delay);
    delayBusCut.setLowCut (param (ParamIndex::atmosphereLowCut));
    delayBusCut.setHighCut (param (ParamIndex::atmosphereHighCut));
    delayBusCut.process (delay);
    delayDucker.setAmount (param (ParamIndex::atmosphereDelayDucking));
    delayDucker.process (buffer, delay);
    delaySendOutDb.exchange (getPeakLevelDb (delay));
    addScaled (buffer, delay, percentToFraction (param (ParamIndex::atmosphereDelayAmount)));

    if (!off)
        applyGainDb (buffer, param (ParamIndex::atmosphereGainDb));
}

void MivoraAudioProcessor::processPitcher (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool enabled = param (ParamIndex::pitcherActive) >= 0.5f;
    pitcher.setActive (enabled);
    pitcher.setKey (dsp::choiceIndex (param (ParamIndex::pitcherKey), 12));
    pitcher.setScale (static_cast<int> (std::lround (param (ParamIndex::pitcherScale))));
    pitcher.setRetuneSpeed (param (ParamIndex::pitcherRetuneSpeed));
    pitcher.setCorrectionAmount (param (ParamIndex::pitcherCorrectionAmount));

    if (enabled)
        pitcher.process (buffer);
}

void MivoraAudioProcessor::processPower (juce::AudioBuffer<float>& buffer, const PowerSettings& power) noexcept
{
    applyPowerStage (buffer, powerDrive, powerTelephone, powerWidth, power.active, power.presetType, power.amount,
                     power.intensity, power.gainDb);
}

void MivoraAudioProcessor::processMotion (juce::AudioBuffer<float>& buffer) noexcept
{
    if (param (ParamIndex::motionActive) < 0.5f)
        return;

    const int type = static_cast<int> (std::lround (param (ParamIndex::motionPresetType)));
    const float amount = param (ParamIndex::motionAmount);
    const float intensity = param (ParamIndex::motionIntensity);
    const bool busMix = param (ParamIndex::motionBusMix) > 0.5f;

    if (!(busMix && amount <= 0.0f))
    {
        const int n = buffer.getNumSamples();
        auto dry = blockView (motionDry, n);
        if (busMix)
            for (int ch = 0; ch < 2; ++ch)
                dry.copyFrom (ch, 0, buffer, ch, 0, n);

        // In bus-mix mode the effect runs fully wet and is added in parallel at the amount.
        const float effectMix = busMix ? 100.0f : amount;
        switch (type)
        {
        case 0:
        case 1:
        {
            auto& doubler = type == 0 ? twinVoice : wildMotion;
            doubler.setMix (effectMix);
            doubler.setIntensity (intensity);
            doubler.process (buffer);
            break;
        }
        case 2:
            shimmer.setMix (effectMix);
            shimmer.setDepth (intensity);
            shimmer.process (buffer);
            break;
        case 3:
            sweep.setMix (effectMix);
            sweep.setFeedback (intensity);
            sweep.process (buffer);
            break;
        default:
            break;
        }

        if (busMix)
        {
            const float wet = amount / 100.0f;
            for (int ch = 0; ch < 2; ++ch)
            {
                buffer.applyGain (ch, 0, n, wet);
                buffer.addFrom (ch, 0, dry, ch, 0, n);
            }
        }
    }

    applyGainDb (buffer, param (ParamIndex::motionGainDb));
}

static void runVoiceShifter (PitchShifter& shifter, juce::AudioBuffer<float>& buffer, float semitones, bool on,
                             float amount, bool& wasOn) noexcept
{
    if (on && !wasOn)
        shifter.reset();
    wasOn = on;
    shifter.setSemitones (semitones);
    shifter.setMix (on ? amount : 0.0f);
    shifter.process (buffer);
}

void MivoraAudioProcessor::processStage (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();

    megaphone.setEnabled (param (ParamIndex::stageMegaphoneOn) > 0.5f);
    megaphone.setMix (param (ParamIndex::stageMegaphoneAmount));
    megaphone.process (buffer);

    telephone.setEnabled (param (ParamIndex::stageTelephoneOn) > 0.5f);
    telephone.setMix (param (ParamIndex::stageTelephoneAmount));
    telephone.process (buffer);

    auto superSend = blockView (superReverbSend, n);
    feedSend (superSend, buffer, param (ParamIndex::stageSuperReverbOn) > 0.5f);
    superReverb.process (superSend);
    addScaled (buffer, superSend, percentToFraction (param (ParamIndex::stageSuperReverbAmount)));

    stagePitchStereo.setEnabled (param (ParamIndex::stagePitchStereoOn) > 0.5f);
    stagePitchStereo.setMix (param (ParamIndex::stagePitchStereoAmount));
    stagePitchStereo.process (buffer);

    runVoiceShifter (chipmunkShifter, buffer, 8.0f, param (ParamIndex::stageChipmunkOn) > 0.5f,
                     param (ParamIndex::stageChipmunkAmount), chipmunkWasOn);
    runVoiceShifter (maleToFemaleShifter, buffer, 5.0f, param (ParamIndex::stageMaleToFemaleOn) > 0.5f,
                     param (ParamIndex::stageMaleToFemaleAmount), maleToFemaleWasOn);
    runVoiceShifter (femaleToMaleShifter, buffer, -5.0f, param (ParamIndex::stageFemaleToMaleOn) > 0.5f,
                     param (ParamIndex::stageFemaleToMaleAmount), femaleToMaleWasOn);

    // Spooky: the voice a tritone down, into its own reverb; while off, the copy is the dry
    // voice and only the fading reverb tail is added.
    const float s = percentToFraction (param (ParamIndex::stageSpookyAmount));
    const bool spookyOn = param (ParamIndex::stageSpookyOn) > 0.5f;
    auto copy = blockView (spookyCopy, n);
    for (int ch = 0; ch < 2; ++ch)
        copy.copyFrom (ch, 0, buffer, ch, 0, n);
    if (spookyOn && !spookyWasOn)
        spookyShifter.reset();
    spookyWasOn = spookyOn;
    spookyShifter.setSemitones (-6.0f);
    spookyShifter.setMixFraction (spookyOn ? 1.0f : 0.0f);
    spookyShifter.process (copy);
    auto send = blockView (spookySend, n);
    feedSend (send, copy, spookyOn);
    spookyReverb.process (send);
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* c = copy.getReadPointer (ch);
        const auto* r = send.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] = (1.0f - s) * out[i] + s * c[i] + s * r[i];
    }
}

void MivoraAudioProcessor::processInstrument (juce::AudioBuffer<float>& buffer) noexcept
{
    instrumentChain.setEnabled (param (ParamIndex::instrumentOn) > 0.5f);
    instrumentChain.setEqActive (param (ParamIndex::instrumentEqActive) > 0.5f);
    instrumentChain.setPreampActive (param (ParamIndex::instrumentPreampActive) > 0.5f);
    instrumentChain.setEqCategory (static_cast<int> (std::lround (param (ParamIndex::instrumentEqCategory))));
    constexpr ParamIndex bandGains[] = {ParamIndex::instrumentEqBand0Gain, ParamIndex::instrumentEqBand1Gain,
                                        ParamIndex::instrumentEqBand2Gain, ParamIndex::instrumentEqBand3Gain,
                                        ParamIndex::instrumentEqBand4Gain, ParamIndex::instrumentEqBand5Gain,
                                        ParamIndex::instrumentEqBand6Gain};
    for (int band = 0; band < 7; ++band)
        instrumentChain.setBandGain (band, param (bandGains[band]));
    instrumentChain.setReverbMix (param (ParamIndex::instrumentReverbMix));
    instrumentChain.setVolumeDb (param (ParamIndex::instrumentVolume));

    auto& preamp = instrumentChain.getPreamp();
    preamp.setGain (param (ParamIndex::instrumentPreampGain));
    preamp.setBass (param (ParamIndex::instrumentPreampBass));
    preamp.setMid (param (ParamIndex::instrumentPreampMid));
    preamp.setTreble (param (ParamIndex::instrumentPreampTreble));
    preamp.setLevelDb (param (ParamIndex::instrumentPreampLevel));

    auto& reverb = instrumentChain.getReverb();
    reverb.setAlgorithm (static_cast<int> (std::lround (param (ParamIndex::instrumentReverbAlgorithm))));
    reverb.setDecay (param (ParamIndex::instrumentReverbDecay));
    reverb.setParam1 (param (ParamIndex::instrumentReverbParam1));
    reverb.setParam2 (param (ParamIndex::instrumentReverbParam2));
    reverb.setParam3 (param (ParamIndex::instrumentReverbParam3));

    auto instrument = blockView (instrumentBuffer, buffer.getNumSamples());
    instrumentChain.process (buffer, instrument, buffer);
}

void MivoraAudioProcessor::applyGainDb (juce::AudioBuffer<float>& buffer, float db) noexcept
{
    const float gain = dsp::dbToGain (db);
    if (gain != 1.0f)
        buffer.applyGain (gain);
}

static void routePair (float* left, float* right, int numSamples, int source) noexcept
{
    switch (source)
    {
    case 0:
        juce::FloatVectorOperations::copy (right, left, numSamples);
        break;
    case 1:
        juce::FloatVectorOperations::copy (left, right, numSamples);
        break;
    case 2:
        juce::FloatVectorOperations::add (left, right, numSamples);
        juce::FloatVectorOperations::multiply (left, 0.5f, numSamples);
        juce::FloatVectorOperations::copy (right, left, numSamples);
        break;
    case 3:
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        break;
    default:
        break;
    }
}

void MivoraAudioProcessor::routeInputs (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    auto instrument = blockView (instrumentBuffer, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        instrument.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    routePair (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, inputSource.load());
    routePair (instrument.getWritePointer (0), instrument.getWritePointer (1), numSamples, instrumentSource.load());
}

void MivoraAudioProcessor::processControl (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool neural = param (ParamIndex::controlGateMode) > 0.5f;
    const bool active = neural && denoiser.isEnabled();
    if (active != denoiserActive)
    {
        denoiserActive = active;
        reportLatency();
    }

    const float gateAmount = param (ParamIndex::controlGateAmount);
    gate.setAmount (gateAmount);
    denoiser.setAmount (gateAmount);
    compressor.setCurve (dsp::choiceIndex (param (ParamIndex::controlCompressorCurve), 7));
    compressor.setMacro (param (ParamIndex::controlCompressorMacro));
    compressor.setColour (param (ParamIndex::controlColorAmount));
    deEsser.setAmount (param (ParamIndex::controlDeesserAmount));
    deEsser.setFrequency (param (ParamIndex::controlDeesserFreq));
    deEsser.setListen (param (ParamIndex::controlDeesserListen) > 0.5f);

    if (param (ParamIndex::controlActive) < 0.5f)
        return;

    // Noise reduction runs at the device rate, before oversampling, in place of the gate.
    if (neural)
        denoiser.process (buffer);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, 0, (size_t)buffer.getNumSamples());
    auto up = oversampler.processSamplesUp (block);
    auto* left = up.getChannelPointer (0);
    auto* right = up.getChannelPointer (1);
    const auto upSamples = up.getNumSamples();
    for (size_t i = 0; i < upSamples; ++i)
    {
        if (!neural)
            gate.processStereoSample (left[i], right[i]);
        compressor.processStereoSample (left[i], right[i]);
    }
    deEsser.process (up);
    oversampler.processSamplesDown (block);

    applyGainDb (buffer, param (ParamIndex::controlGainDb));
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

void MivoraAudioProcessor::processCharacter (juce::AudioBuffer<float>& buffer) noexcept
{
    // Every setter runs (no short-circuit), so each one sees its new value this block.
    bool changed = characterEq.setCurve (dsp::choiceIndex (param (ParamIndex::characterEqCurve), 8));
    changed |= characterEq.setLowGain (param (ParamIndex::characterLowGain));
    changed |= characterEq.setMidGain (param (ParamIndex::characterMidGain));
    changed |= characterEq.setHighGain (param (ParamIndex::characterHighGain));
    changed |= characterEq.setLowCut (param (ParamIndex::characterLowCut));
    changed |= characterEq.setHighCut (param (ParamIndex::characterHighCut));

    const bool studio = qualityMode.load() == 1;
    if (changed && studio)
        linearPhaseEq.requestRebuild();

    airExciter.setAmount (param (ParamIndex::characterAirGain));
    airExciter.setVintage (param (ParamIndex::characterAirVintage) >= 0.5f);

    if (param (ParamIndex::characterActive) < 0.5f)
    {
        linearPhaseRan = false;
        if (studio)
            delayForStudioBypass (buffer);
        else
            studioBypassRan = false;
        return;
    }
    studioBypassRan = false;

    if (studio)
    {
        // A filter resumed after a spell unused would replay the audio it last held.
        if (!linearPhaseRan)
            linearPhaseEq.reset();
        linearPhaseEq.process (buffer);
    }
    else
    {
        characterEq.process (buffer);
    }
    linearPhaseRan = studio;

    if (param (ParamIndex::characterAirGain) > 0.0f)
        airExciter.process (buffer);

    applyGainDb (buffer, param (ParamIndex::characterGainDb));
}

void MivoraAudioProcessor::delayForStudioBypass (juce::AudioBuffer<float>& buffer) noexcept
{
    const int length = studioBypassDelay.getNumSamples();
    if (length == 0)
        return;

    if (!studioBypassRan)
    {
        studioBypassDelay.clear();
        studioBypassPosition = 0;
        studioBypassRan = true;
    }

    const int n = buffer.getNumSamples();
    int position = studioBypassPosition;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto* line = studioBypassDelay.getWritePointer (ch);
        position = studioBypassPosition;
        for (int i = 0; i < n; ++i)
        {
            const float delayed = line[position];
            line[position] = data[i];
            data[i] = delayed;
            if (++position == length)
                position = 0;
        }
    }
    studioBypassPosition = position;
}

//==============================================================================
void MivoraAudioProcessor::setQualityMode (int mode)
{
    if (mode == qualityMode.load())
        return;

    qualityMode.store (mode);
    UserSettings::writeUserFile (UserSettings::getQualityModeFile(), juce::String (mode));
    reportLatency();
    linearPhaseEq.requestRebuild();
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
    return new MivoraAudioProcessor();
}
