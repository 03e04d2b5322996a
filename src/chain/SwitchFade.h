#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/blocks/DspUtils.h"

#include <algorithm>
#include <cmath>

namespace chain
{
// Takes a stage between its dry and its processed sound without a click or a gap. Once switched
// on, the processed path first runs for its warm-up (what it needs before its output is the live
// voice, e.g. a shifter's delay) while the dry sound still plays; then the two are crossfaded over
// about 10 ms with raised-cosine gains that always add up to one. Switching off fades back at
// once. Reversing mid-fade turns round from the gain reached.
class SwitchFade final
{
public:
    // The first target after prepare or restart is taken at once: nothing has been heard yet.
    void prepare (double sampleRate, double fadeSeconds = 0.01) noexcept
    {
        length = juce::jmax (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
        restart();
    }

    void restart() noexcept
    {
        fresh = true;
        warmUp = 0;
    }

    // Returns true when the processed path starts from rest and should be cleared first.
    bool setTarget (bool on, int warmUpSamples = 0) noexcept
    {
        if (fresh)
        {
            fresh = false;
            target = on;
            position = on ? length : 0;
            return on;
        }
        if (on == target)
            return false;
        target = on;
        if (!on || position > 0)
            return false;
        warmUp = juce::jmax (0, warmUpSamples);
        return true;
    }

    int getFadeSamples() const noexcept { return length; }

    // Only the dry sound is heard and the processed path may rest.
    bool isDry() const noexcept { return !target && position == 0; }
    // Dry, with its first target taken: a block that keeps it off moves nothing in it.
    bool isSettledDry() const noexcept { return !fresh && isDry(); }
    // Only the processed sound is heard.
    bool isWet() const noexcept { return target && position == length && warmUp == 0; }
    // Switched on, the processed path still warms up: nothing of it is heard yet.
    bool isWarmingUp() const noexcept { return target && warmUp > 0; }
    // Samples until the fade stands settled, dry or wet; 0 once it does.
    int samplesToSettle() const noexcept { return target ? warmUp + (length - position) : position; }

    // buffer holds the processed sound and receives the mix; dry the dry sound, over at least
    // buffer's length.
    void mix (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry) noexcept
    {
        const int n = buffer.getNumSamples();
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getWritePointer (1);
        const auto* dl = dry.getReadPointer (0);
        const auto* dr = dry.getReadPointer (1);
        for (int i = 0; i < n; ++i)
        {
            const float g = step();
            l[i] = dsp::crossfadeExact (dl[i], l[i], g);
            r[i] = dsp::crossfadeExact (dr[i], r[i], g);
        }
    }

    // Advances a fade without mixing, for a send whose feed gain is the fade's gain: scales
    // buffer by the processed path's gain.
    void applyGain (juce::AudioBuffer<float>& buffer) noexcept
    {
        const int n = buffer.getNumSamples();
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            const float g = step();
            l[i] *= g;
            r[i] *= g;
        }
    }

private:
    // One sample on: towards the processed path (after any warm-up) or back to the dry one;
    // returns the processed path's gain there.
    float step() noexcept
    {
        if (target)
        {
            if (warmUp > 0)
                --warmUp;
            else if (position < length)
                ++position;
        }
        else if (position > 0)
        {
            --position;
        }
        return gainAt (position);
    }

    float gainAt (int p) const noexcept { return dsp::raisedCosineShare (p, length); }

    int length = 441;
    int position = 0;
    int warmUp = 0;
    bool target = false;
    bool fresh = true;
};

// Takes a stage from one way of working to another (a preset type, a curve, a mode) without a
// click or a gap: the way left keeps running beside the new one, first for the new one's warm-up
// (what it needs before its output is the live voice, e.g. a doubler's delay), then for 20 ms in
// which the two are crossfaded with raised-cosine gains that add up to one. Turning back
// mid-fade turns round from the gain reached.
class ChangeFade final
{
public:
    // The first way after prepare or restart is taken at once: nothing has been heard yet.
    void prepare (double sampleRate) noexcept
    {
        length = juce::jmax (1, static_cast<int> (std::lround (0.02 * sampleRate)));
        restart();
    }

    void restart() noexcept
    {
        fresh = true;
        position = length;
    }

    // Returns true when the new way starts from rest beside the one left, and should be
    // cleared first.
    bool setWay (int newWay, int warmUp = 0) noexcept
    {
        if (fresh)
        {
            fresh = false;
            way = previous = newWay;
            position = length;
            return false;
        }
        if (newWay == way)
            return false;
        if (newWay == previous && position < length)
        {
            previous = way;
            way = newWay;
            position = length - juce::jmax (0, position);
            return false;
        }
        previous = way;
        way = newWay;
        position = -juce::jmax (0, warmUp);
        return true;
    }

    int current() const noexcept { return way; }
    // The way being left while fading.
    int leaving() const noexcept { return previous; }
    bool isFading() const noexcept { return position < length; }

