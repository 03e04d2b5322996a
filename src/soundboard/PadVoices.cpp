/*
 * Plays one pad's source through a fixed set of voices: trigger and release events start, restart,
 * stop or pause voices according to the playback mode, and mixInto renders every voice into the
 * output once per block. Each voice reads frames below the head's length from memory and the rest
 * from its own stream, releasing frames as it plays so the reader thread can refill them. A
 * stopped or restarted voice leaves a tail, rendered ahead into tails, that fades out linearly; a
 * resumed pause fades in. Frames a stream has not delivered play as silence and are counted as
 * starved samples, which mixInto returns, including those met while capturing tails between
 * blocks.
 */
#include "soundboard/PadVoices.h"

#include "dsp/blocks/DspUtils.h"
#include "soundboard/PadPlaybackMode.h"
#include "soundboard/RetriggerBehaviour.h"

namespace
{
// Cap on the queue mode's count of plays waiting behind the sounding one; triggers beyond it are
// dropped.
constexpr int maxPendingRestarts = 8;

// Voices render in runs of at most this many samples, so a stream is released (and can be
// refilled) and waited for in steps well inside its read-ahead.
constexpr int maxRunSamples = 256;

// Gains of one for captureTail, so renderRun adds the frames unscaled into the tail buffer.
constexpr std::array<float, maxRunSamples> makeUnityGains()
{
    std::array<float, maxRunSamples> gains{};
    for (auto& g : gains)
        g = 1.0f;
    return gains;
}
constexpr auto unityGains = makeUnityGains();

// Offline, a block waits at most this long for the reader before it plays silence.
constexpr juce::uint32 offlineWaitMs = 1000;

bool isQueueing (const PadVoices::Controls& controls) noexcept
{
    return controls.mode == PadPlaybackMode::retrigger && controls.retrigger == RetriggerBehaviour::queue;
}
} // namespace

// Frames of one voice's view of the source, at the device rate: the head from memory, the
// rest from the voice's stream as far as it has been read. Frames outside the file are
// silence; frames the stream has not delivered yet are silence too, and noted.
struct PadVoices::Reader
{
    // Head pointers and stream channels fall back to channel 0 for a mono source, so callers can
    // address two channels either way. A negative voice index gives a reader without a stream.
    Reader (PadSource& source, int voiceIndex) noexcept
        : headLength (source.getHeadLength()), length (source.getLength()),
          stream (voiceIndex >= 0 && source.isStreamed() ? &source.getStream (voiceIndex) : nullptr)
    {
        const auto& headData = source.getHead();
        for (int c = 0; c < 2; ++c)
            head[c] = headData.getReadPointer (juce::jmin (c, headData.getNumChannels() - 1));
        streamChannel[1] = juce::jmin (1, source.getNumChannels() - 1);
        refresh();
    }

    // A snapshot of the stream's readable window; frames the reader publishes later are seen only
    // after the next refresh, which renderVoice does before each run.
    void refresh() noexcept
    {
        if (stream != nullptr)
            window = stream->getReadable();
    }

    float frame (int channel, juce::int64 index) noexcept
    {
        if (index < 0 || index >= length)
            return 0.0f;
        // Frames below headLength come from memory, so a stream is consulted only from there on,
        // which is where startFromTop and resumeStreams ask it to begin.
        if (index < headLength)
            return head[channel][index];
        if (index >= window.from && index < window.to)
            return stream->getSample (streamChannel[channel], index);
        starved = true;
        return 0.0f;
    }

    // Points src at the frames [from, to) of both channels when they are all at hand in one piece.
    bool getContiguous (juce::int64 from, juce::int64 to, const float** src) const noexcept
    {
        // A run that straddles the head's end, lies partly outside the window or crosses the
        // ring's wrap falls to frame-by-frame rendering in renderRun.
        if (from >= 0 && to <= headLength)
        {
            for (int c = 0; c < 2; ++c)
                src[c] = head[c] + from;
            return true;
        }

        if (stream != nullptr && from >= window.from && to <= window.to && stream->isContiguous (from, to))
        {
            for (int c = 0; c < 2; ++c)
                src[c] = stream->getReadPointer (streamChannel[c], from);
            return true;
        }
        return false;
    }

    const float* head[2]{};
    int streamChannel[2]{0, 0};
    juce::int64 headLength, length;
    PadStream* stream;
    PadStream::Window window;
    bool starved = false;
};

