#include "chain/StageEffectsStage.h"

#include "chain/BlockTools.h"

StageEffectsStage::StageEffectsStage (const ParameterReader& p) : params (p) {}

void StageEffectsStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const double rate = spec.sampleRate;
    const int maxBlock = static_cast<int> (spec.maximumBlockSize);

    megaphone.prepare (rate);
    megaphone.loadMegaphonePreset();
    telephone.prepare (rate);
    telephone.loadTelephonePreset();
    pitchStereo.prepare (rate);

    for (auto* reverb : {&superReverb, &spookyReverb})
    {
        reverb->prepare (rate);
        reverb->setRoomSize (1.0f);
        reverb->setDamping (0.5f);
        reverb->setWidth (1.0f);
    }

    for (auto* shifter : {&chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter})
        shifter->prepare (rate, maxBlock);

    for (auto* scratch : {&superReverbSend, &spookyCopy, &spookySend})
        scratch->setSize (2, maxBlock, false, false, true);
}

void StageEffectsStage::reset()
{
    megaphone.reset();
    telephone.reset();
    pitchStereo.reset();
    for (auto* reverb : {&superReverb, &spookyReverb})
        reverb->reset();
    for (auto* shifter : {&chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter})
        shifter->reset();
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

void StageEffectsStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool megaphoneOn = params.get (ParamIndex::stageMegaphoneOn) > 0.5f;
    const float megaphoneAmount = params.get (ParamIndex::stageMegaphoneAmount);
    const bool telephoneOn = params.get (ParamIndex::stageTelephoneOn) > 0.5f;
    const float telephoneAmount = params.get (ParamIndex::stageTelephoneAmount);
    const bool superReverbOn = params.get (ParamIndex::stageSuperReverbOn) > 0.5f;
    const float superReverbAmount = params.get (ParamIndex::stageSuperReverbAmount);
    const bool pitchStereoOn = params.get (ParamIndex::stagePitchStereoOn) > 0.5f;
    const float pitchStereoAmount = params.get (ParamIndex::stagePitchStereoAmount);
    const bool chipmunkOn = params.get (ParamIndex::stageChipmunkOn) > 0.5f;
    const float chipmunkAmount = params.get (ParamIndex::stageChipmunkAmount);
    const bool maleToFemaleOn = params.get (ParamIndex::stageMaleToFemaleOn) > 0.5f;
    const float maleToFemaleAmount = params.get (ParamIndex::stageMaleToFemaleAmount);
    const bool femaleToMaleOn = params.get (ParamIndex::stageFemaleToMaleOn) > 0.5f;
    const float femaleToMaleAmount = params.get (ParamIndex::stageFemaleToMaleAmount);
    const bool spookyOn = params.get (ParamIndex::stageSpookyOn) > 0.5f;
    const float spookyAmount = params.get (ParamIndex::stageSpookyAmount);

    megaphone.setEnabled (megaphoneOn);
    megaphone.setMix (megaphoneAmount);
    megaphone.process (buffer);

    telephone.setEnabled (telephoneOn);
    telephone.setMix (telephoneAmount);
    telephone.process (buffer);

    auto superSend = chain::blockView (superReverbSend, buffer.getNumSamples());
    chain::feedSend (superSend, buffer, superReverbOn);
    superReverb.process (superSend);
    chain::addScaled (buffer, superSend, chain::percentToFraction (superReverbAmount));

    pitchStereo.setEnabled (pitchStereoOn);
    pitchStereo.setMix (pitchStereoAmount);
    pitchStereo.process (buffer);

    runVoiceShifter (chipmunkShifter, buffer, 8.0f, chipmunkOn, chipmunkAmount, chipmunkWasOn);
    runVoiceShifter (maleToFemaleShifter, buffer, 5.0f, maleToFemaleOn, maleToFemaleAmount, maleToFemaleWasOn);
    runVoiceShifter (femaleToMaleShifter, buffer, -5.0f, femaleToMaleOn, femaleToMaleAmount, femaleToMaleWasOn);

    processSpooky (buffer, spookyOn, spookyAmount);
}

// The voice a tritone down, into its own reverb; while off, the copy is the dry voice and only
// the fading reverb tail is added.
void StageEffectsStage::processSpooky (juce::AudioBuffer<float>& buffer, bool on, float amount) noexcept
{
    const int n = buffer.getNumSamples();
    const float s = chain::percentToFraction (amount);
    auto copy = chain::blockView (spookyCopy, n);
    for (int ch = 0; ch < 2; ++ch)
        copy.copyFrom (ch, 0, buffer, ch, 0, n);
    if (on && !spookyWasOn)
        spookyShifter.reset();
    spookyWasOn = on;
    spookyShifter.setSemitones (-6.0f);
    spookyShifter.setMixFraction (on ? 1.0f : 0.0f);
    spookyShifter.process (copy);
    auto send = chain::blockView (spookySend, n);
    chain::feedSend (send, copy, on);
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