    // buffer holds the new way's sound and receives the mix; old the sound of the way left,
    // over at least buffer's length.
    void mix (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& old) noexcept
    {
        position = mixFrom (position, buffer, old);
    }

    // Mixes a second pair with the gains the next mix will use, without moving the fade on: for
    // another sound that changes with the way, such as a dry voice delayed as each way delays it.
    void mixAhead (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& old) const noexcept
    {
        mixFrom (position, buffer, old);
    }

private:
    int mixFrom (int p, juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& old) const noexcept
    {
        const int n = buffer.getNumSamples();
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getWritePointer (1);
        const auto* ol = old.getReadPointer (0);
        const auto* orr = old.getReadPointer (1);
        for (int i = 0; i < n; ++i)
        {
            if (p < length)
                ++p;
            const float g = dsp::raisedCosineShare (juce::jmax (0, p), length);
            l[i] = dsp::crossfadeExact (ol[i], l[i], g);
            r[i] = dsp::crossfadeExact (orr[i], r[i], g);
        }
        return p;
    }

    int length = 882;
    int position = 882;
    int way = 0, previous = 0;
    bool fresh = true;
};

// Runs a stage's processing through a switch fade: nothing while dry, in place while wet, and
// beside a copy of the dry voice while fading. reset clears the processing when it starts from rest.
template <typename Process, typename Reset>
void runSwitched (SwitchFade& fade, bool on, int warmUp, juce::AudioBuffer<float>& buffer,
                  juce::AudioBuffer<float>& dryScratch, Process&& process, Reset&& reset) noexcept
{
    if (fade.setTarget (on, warmUp))
        reset();
    if (fade.isDry())
        return;
    if (fade.isWet())
    {
        process (buffer);
        return;
    }
    const int n = buffer.getNumSamples();
    juce::AudioBuffer<float> dry (dryScratch.getArrayOfWritePointers(), 2, 0, n);
    for (int ch = 0; ch < 2; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, n);
    process (buffer);
    fade.mix (buffer, dry);
}

// The same for a processing that works on the buffer it is given and nothing else: a fade that
// settles inside the block hands the rest of the block to the settled state from there, so the
// processing stops, or runs alone, from the same sample whatever the host's blocks. Else it would
// run on, unheard, to the block's end, and a state its reset does not reach would be left
// wherever the block ended.
template <typename Process, typename Reset>
void runSwitchedSettling (SwitchFade& fade, bool on, int warmUp, juce::AudioBuffer<float>& buffer,
                          juce::AudioBuffer<float>& dryScratch, Process&& process, Reset&& reset) noexcept
{
    if (fade.setTarget (on, warmUp))
        reset();
    const int n = buffer.getNumSamples();
    const int settleAt = fade.samplesToSettle();
    if (settleAt > 0 && settleAt < n)
    {
        juce::AudioBuffer<float> head (buffer.getArrayOfWritePointers(), 2, 0, settleAt);
        juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, settleAt, n - settleAt);
        runSwitched (fade, on, warmUp, head, dryScratch, process, reset);
        runSwitched (fade, on, warmUp, rest, dryScratch, process, reset);
        return;
    }
    runSwitched (fade, on, warmUp, buffer, dryScratch, process, reset);
}

// Feeds an effect send from the voice while on, or silence so the effect's tail rings out; the
// feed fades in and out instead of starting or stopping on a step. Switched on from rest, it
// first waits warmUp samples, counted sample by sample as a stage's own switch fade counts.
// Returns true when the send is silence.
inline bool feedSendFaded (SwitchFade& fade, juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& voice,
                           bool on, int warmUp = 0) noexcept
{
    fade.setTarget (on, warmUp);
    // Asked before the fade moves on: a fade that ends within this block still feeds part of it.
    const bool silent = fade.isDry();
    const int n = send.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        if (silent)
            juce::FloatVectorOperations::clear (send.getWritePointer (ch), n);
        else
            send.copyFrom (ch, 0, voice, ch, 0, n);
    }
    if (!silent && !fade.isWet())
        fade.applyGain (send);
    return silent;
}

// A whole-sample delay whose line is fed at every block, so the delayed voice is ready the
// moment it is wanted.
class BlockDelay final
{
public:
    // The line holds a whole block beyond the longest delay, so a block is written in and read
    // out in whole runs: no slot read for a block is written over by the same block.
    void prepare (int maxDelay, int maxBlock)
    {
        line.setSize (2, juce::jmax (1, maxDelay + 1 + juce::jmax (0, maxBlock)), false, true, false);
        position = 0;
        delay = 0;
        fadeLength = fadeDone = 0;
    }
    void reset() noexcept
    {
        line.clear();
        position = 0;
        fadeLength = fadeDone = 0;
    }
    void setDelay (int samples) noexcept
    {
        delay = juce::jlimit (0, line.getNumSamples() - 1, samples);
        fadeDone = fadeLength = 0;
    }