void PadVoices::prepare (double newDeviceRate, int fadeLength)
{
    // Voices keep their place in time.
    for (auto& voice : voices)
        voice.played = static_cast<juce::int64> (static_cast<double> (voice.played) * newDeviceRate / deviceRate);

    deviceRate = newDeviceRate;
    // At least one sample, so the fade scale 1 / fadeSamples stays finite. Tails are sized anew,
    // and any tail or fade-in in progress is dropped, as they were counted in the old fade's
    // samples.
    fadeSamples = juce::jmax (1, fadeLength);
    tails.setSize (2 * numVoices, fadeSamples);
    tails.clear();

    for (auto& voice : voices)
    {
        voice.tailLeft = 0;
        voice.tailLength = 0;
        voice.fadeInLeft = 0;
    }
}

void PadVoices::resumeStreams (PadSource& source) noexcept
{
    if (!source.isStreamed())
        return;

    // The first voice's stream stays ready for the next trigger, as when the source was opened.
    for (int v = 0; v < numVoices; ++v)
    {
        const auto played = voices[static_cast<size_t> (v)].played;
        // Voices that have not played get no request. A stream is asked from the voice's position,
        // but not before the head's end, since the head covers what lies before it.
        if (v == 0 || played > 0)
            source.getStream (v).restartAt (juce::jmax (played, source.getHeadLength()));
    }
}

void PadVoices::reset() noexcept
{
    // Default voices, none playing and no tails; trigger sequences start over from 0.
    for (auto& voice : voices)
        voice = Voice{};
    triggerCounter = 0;
}

//==============================================================================
void PadVoices::startFromTop (PadSource& source, int voiceIndex) noexcept
{
    voices[static_cast<size_t> (voiceIndex)].played = 0;
    if (source.isStreamed())
        source.getStream (voiceIndex).restartAt (source.getHeadLength());
}

int PadVoices::captureTail (PadSource& source, const Controls& controls, int voiceIndex) noexcept
{
    auto& voice = voices[static_cast<size_t> (voiceIndex)];
    Reader reader (source, voiceIndex);

    const bool looping = controls.mode == PadPlaybackMode::loop;
    const auto playLength = getPlayLength (source);
    float* dst[2] = {tails.getWritePointer (2 * voiceIndex), tails.getWritePointer (2 * voiceIndex + 1)};
    // Cleared first because renderRun adds into its destination.
    tails.clear (2 * voiceIndex, 0, fadeSamples);
    tails.clear (2 * voiceIndex + 1, 0, fadeSamples);

    // Rendered as the voice would have played on, without using its stream up: a paused
    // voice resumes from the same frames.
    int starvedSamples = 0;
    auto played = voice.played;
    int n = 0;
    while (n < fadeSamples)
    {
        // A looping voice wraps to the top within the tail; otherwise the tail ends with the sound
        // and tailLength stays short of fadeSamples.
        if (played >= playLength)
        {
            if (!looping || playLength <= 0)
                break;
            played = 0;
        }

        // played is below playLength here, so each run is at least one sample and the loop
        // advances.
        const int run = static_cast<int> (
            juce::jmin<juce::int64> (juce::jmin (fadeSamples - n, maxRunSamples), playLength - played));
        float* runDst[2] = {dst[0] + n, dst[1] + n};
        starvedSamples += renderRun (reader, runDst, 2, played, run, unityGains.data());
        played += run;
        n += run;
    }

    // tailLength is what was rendered, while tailLeft counts down from fadeSamples; renderVoice
    // ends the tail once the fade reaches tailLength.
    voice.tailLength = n;
    voice.tailLeft = fadeSamples;
    return starvedSamples;
}

void PadVoices::restartVoice (PadSource& source, const Controls& controls, int voiceIndex) noexcept
{
    auto& voice = voices[static_cast<size_t> (voiceIndex)];
    // Only a sounding voice leaves a tail; its starved samples wait in tailStarvation until
    // mixInto reports them.
    if (voice.playing)
        tailStarvation += captureTail (source, controls, voiceIndex);

    startFromTop (source, voiceIndex);
    // A restart plays from the top at full level, cancelling any pending fade-in, while the old
    // sound's tail fades out over it.
    voice.fadeInLeft = 0;
    voice.playing = true;
}

