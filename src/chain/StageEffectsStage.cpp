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

    // Each shifter holds the voice at the least delay its ratio allows, reported while it is on.
    for (const auto& [shifter, semitones] :
         {std::pair{&chipmunkShifter, chipmunkSemitones}, std::pair{&maleToFemaleShifter, maleToFemaleSemitones},
          std::pair{&femaleToMaleShifter, femaleToMaleSemitones}, std::pair{&spookyShifter, spookySemitones}})
    {
        shifter->prepare (processSpec);
        shifter->setFixedLatency (
            shifter->latencyNeededFor (std::pow (2.0f, semitones / 12.0f), shifter->getGrainMs()));
    }
    spookyDryDelay.prepare (spookyShifter.getLatencySamples(), maxBlock);
    spookyDryDelay.setDelay (spookyShifter.getLatencySamples());
    updateLatency();

    for (auto* scratch : {&superReverbSend, &spookyCopy, &spookySend, &dryScratch, &spookyDry})
        scratch->setSize (2, maxBlock, false, false, true);

    sampleRate = rate;
    // The reverbs' longest comb and all-passes hold well under 0.1 s.
    superReverbGate.prepare (static_cast<int> (0.1 * rate));
    spookyReverbGate.prepare (static_cast<int> (0.1 * rate));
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
    superReverbAmount.reset();
    spookyAmount.reset();
    spookyDryDelay.reset();
}

double StageEffectsStage::getTailSeconds (double fallDb) const noexcept
{
    // Both reverbs run at the full room size. The spooky shifter adds at most its wet delay and
    // a grain before its reverb.
    constexpr double spookyShifterSeconds = 0.2;
    double seconds = 0.0;
    if (params.get (ParamIndex::stageSuperReverbOn) > 0.5f && params.get (ParamIndex::stageSuperReverbAmount) > 0.0f)
        seconds += ModulatedReverb::ringSeconds (1.0f, fallDb);
    if (params.get (ParamIndex::stageSpookyOn) > 0.5f && params.get (ParamIndex::stageSpookyAmount) > 0.0f)
        seconds += spookyShifterSeconds + ModulatedReverb::ringSeconds (1.0f, fallDb);
    // A shifter's last grain, and a splice's reach, come after the voice it delays.
    for (const auto& [on, shifter] : {std::pair{ParamIndex::stageChipmunkOn, &chipmunkShifter},
                                      std::pair{ParamIndex::stageMaleToFemaleOn, &maleToFemaleShifter},
                                      std::pair{ParamIndex::stageFemaleToMaleOn, &femaleToMaleShifter}})
        if (params.get (on) > 0.5f)
            seconds += 1.25 * shifter->getGrainSamples() / sampleRate;
    return seconds;
}

void StageEffectsStage::runShifter (PitchShifter& shifter, chain::SwitchFade& fade, juce::AudioBuffer<float>& buffer,
                                    float semitones, bool on, float amount) noexcept
{
    shifter.setSemitones (semitones);
    // Switched on, the shifter holds silence for its delay and then starts its grains; until
    // they run the dry voice plays on. At any amount, 0 included, it holds the voice at the delay
    // it reports, so the amount only glides.
    const int warmUp = shifter.getLatencySamples() + shifter.getGrainSamples();
    chain::runSwitched (
        fade, on, warmUp, buffer, dryScratch,
        [&shifter, amount] (juce::AudioBuffer<float>& b)
        {
            shifter.setMix (amount);
            chain::processInPlace (shifter, b);
        },
        [&shifter] { shifter.reset(); });
}

// All eight off and settled dry, both reverbs resting and both shares standing at this block's
// amounts: nothing is heard, and all that moves is what runs on through silence (the reverbs'
// clocks and spooky's dry line). What the full block would set besides (mixes, semitones) is
// taken again in the block that switches an effect on, before the switch resets it.
bool StageEffectsStage::restWhileOff (juce::AudioBuffer<float>& buffer) noexcept
{
    for (const auto* fade : {&megaphoneFade, &telephoneFade, &superReverbFade, &pitchStereoFade, &chipmunkFade,
                             &maleToFemaleFade, &femaleToMaleFade, &spookyFade, &spookySendFade})
        if (!fade->isSettledDry())
            return false;
    if (!superReverbGate.isResting() || !spookyReverbGate.isResting() || superReverbAmount.isGliding()
        || spookyAmount.isGliding())
        return false;
    for (const auto on : {ParamIndex::stageMegaphoneOn, ParamIndex::stageTelephoneOn, ParamIndex::stageSuperReverbOn,
                          ParamIndex::stagePitchStereoOn, ParamIndex::stageChipmunkOn, ParamIndex::stageMaleToFemaleOn,
                          ParamIndex::stageFemaleToMaleOn, ParamIndex::stageSpookyOn})
        if (params.get (on) > 0.5f)
            return false;
    // A moved amount glides (over silence) in the full block.
    if (!(chain::percentToFraction (params.get (ParamIndex::stageSuperReverbAmount)) == superReverbAmount.getTarget())
        || !(chain::percentToFraction (params.get (ParamIndex::stageSpookyAmount)) == spookyAmount.getTarget()))
        return false;

    const int n = buffer.getNumSamples();
    superReverb.skipSilence (n);
    spookyReverb.skipSilence (n);
    spookyDryDelay.push (buffer);
    superReverbAmount.markRunning();
    spookyAmount.markRunning();
    latency.store (0, std::memory_order_relaxed);
    return true;
}

void StageEffectsStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    rested = restAllowed && restWhileOff (buffer);
    if (rested)
        return;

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
    const bool superSendSilent = chain::feedSendFaded (superReverbFade, superSend, buffer, superReverbOn);
    superReverbGate.process (
        superSend, [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (superReverb, b); },
        [this] { superReverb.clearTail(); }, [this] (int numSamples) { superReverb.skipSilence (numSamples); },
        superSendSilent);
    superReverbAmount.setTarget (chain::percentToFraction (superReverbAmountPercent));
    // A resting super reverb returns exact silence: nothing to add while its amount holds still.
    if (superReverbGate.isResting() && !superReverbAmount.isGliding())
        superReverbAmount.markRunning();
    else
        chain::addGliding (buffer, superSend, superReverbAmount);

    pitchStereo.setMix (pitchStereoAmount);
    // Switched on from rest, its delayed copy first fills its line while the dry voice plays on.
    chain::runSwitched (
        pitchStereoFade, pitchStereoOn, pitchStereo.getDelayLineLength(), buffer, dryScratch,
        [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (pitchStereo, b); },
        [this] { pitchStereo.reset(); });

    runShifter (chipmunkShifter, chipmunkFade, buffer, chipmunkSemitones, chipmunkOn, chipmunkAmount);
    runShifter (maleToFemaleShifter, maleToFemaleFade, buffer, maleToFemaleSemitones, maleToFemaleOn,
                maleToFemaleAmount);
    runShifter (femaleToMaleShifter, femaleToMaleFade, buffer, femaleToMaleSemitones, femaleToMaleOn,
                femaleToMaleAmount);

    processSpooky (buffer, spookyOn, spookyAmountPercent);
    updateLatency (chipmunkOn, maleToFemaleOn, femaleToMaleOn, spookyOn);
}

void StageEffectsStage::updateLatency() noexcept
{
    const auto isOn = [this] (ParamIndex on) { return params.get (on) > 0.5f; };
    updateLatency (isOn (ParamIndex::stageChipmunkOn), isOn (ParamIndex::stageMaleToFemaleOn),
                   isOn (ParamIndex::stageFemaleToMaleOn), isOn (ParamIndex::stageSpookyOn));
}

// From the switches as this block read them.
void StageEffectsStage::updateLatency (bool chipmunkOn, bool maleToFemaleOn, bool femaleToMaleOn,
                                       bool spookyOn) noexcept
{
    int sum = 0;
    for (const auto& [on, shifter] :
         {std::pair{chipmunkOn, &chipmunkShifter}, std::pair{maleToFemaleOn, &maleToFemaleShifter},
          std::pair{femaleToMaleOn, &femaleToMaleShifter}, std::pair{spookyOn, &spookyShifter}})
        sum += on ? shifter->getLatencySamples() : 0;
    latency.store (sum, std::memory_order_relaxed);
}

// The voice a tritone down, into its own reverb; while on, the voice under it is delayed as the
// shifted copy is. While off, only the fading reverb tail is added.
void StageEffectsStage::processSpooky (juce::AudioBuffer<float>& buffer, bool on, float amount) noexcept
{
    const int n = buffer.getNumSamples();
    spookyAmount.setTarget (chain::percentToFraction (amount));
    spookyAmount.markRunning();
    auto copy = chain::blockView (spookyCopy, n);
    auto delayedDry = chain::blockView (spookyDry, n);
    // Off and faded out, neither the shifter nor the send hears the voice this block.
    const bool heard = on || !spookyFade.isDry() || !spookySendFade.isDry();
    if (heard)
        for (int ch = 0; ch < 2; ++ch)
            copy.copyFrom (ch, 0, buffer, ch, 0, n);
    // Fed at every block, so the delayed voice is there the moment spooky is switched on.
    if (heard)
        spookyDryDelay.process (buffer, delayedDry);
    else
        spookyDryDelay.push (buffer);
    spookyShifter.setSemitones (spookySemitones);
    const int warmUp = spookyShifter.getLatencySamples() + spookyShifter.getGrainSamples();
    chain::runSwitched (
        spookyFade, on, warmUp, buffer, dryScratch,
        [this, &copy, &delayedDry, n] (juce::AudioBuffer<float>& b)
        {
            spookyShifter.setMixFraction (1.0f);
            chain::processInPlace (spookyShifter, copy);
            // Both channels ride the same ramp of the share.
            for (int ch = 0; ch < 2; ++ch)
            {
                auto ramp = spookyAmount.ramp();
                auto* out = b.getWritePointer (ch);
                const auto* c = copy.getReadPointer (ch);
                const auto* d = delayedDry.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                {
                    const float s = ramp.getNextValue();
                    out[i] = (1.0f - s) * d[i] + s * c[i];
                }
            }
        },
        [this] { spookyShifter.reset(); });
    auto send = chain::blockView (spookySend, n);
    // The reverb hears the shifted voice only once the shifter's grains run: their start from
    // silence would ring in it. The send waits out the same warm-up as the switch, in step with it
    // to the sample rather than from the next block on.
    const bool sendSilent = chain::feedSendFaded (spookySendFade, send, copy, on, warmUp);
    spookyReverbGate.process (
        send, [this] (juce::AudioBuffer<float>& b) { chain::processInPlace (spookyReverb, b); },
        [this] { spookyReverb.clearTail(); }, [this] (int numSamples) { spookyReverb.skipSilence (numSamples); },
        sendSilent);
    // The reverb's return rides the same ramp of the share; resting, it is exact silence.
    if (spookyReverbGate.isResting() && !spookyAmount.isGliding())
        return;
    chain::addGliding (buffer, send, spookyAmount);
}
