#include "chain/StageEffectsStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"

#include <cmath>

StageEffectsStage::StageEffectsStage (const ParameterReader& p) : params (p) {}

void StageEffectsStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const double rate = processSpec.sampleRate;
    const int maxBlock = static_cast<int> (processSpec.maximumBlockSize);

    megaphone.prepare (processSpec);
    megaphone.loadMegaphonePreset();
    telephone.prepare (processSpec);
    telephone.loadTelephonePreset();
    pitchStereo.prepare (processSpec);

    for (auto* reverb : {&superReverb, &spookyReverb})
    {
        reverb->prepare (processSpec);
        reverb->setRoomSize (1.0f);
        reverb->setDamping (0.5f);
        reverb->setWidth (1.0f);
    }

    for (auto* shifter : {&chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter})
        shifter->prepare (processSpec);

    for (auto* scratch : {&superReverbSend, &spookyCopy, &spookySend, &dryScratch})
        scratch->setSize (2, maxBlock, false, false, true);

    sampleRate = rate;
    // The reverbs' longest comb and all-passes hold well under 0.1 s.
    superReverbGate.prepare (static_cast<int> (0.1 * rate));
    spookyReverbGate.prepare (static_cast<int> (0.1 * rate));
    // The spooky shifter, fully wet, holds its wet delay and a grain; after that much silence
    // it is cleared too, so the voice that follows is shifted as from rest. Its grain clock is
    // not told by skipping, so a fresh one runs from its first block.
    spookyShifterGate.prepare (static_cast<int> (0.2 * rate), false);
    megaphone.setEnabled (true);
    telephone.setEnabled (true);
    pitchStereo.setEnabled (true);
    for (auto* fade : {&megaphoneFade, &telephoneFade, &superReverbFade, &pitchStereoFade, &chipmunkFade,
                       &maleToFemaleFade, &femaleToMaleFade, &spookyFade, &spookySendFade})
        fade->prepare (rate);
    superReverbAmount.prepare (rate);
    spookyAmount.prepare (rate);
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
    for (auto* fade : {&megaphoneFade, &telephoneFade, &superReverbFade, &pitchStereoFade, &chipmunkFade,
                       &maleToFemaleFade, &femaleToMaleFade, &spookyFade, &spookySendFade})
        fade->restart();
    superReverbGate.reset();
    spookyReverbGate.reset();
    spookyShifterGate.reset();
    superReverbAmount.reset();
    spookyAmount.reset();
}

double StageEffectsStage::getTailSeconds() const noexcept
{
    // Both reverbs run at the full room size. The spooky shifter adds at most its wet delay and
    // a grain before its reverb.
    constexpr double spookyShifterSeconds = 0.2;
    double seconds = 0.0;
    if (params.get (ParamIndex::stageSuperReverbOn) > 0.5f && params.get (ParamIndex::stageSuperReverbAmount) > 0.0f)
        seconds += ModulatedReverb::ringSeconds (1.0f);
    if (params.get (ParamIndex::stageSpookyOn) > 0.5f && params.get (ParamIndex::stageSpookyAmount) > 0.0f)
        seconds += spookyShifterSeconds + ModulatedReverb::ringSeconds (1.0f);
    return seconds;
}

void StageEffectsStage::runShifter (PitchShifter& shifter, chain::SwitchFade& fade, juce::AudioBuffer<float>& buffer,
                                    float semitones, bool on, float amount) noexcept
{
    shifter.setSemitones (semitones);
    // The shifter's first grains leave after its wet delay and may still stumble for as long
    // again; until then the dry voice plays on.
    const int warmUp = 2 * shifter.getDryDelaySamples();
    // At amount 0 the shifter passes the voice undelayed, at any other amount it plays the dry
    // share at its wet delay: leaving 0 or going there moves the voice in time, so it fades as a
    // switch does. Between other amounts the mix glides.
    chain::runSwitched (
        fade, on && amount > 0.0f, warmUp, buffer, dryScratch,
        [&shifter, amount] (juce::AudioBuffer<float>& b)
        {
            shifter.setMix (amount);
            chain::processInPlace (shifter, b);
        },
        [&shifter] { shifter.reset(); });
}

void StageEffectsStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool megaphoneOn = params.get (ParamIndex::stageMegaphoneOn) > 0.5f;
    const float megaphoneAmount = params.get (ParamIndex::stageMegaphoneAmount);
    const bool telephoneOn = params.get (ParamIndex::stageTelephoneOn) > 0.5f;
    const float telephoneAmount = params.get (ParamIndex::stageTelephoneAmount);
    const bool superReverbOn = params.get (ParamIndex::stageSuperReverbOn) > 0.5f;
    const float superReverbAmountPercent = params.get (ParamIndex::stageSuperReverbAmount);
    const bool pitchStereoOn = params.get (ParamIndex::stagePitchStereoOn) > 0.5f;
    const float pitchStereoAmount = params.get (ParamIndex::stagePitchStereoAmount);
    const bool chipmunkOn = params.get (ParamIndex::stageChipmunkOn) > 0.5f;
    const float chipmunkAmount = params.get (ParamIndex::stageChipmunkAmount);
    const bool maleToFemaleOn = params.get (ParamIndex::stageMaleToFemaleOn) > 0.5f;
    const float maleToFemaleAmount = params.get (ParamIndex::stageMaleToFemaleAmount);
    const bool femaleToMaleOn = params.get (ParamIndex::stageFemaleToMaleOn) > 0.5f;
    const float femaleToMaleAmount = params.get (ParamIndex::stageFemaleToMaleAmount);
    const bool spookyOn = params.get (ParamIndex::stageSpookyOn) > 0.5f;
    const float spookyAmountPercent = params.get (ParamIndex::stageSpookyAmount);

    megaphone.setMix (megaphoneAmount);
    chain::runSwitched (
        megaphoneFade, megaphoneOn, 0, buffer, dryScratch,
        [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (megaphone, b); }, [this] { megaphone.reset(); });

    telephone.setMix (telephoneAmount);
    chain::runSwitched (
        telephoneFade, telephoneOn, 0, buffer, dryScratch,
        [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (telephone, b); }, [this] { telephone.reset(); });

    auto superSend = chain::blockView (superReverbSend, buffer.getNumSamples());
    chain::feedSendFaded (superReverbFade, superSend, buffer, superReverbOn);
    superReverbGate.process (
        superSend, [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (superReverb, b); },
        [this] { superReverb.clearTail(); }, [this] (int numSamples) { superReverb.skipSilence (numSamples); });
    superReverbAmount.setTarget (chain::percentToFraction (superReverbAmountPercent));
    chain::addGliding (buffer, superSend, superReverbAmount);

    pitchStereo.setMix (pitchStereoAmount);
    chain::runSwitched (
        pitchStereoFade, pitchStereoOn, 0, buffer, dryScratch,
        [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (pitchStereo, b); },
        [this] { pitchStereo.reset(); });

    runShifter (chipmunkShifter, chipmunkFade, buffer, 8.0f, chipmunkOn, chipmunkAmount);
    runShifter (maleToFemaleShifter, maleToFemaleFade, buffer, 5.0f, maleToFemaleOn, maleToFemaleAmount);
    runShifter (femaleToMaleShifter, femaleToMaleFade, buffer, -5.0f, femaleToMaleOn, femaleToMaleAmount);

    processSpooky (buffer, spookyOn, spookyAmountPercent);
}

// The voice a tritone down, into its own reverb; while off, the copy is the dry voice and only
// the fading reverb tail is added.
void StageEffectsStage::processSpooky (juce::AudioBuffer<float>& buffer, bool on, float amount) noexcept
{
    const int n = buffer.getNumSamples();
    spookyAmount.setTarget (chain::percentToFraction (amount));
    spookyAmount.markRunning();
    auto copy = chain::blockView (spookyCopy, n);
    for (int ch = 0; ch < 2; ++ch)
        copy.copyFrom (ch, 0, buffer, ch, 0, n);
    spookyShifter.setSemitones (-6.0f);
    const int warmUp = 2 * spookyShifter.getDryDelaySamples();
    chain::runSwitched (
        spookyFade, on, warmUp, copy, dryScratch,
        [this] (juce::AudioBuffer<float>& b)
        {
            spookyShifter.setMixFraction (1.0f);
            spookyShifterGate.process (
                b, [this] (juce::AudioBuffer<float>& shifted) { chain::processInPlace (spookyShifter, shifted); },
                [this] { spookyShifter.reset(); }, [] (int) {});
        },
        [this]
        {
            spookyShifter.reset();
            spookyShifterGate.reset();
        });
    auto send = chain::blockView (spookySend, n);
    chain::feedSendFaded (spookySendFade, send, copy, on);
    spookyReverbGate.process (
        send, [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (spookyReverb, b); },
        [this] { spookyReverb.clearTail(); }, [this] (int numSamples) { spookyReverb.skipSilence (numSamples); });
    // Both channels ride the same ramp of the share.
    auto ramp = spookyAmount.ramp();
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* c = copy.getReadPointer (ch);
        const auto* r = send.getReadPointer (ch);
        ramp = spookyAmount.ramp();
        for (int i = 0; i < n; ++i)
        {
            const float s = ramp.getNextValue();
            out[i] = (1.0f - s) * out[i] + s * c[i] + s * r[i];
        }
    }
    spookyAmount.advanceTo (ramp);
}