void PadVoices::stopVoice (PadSource& source, const Controls& controls, int voiceIndex) noexcept
{
    auto& voice = voices[static_cast<size_t> (voiceIndex)];
    if (!voice.playing)
        return;

    // The position stays where it is, so PLAY/PAUSE can resume from it.
    tailStarvation += captureTail (source, controls, voiceIndex);
    voice.playing = false;
}

bool PadVoices::isAtEnd (const PadSource& source, const Voice& voice) const noexcept
{
    const auto length = getPlayLength (source);
    if (length <= 0)
        return false;

    const double positionSeconds = static_cast<double> (voice.played) / deviceRate;
    const double lengthSeconds = static_cast<double> (length) / deviceRate;
    // Counts as the end within 10 ms: at 48 kHz a voice 480 frames short of its length is at the
    // end. With no length nothing is at the end.
    return positionSeconds >= lengthSeconds - 0.01;
}

void PadVoices::apply (PadEventQueue::Kind kind, PadSource& source, const Controls& controls) noexcept
{
    auto& main = voices[0];
    const int mode = controls.mode;

    // A release matters only in hold mode, where it stops the main voice; in the other modes it
    // does nothing.
    if (kind == PadEventQueue::Kind::release)
    {
        if (mode == PadPlaybackMode::hold)
            stopVoice (source, controls, 0);
        return;
    }

    switch (mode)
    {
    case PadPlaybackMode::oneShot:
    case PadPlaybackMode::hold:
        restartVoice (source, controls, 0);
        break;

    case PadPlaybackMode::loop:
    case PadPlaybackMode::toggle:
        if (main.playing)
            stopVoice (source, controls, 0);
        else
            restartVoice (source, controls, 0);
        break;

    case PadPlaybackMode::continuePlaying:
        if (!main.playing)
            restartVoice (source, controls, 0);
        break;

    case PadPlaybackMode::playPause:
        if (main.playing)
        {
            stopVoice (source, controls, 0);
        }
        else
        {
            // Resuming a finished or not yet started voice plays from the top; otherwise it
            // continues from the paused position with a fade-in. After startFromTop played is 0,
            // so no fade-in is set then.
            if (isAtEnd (source, main) || main.played <= 0)
                startFromTop (source, 0);
            main.fadeInLeft = main.played > 0 ? fadeSamples : 0;
            main.playing = true;
        }
        break;

    case PadPlaybackMode::retrigger:
        switch (controls.retrigger)
        {
        case RetriggerBehaviour::restart:
            restartVoice (source, controls, 0);
            break;

        case RetriggerBehaviour::overlap:
        {
            // First free voice; when all sound, take over the oldest (ties to the lower index).
            Voice* chosen = nullptr;
            Voice* oldest = nullptr;
            // Strict less-than keeps the first of equal sequences, so with all voices sounding and
            // sequences 5, 3, 3 the second voice is taken.
            for (auto& voice : voices)
            {
                if (!voice.playing)
                {
                    chosen = &voice;
                    break;
                }
                if (oldest == nullptr || voice.triggerSequence < oldest->triggerSequence)
                    oldest = &voice;
            }
            if (chosen == nullptr)
                chosen = oldest;

            // Sequences grow with each overlap trigger; getProgress shows the sounding voice with
            // the highest.
            chosen->triggerSequence = triggerCounter++;
            restartVoice (source, controls, static_cast<int> (chosen - voices.data()));
            break;
        }

        case RetriggerBehaviour::ignoreWhilePlaying:
            if (!main.playing)
                restartVoice (source, controls, 0);
            break;

        case RetriggerBehaviour::queue:
            if (!main.playing)
                restartVoice (source, controls, 0);
            else if (controls.pendingRestarts.load() < maxPendingRestarts)
                controls.pendingRestarts.fetch_add (1);
            break;

        default:
            break;
        }
        break;

    default:
        break;
    }
}

//==============================================================================
void PadVoices::setGain (float gainDb) noexcept
{
    if (!(gainDb == targetGainDb))
    {
        targetGainDb = gainDb;
        targetGain = dsp::dbToGain (gainDb);
    }

    bool sounding = false;
    for (const auto& voice : voices)
        sounding = sounding || voice.playing || voice.tailLeft > 0;
    // With nothing sounding there is no ramp to hear, so the gain jumps straight to the target
    // rather than ramping over the next block.
    if (!sounding)
        currentGain = targetGain;
}