    // A new delay for a voice that is being heard: the old and the new positions are crossfaded
    // over `fadeSamples`, so the voice does not jump.
    void glideTo (int samples, int fadeSamples) noexcept
    {
        samples = juce::jlimit (0, line.getNumSamples() - 1, samples);
        if (samples == delay)
            return;
        if (fadeSamples <= 0)
            return setDelay (samples);
        if (fadeLength > 0 && samples == previousDelay)
        {
            // Back where the glide began: it turns round from the mix reached.
            std::swap (previousDelay, delay);
            fadeDone = fadeLength - fadeDone;
            return;
        }
        // A third delay mid-glide starts from whichever of the two is heard more.
        previousDelay = fadeLength > 0 && fadeDone * 2 < fadeLength ? previousDelay : delay;
        delay = samples;
        fadeLength = fadeSamples;
        fadeDone = 0;
    }

    // out receives in delayed; both two channels over at least in's length. They may be the same.
    void process (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out) noexcept
    {
        const int n = in.getNumSamples();
        const int size = line.getNumSamples();
        if (n <= 0)
            return;
        if (fadeLength > 0)
        {
            processGliding (in, out);
            return;
        }
        if (n + delay > size)
        {
            processSampleBySample (in, out);
            return;
        }

        const int read = position - delay < 0 ? position - delay + size : position - delay;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = line.getWritePointer (ch);
            dsp::copyIntoRing (d, size, position, in.getReadPointer (ch), n);
            dsp::copyOutOfRing (out.getWritePointer (ch), d, size, read, n);
        }
        position = (position + n) % size;
    }

    // After push: out receives the block just pushed, `samples` late, over the block's length.
    // Any delay up to the longest prepared may be read, several for the same block.
    void readPushed (int samples, juce::AudioBuffer<float>& out, int numSamples) const noexcept
    {
        const int size = line.getNumSamples();
        const int n = juce::jmin (numSamples, size);
        if (n <= 0)
            return;
        samples = juce::jlimit (0, size - 1, samples);
        const int read = ((position - n - samples) % size + size) % size;
        for (int ch = 0; ch < 2; ++ch)
            dsp::copyOutOfRing (out.getWritePointer (ch), line.getReadPointer (ch), size, read, n);
    }

    // Feeds the line as process does, for a block whose delayed voice nobody wants.
    void push (const juce::AudioBuffer<float>& in) noexcept
    {
        const int n = in.getNumSamples();
        const int size = line.getNumSamples();
        if (n <= 0)
            return;
        // Only the last `size` samples of a block longer than the line stay in it.
        const int kept = juce::jmin (n, size);
        const int from = (position + (n - kept)) % size;
        for (int ch = 0; ch < 2; ++ch)
            dsp::copyIntoRing (line.getWritePointer (ch), size, from, in.getReadPointer (ch) + (n - kept), kept);
        position = (position + n) % size;
    }

private:
    // While a glide runs: each sample is written in, then read at both delays and crossfaded.
    void processGliding (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out) noexcept
    {
        const int n = in.getNumSamples();
        const int size = line.getNumSamples();
        const float step = 1.0f / (float)fadeLength;
        int p = position, done = fadeDone;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* x = in.getReadPointer (ch);
            auto* y = out.getWritePointer (ch);
            auto* d = line.getWritePointer (ch);
            p = position;
            done = fadeDone;
            for (int i = 0; i < n; ++i)
            {
                d[p] = x[i];
                const int newAt = p - delay < 0 ? p - delay + size : p - delay;
                if (done < fadeLength)
                {
                    const int oldAt = p - previousDelay < 0 ? p - previousDelay + size : p - previousDelay;
                    const float w = (float)done * step;
                    y[i] = d[oldAt] + w * (d[newAt] - d[oldAt]);
                    ++done;
                }
                else
                {
                    y[i] = d[newAt];
                }
                if (++p == size)
                    p = 0;
            }
        }
        position = p;
        fadeDone = done;
        if (fadeDone >= fadeLength)
            fadeDone = fadeLength = 0;
    }

    // For a block longer than the line was sized for.
    void processSampleBySample (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out) noexcept
    {
        const int n = in.getNumSamples();
        const int size = line.getNumSamples();
        int p = position;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* x = in.getReadPointer (ch);
            auto* y = out.getWritePointer (ch);
            auto* d = line.getWritePointer (ch);
            p = position;
            for (int i = 0; i < n; ++i)
            {
                d[p] = x[i];
                int readAt = p - delay;
                if (readAt < 0)
                    readAt += size;
                y[i] = d[readAt];
                if (++p == size)
                    p = 0;
            }
        }
        position = p;
    }

    juce::AudioBuffer<float> line;
    int position = 0;
    int delay = 0;
    int previousDelay = 0, fadeLength = 0, fadeDone = 0;
};
} // namespace chain