int PadVoices::mixInto (PadSource& source, const Controls& controls, juce::AudioBuffer<float>& output, int numSamples,
                        bool mayWait) noexcept
{
    // Each block ramps linearly from the gain the previous block ended at to the target; with zero
    // samples the gain does not move.
    const float gainStart = currentGain;
    const float gainEnd = targetGain;
    // Starvation from tails captured between blocks is reported with this block, and that from a
    // queued restart below is added before returning.
    int starvedSamples = tailStarvation;
    tailStarvation = 0;

    if (numSamples > 0)
    {
        if (mayWait)
            waitDeadline = juce::Time::getMillisecondCounter() + offlineWaitMs;

        for (int v = 0; v < numVoices; ++v)
            starvedSamples += renderVoice (source, controls, v, output, numSamples, gainStart, gainEnd, mayWait);
        currentGain = gainEnd;
    }

    auto& main = voices[0];
    // Starts one waiting queued play when the main voice is not playing after rendering.
    if (isQueueing (controls) && !main.playing && controls.pendingRestarts.load() > 0)
    {
        controls.pendingRestarts.fetch_sub (1);
        restartVoice (source, controls, 0);
    }

    starvedSamples += tailStarvation;
    tailStarvation = 0;
    return starvedSamples;
}

void PadVoices::waitForStream (PadStream& stream, juce::int64 neededEnd) const noexcept
{
    // Polls every millisecond until the window reaches the needed end or the deadline passes; a
    // request the reader has not taken up reads as an empty window, so it is waited for too.
    while (stream.getReadable().to < neededEnd && juce::Time::getMillisecondCounter() < waitDeadline)
        juce::Thread::sleep (1);
}

// One run of a voice into the output: straight from memory where every frame it needs is at
// hand in one piece (nearly always), frame by frame where it meets the file's ends, the
// head's end, the ring's wrap or a stream that has not delivered; returns the starved samples.
int PadVoices::renderRun (Reader& reader, float* const* dst, int channels, juce::int64 played, int run,
                          const float* gains) noexcept
{
    const float* src[2]{};
    // Gains are given per sample, so the same path serves a block's gain ramp with its fade-in and
    // the unity gains of a tail.
    if (reader.getContiguous (played, played + run, src))
    {
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < run; ++k)
                dst[c][k] += src[c][k] * gains[k];
        return 0;
    }

    int starvedSamples = 0;
    for (int k = 0; k < run; ++k)
    {
        // A frame counts as starved once, however many of its channels are missing.
        reader.starved = false;
        for (int c = 0; c < channels; ++c)
            dst[c][k] += reader.frame (c, played + k) * gains[k];
        starvedSamples += reader.starved ? 1 : 0;
    }
    return starvedSamples;
}

int PadVoices::renderVoice (PadSource& source, const Controls& controls, int voiceIndex,
                            juce::AudioBuffer<float>& output, int numSamples, float gainStart, float gainEnd,
                            bool mayWait) noexcept
{
    auto& voice = voices[static_cast<size_t> (voiceIndex)];
    if (!voice.playing && voice.tailLeft <= 0)
        return 0;

    const int channels = juce::jmin (2, output.getNumChannels());
    // The block's gain ramp: sample i of the block gets gainStart + gainStep * i.
    const float gainStep = numSamples > 0 ? (gainEnd - gainStart) / static_cast<float> (numSamples) : 0.0f;
    const float fadeScale = 1.0f / static_cast<float> (fadeSamples);

    // The fading remainder of a stopped or restarted sound.
    if (voice.tailLeft > 0)
    {
        const float* src[2] = {tails.getReadPointer (2 * voiceIndex), tails.getReadPointer (2 * voiceIndex + 1)};
        int left = voice.tailLeft;

        for (int i = 0; i < numSamples && left > 0; ++i)
        {
            // The fade's position in the tail; past tailLength the sound had ended, so the tail
            // stops there.
            const int index = fadeSamples - left;
            if (index >= voice.tailLength)
            {
                left = 0;
                break;
            }

            // The block's gain times a linear fade of left / fadeSamples: with a fade of 4 samples
            // the tail plays at 1, 0.75, 0.5, 0.25.
            const float g = (gainStart + gainStep * static_cast<float> (i)) * static_cast<float> (left) * fadeScale;
            for (int c = 0; c < channels; ++c)
                output.getWritePointer (c)[i] += src[c][index] * g;
            --left;
        }

        voice.tailLeft = left;
    }

    if (!voice.playing)
        return 0;

    const bool looping = controls.mode == PadPlaybackMode::loop;
    const bool queued = voiceIndex == 0 && isQueueing (controls);
    const auto playLength = getPlayLength (source);
    Reader reader (source, voiceIndex);
    int starvedSamples = 0;

    int i = 0;
    while (i < numSamples)
    {
        // Runs stop at playLength, so the end is met exactly at the top of a run: looping wraps, a
        // queued play follows, otherwise the voice stops.
        if (voice.played >= playLength)
        {
            if (looping && playLength > 0)
            {
                startFromTop (source, voiceIndex);
            }
            else if (queued && playLength > 0 && controls.pendingRestarts.load() > 0)
            {
                // Queued plays follow each other without a gap.
                controls.pendingRestarts.fetch_sub (1);
                startFromTop (source, voiceIndex);
                voice.fadeInLeft = 0;
            }
            else
            {
                voice.playing = false;
                break;
            }
        }

        const int run = static_cast<int> (
            juce::jmin<juce::int64> (juce::jmin (numSamples - i, maxRunSamples), playLength - voice.played));

        if (reader.stream != nullptr)
        {
            const auto neededEnd = voice.played + run;
            // Offline, a run reaching past the head waits for the reader first; with mayWait false
            // there is no waiting and missing frames play as silence.
            if (mayWait && neededEnd > reader.headLength)
                waitForStream (*reader.stream, neededEnd);
            // The window is taken anew for each run, so frames the reader published meanwhile
            // become playable.
            reader.refresh();
        }

        const auto played = voice.played;
        int fadeIn = voice.fadeInLeft;
        float gains[maxRunSamples];
        for (int k = 0; k < run; ++k)
        {
            float g = gainStart + gainStep * static_cast<float> (i + k);
            // Fade-in factor 1 - fadeIn / fadeSamples with fadeIn counting down: with a fade of 4
            // samples the gains are 0, 0.25, 0.5, 0.75, then 1.
            if (fadeIn > 0)
                g *= 1.0f - static_cast<float> (fadeIn--) * fadeScale;
            gains[k] = g;
        }

        float* dst[2]{};
        for (int c = 0; c < channels; ++c)
            dst[c] = output.getWritePointer (c, i);
        starvedSamples += renderRun (reader, dst, channels, played, run, gains);

        voice.played = played + run;
        voice.fadeInLeft = fadeIn;
        // The frames just played are released, so the reader may fill their slots with frames
        // further on.
        if (reader.stream != nullptr)
            reader.stream->release (voice.played);
        i += run;
    }

    return starvedSamples;
}

//==============================================================================
bool PadVoices::isPlaying() const noexcept
{
    // Only voices marked playing count; tails still fading do not.
    bool anyPlaying = false;
    for (const auto& voice : voices)
        anyPlaying = anyPlaying || voice.playing;
    return anyPlaying;
}

float PadVoices::getProgress (const PadSource& source, const Controls& controls) const noexcept
{
    const Voice* shown = &voices[0];

    // With overlapping voices the newest sounding one is shown, and none sounding shows 0.
    if (controls.mode == PadPlaybackMode::retrigger && controls.retrigger == RetriggerBehaviour::overlap)
    {
        // The newest sounding voice.
        shown = nullptr;
        for (const auto& voice : voices)
            if (voice.playing && (shown == nullptr || voice.triggerSequence > shown->triggerSequence))
                shown = &voice;
    }

    const auto length = getPlayLength (source);
    if (shown == nullptr || length <= 0)
        return 0.0f;

    const float fraction = static_cast<float> (static_cast<double> (shown->played) / static_cast<double> (length));

    if (shown->playing)
        return juce::jlimit (0.0f, 1.0f, fraction);
    // A paused play-pause voice keeps showing its position unless it is at the start or within the
    // end margin, where it shows 0.
    if (controls.mode == PadPlaybackMode::playPause && !isAtEnd (source, *shown) && shown->played > 0)
        return juce::jlimit (0.0f, 1.0f, fraction); // a paused pad shows where it paused
    return 0.0f;
}
