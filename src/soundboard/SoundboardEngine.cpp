#include "soundboard/SoundboardEngine.h"

#include <cmath>

#include "dsp/blocks/DspUtils.h"
#include "core/FileIO.h"
#include "core/UserSettings.h"
#include "soundboard/SoundboardFile.h"

namespace
{
// Hands a decoded buffer to the framework's resampler without copying it.
class ConstBufferSource final : public juce::AudioSource
{
public:
    explicit ConstBufferSource (const juce::AudioBuffer<float>& b) : buffer (b) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        const int available = juce::jlimit (0, info.numSamples, buffer.getNumSamples() - position);

        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
        {
            const int src = juce::jmin (c, buffer.getNumChannels() - 1);
            if (available > 0)
                info.buffer->copyFrom (c, info.startSample, buffer, src, position, available);
            if (available < info.numSamples)
                info.buffer->clear (c, info.startSample + available, info.numSamples - available);
        }

        position += info.numSamples;
    }

private:
    const juce::AudioBuffer<float>& buffer;
    int position = 0;
};

constexpr int maxPendingRestarts = 8;

float clampGainDb (double db) noexcept
{
    if (!std::isfinite (db))
        return 0.0f;
    return static_cast<float> (juce::jlimit (static_cast<double> (SoundboardEngine::minGainDb),
                                             static_cast<double> (SoundboardEngine::maxGainDb), db));
}
} // namespace

//==============================================================================
SoundboardEngine::SoundboardEngine()
{
    formatManager.registerBasicFormats();
    fadeSamples = juce::jmax (1, juce::roundToInt (fadeSeconds * sampleRate));
    readSettingsFile();
}

SoundboardEngine::~SoundboardEngine()
{
    writeSettingsFile();
}

juce::File SoundboardEngine::getSettingsFile()
{
    const auto folder = UserSettings::getUserSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("soundboard.json");
}

//==============================================================================
void SoundboardEngine::prepareToPlay (double newSampleRate, int newBlockSize)
{
    const juce::ScopedLock sl (loadLock);

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    blockSize = juce::jmax (1, newBlockSize);
    fadeSamples = juce::jmax (1, juce::roundToInt (fadeSeconds * sampleRate));

    // Presses made while no audio ran must not all fire when the device starts.
    PadEventQueue::Event stale;
    while (events.pop (stale))
    {
    }
    numPendingEvents = 0;

    for (auto& pad : pads)
    {
        if (pad.sample == nullptr || pad.sample->playbackRate == sampleRate)
            continue;

        std::unique_ptr<Sample> resampled;
        try
        {
            resampled = std::make_unique<Sample> (*pad.sample);
            resampled->playback = resampled->decodedRate == sampleRate
                                      ? resampled->decoded
                                      : resample (*resampled->decoded, resampled->decodedRate, sampleRate);
            resampled->playbackRate = sampleRate;
        }
        catch (const std::bad_alloc&)
        {
            continue; // keeps playing at the old rate's data rather than losing the pad
        }

        const double ratio = sampleRate / pad.sample->playbackRate;
        {
            const juce::ScopedLock pl (pad.lock);
            for (auto& voice : pad.voices)
            {
                voice.position = static_cast<juce::int64> (static_cast<double> (voice.position) * ratio);
                voice.tailLeft = 0;
                voice.fadeInLeft = 0;
            }
            std::swap (pad.sample, resampled);
        }
    }
}

void SoundboardEngine::releaseResources()
{
    const juce::ScopedLock sl (loadLock);
    PadEventQueue::Event stale;
    while (events.pop (stale))
    {
    }
    numPendingEvents = 0;
}

//==============================================================================
void SoundboardEngine::triggerPad (int index) noexcept
{
    if (!isValidIndex (index) || !pads[static_cast<size_t> (index)].loaded.load())
        return;

    pushEvent (index, PadEventQueue::Kind::trigger);
}

void SoundboardEngine::releasePad (int index) noexcept
{
    if (!isValidIndex (index) || pads[static_cast<size_t> (index)].mode.load() != PadPlaybackMode::hold)
        return;

    pushEvent (index, PadEventQueue::Kind::release);
}

void SoundboardEngine::pushEvent (int index, PadEventQueue::Kind kind) noexcept
{
    events.push ({static_cast<std::int8_t> (index), kind, pads[static_cast<size_t> (index)].generation.load()});
}

//==============================================================================
void SoundboardEngine::restartVoice (Voice& voice) noexcept
{
    if (voice.playing)
    {
        voice.tailPosition = voice.position;
        voice.tailLeft = fadeSamples;
    }

    voice.position = 0;
    voice.fadeInLeft = 0;
    voice.playing = true;
}

void SoundboardEngine::stopVoice (Voice& voice) noexcept
{
    if (!voice.playing)
        return;

    // The position stays where it is, so PLAY/PAUSE can resume from it.
    voice.tailPosition = voice.position;
    voice.tailLeft = fadeSamples;
    voice.playing = false;
}

bool SoundboardEngine::isAtEnd (const Pad& pad, const Voice& voice) const noexcept
{
    if (pad.sample == nullptr || pad.sample->playbackRate <= 0.0)
        return false;

    const auto length = pad.sample->playback->getNumSamples();
    if (length <= 0)
        return false;

    const double positionSeconds = static_cast<double> (voice.position) / pad.sample->playbackRate;
    const double lengthSeconds = static_cast<double> (length) / pad.sample->playbackRate;
    return positionSeconds >= lengthSeconds - 0.01;
}

void SoundboardEngine::applyEvent (Pad& pad, const PadEventQueue::Event& event) noexcept
{
    if (event.generation != pad.generation.load())
        return;

    const auto kind = event.kind;
    if (kind == PadEventQueue::Kind::dropPendingRestarts)
    {
        pad.pendingRestarts.store (0);
        return;
    }

    if (pad.sample == nullptr)
        return;

    auto& main = pad.voices[0];
    const int mode = pad.mode.load();

    if (kind == PadEventQueue::Kind::release)
    {
        if (mode == PadPlaybackMode::hold)
            stopVoice (main);
        return;
    }

    switch (mode)
    {
    case PadPlaybackMode::oneShot:
    case PadPlaybackMode::hold:
        restartVoice (main);
        break;

    case PadPlaybackMode::loop:
    case PadPlaybackMode::toggle:
        if (main.playing)
            stopVoice (main);
        else
            restartVoice (main);
        break;

    case PadPlaybackMode::continuePlaying:
        if (!main.playing)
            restartVoice (main);
        break;

    case PadPlaybackMode::playPause:
        if (main.playing)
        {
            stopVoice (main);
        }
        else
        {
            if (isAtEnd (pad, main))
                main.position = 0;
            main.fadeInLeft = main.position > 0 ? fadeSamples : 0;
            main.playing = true;
        }
        break;

    case PadPlaybackMode::retrigger:
        switch (pad.retrigger.load())
        {
        case RetriggerBehaviour::restart:
            restartVoice (main);
            break;

        case RetriggerBehaviour::overlap:
        {
            // First free voice; when all sound, take over the oldest (ties to the lower index).
            Voice* chosen = nullptr;
            Voice* oldest = nullptr;
            for (auto& voice : pad.voices)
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

            chosen->triggerSequence = pad.triggerCounter++;
            restartVoice (*chosen);
            break;
        }

        case RetriggerBehaviour::ignoreWhilePlaying:
            if (!main.playing)
                restartVoice (main);
            break;

        case RetriggerBehaviour::queue:
            if (!main.playing)
                restartVoice (main);
            else if (pad.pendingRestarts.load() < maxPendingRestarts)
                pad.pendingRestarts.fetch_add (1);
            break;

        default:
            break;
        }
        break;

    default:
        break;
    }
}

void SoundboardEngine::renderVoice (Pad& pad, int voiceIndex, juce::AudioBuffer<float>& output, int numSamples,
                                    float gainStart, float gainEnd) noexcept
{
    auto& voice = pad.voices[static_cast<size_t> (voiceIndex)];
    if (!voice.playing && voice.tailLeft <= 0)
        return;

    const auto& data = *pad.sample->playback;
    const juce::int64 length = data.getNumSamples();
    const int dataChannels = data.getNumChannels();
    const int channels = juce::jmin (2, output.getNumChannels());
    const bool looping = pad.mode.load() == PadPlaybackMode::loop;
    const float gainStep = numSamples > 0 ? (gainEnd - gainStart) / static_cast<float> (numSamples) : 0.0f;
    const float fadeScale = 1.0f / static_cast<float> (fadeSamples);

    // The fading remainder of a stopped or restarted sound.
    if (voice.tailLeft > 0)
    {
        float* dst[2]{};
        const float* src[2]{};
        for (int c = 0; c < channels; ++c)
        {
            dst[c] = output.getWritePointer (c);
            src[c] = data.getReadPointer (juce::jmin (c, dataChannels - 1));
        }

        juce::int64 pos = voice.tailPosition;
        int left = voice.tailLeft;

        for (int i = 0; i < numSamples && left > 0; ++i)
        {
            if (pos >= length)
            {
                if (!looping || length == 0)
                {
                    left = 0;
                    break;
                }
                pos = 0;
            }

            const float g = (gainStart + gainStep * static_cast<float> (i)) * static_cast<float> (left) * fadeScale;
            for (int c = 0; c < channels; ++c)
                dst[c][i] += src[c][pos] * g;

            ++pos;
            --left;
        }

        voice.tailPosition = pos;
        voice.tailLeft = left;
    }

    if (!voice.playing)
        return;

    const bool queued = voiceIndex == 0 && pad.mode.load() == PadPlaybackMode::retrigger &&
                        pad.retrigger.load() == RetriggerBehaviour::queue;

    int i = 0;
    while (i < numSamples)
    {
        if (voice.position >= length)
        {
            if (looping && length > 0)
            {
                voice.position = 0;
            }
            else if (queued && length > 0 && pad.pendingRestarts.load() > 0)
            {
                // Queued plays follow each other without a gap.
                pad.pendingRestarts.fetch_sub (1);
                voice.position = 0;
                voice.fadeInLeft = 0;
            }
            else
            {
                voice.playing = false;
                break;
            }
        }

        const int chunk = static_cast<int> (juce::jmin<juce::int64> (numSamples - i, length - voice.position));
        const int start = static_cast<int> (voice.position);

        for (int c = 0; c < channels; ++c)
        {
            const float* src = data.getReadPointer (juce::jmin (c, dataChannels - 1), start);
            float* dst = output.getWritePointer (c, i);
            int fadeIn = voice.fadeInLeft;

            for (int k = 0; k < chunk; ++k)
            {
                float g = gainStart + gainStep * static_cast<float> (i + k);
                if (fadeIn > 0)
                    g *= 1.0f - static_cast<float> (fadeIn--) * fadeScale;
                dst[k] += src[k] * g;
            }
        }

        voice.fadeInLeft = juce::jmax (0, voice.fadeInLeft - chunk);
        voice.position += chunk;
        i += chunk;
    }
}

void SoundboardEngine::publishState (Pad& pad) noexcept
{
    if (pad.sample == nullptr)
    {
        pad.playing.store (false);
        pad.progress.store (0.0f);
        return;
    }

    bool anyPlaying = false;
    for (const auto& voice : pad.voices)
        anyPlaying = anyPlaying || voice.playing;
    pad.playing.store (anyPlaying);

    const int mode = pad.mode.load();
    const Voice* shown = &pad.voices[0];

    if (mode == PadPlaybackMode::retrigger && pad.retrigger.load() == RetriggerBehaviour::overlap)
    {
        // The newest sounding voice.
        shown = nullptr;
        for (const auto& voice : pad.voices)
            if (voice.playing && (shown == nullptr || voice.triggerSequence > shown->triggerSequence))
                shown = &voice;
    }

    const auto length = pad.sample->playback->getNumSamples();
    float progress = 0.0f;

    if (shown != nullptr && length > 0)
    {
        const float fraction =
            static_cast<float> (static_cast<double> (shown->position) / static_cast<double> (length));

        if (shown->playing)
            progress = juce::jlimit (0.0f, 1.0f, fraction);
        else if (mode == PadPlaybackMode::playPause && !isAtEnd (pad, *shown) && shown->position > 0)
            progress = juce::jlimit (0.0f, 1.0f, fraction); // a paused pad shows where it paused
    }

    pad.progress.store (progress);
}

void SoundboardEngine::drainEvents() noexcept
{
    PadEventQueue::Event event;
    while (numPendingEvents < static_cast<int> (pendingEvents.size()) && events.pop (event))
        pendingEvents[static_cast<size_t> (numPendingEvents++)] = event;
}

void SoundboardEngine::mixInto (juce::AudioBuffer<float>& output) noexcept
{
    const int numSamples = output.getNumSamples();
    drainEvents();

    std::array<bool, numPads> served{};

    for (int p = 0; p < numPads; ++p)
    {
        auto& pad = pads[static_cast<size_t> (p)];

        // An empty pad with nothing queued for it has nothing to play, and clearing it already
        // showed it idle; a load sets the flag only once the sample is in place.
        bool eventsForPad = false;
        for (int e = 0; e < numPendingEvents; ++e)
            eventsForPad = eventsForPad || pendingEvents[static_cast<size_t> (e)].pad == p;
        if (!eventsForPad && !pad.loaded.load())
            continue;

        // A load or clear holds this lock while it swaps the pad's data: skip the pad
        // for this block rather than wait; its queued events stay for the next one.
        const juce::ScopedTryLock tryLock (pad.lock);
        if (!tryLock.isLocked())
            continue;

        served[static_cast<size_t> (p)] = true;

        // The gain glides only under a sound; one that starts from silence starts at the set gain.
        const float setGainDb = clampGainDb (pad.gainDb.load());
        if (!(setGainDb == pad.setGainDb))
        {
            pad.setGainDb = setGainDb;
            pad.setGain = dsp::dbToGain (setGainDb);
        }

        bool sounding = false;
        for (const auto& voice : pad.voices)
            sounding = sounding || voice.playing || voice.tailLeft > 0;
        if (!sounding)
            pad.currentGain = pad.setGain;

        for (int e = 0; e < numPendingEvents; ++e)
            if (pendingEvents[static_cast<size_t> (e)].pad == p)
                applyEvent (pad, pendingEvents[static_cast<size_t> (e)]);

        if (pad.sample != nullptr)
        {
            const float gainStart = pad.currentGain;
            const float gainEnd = pad.setGain;

            if (numSamples > 0)
            {
                for (int v = 0; v < voicesPerPad; ++v)
                    renderVoice (pad, v, output, numSamples, gainStart, gainEnd);
                pad.currentGain = gainEnd;
            }

            auto& main = pad.voices[0];
            if (pad.mode.load() == PadPlaybackMode::retrigger && pad.retrigger.load() == RetriggerBehaviour::queue &&
                !main.playing && pad.pendingRestarts.load() > 0)
            {
                pad.pendingRestarts.fetch_sub (1);
                restartVoice (main);
            }
        }

        publishState (pad);
    }

    int kept = 0;
    for (int e = 0; e < numPendingEvents; ++e)
        if (!served[static_cast<size_t> (pendingEvents[static_cast<size_t> (e)].pad)])
            pendingEvents[static_cast<size_t> (kept++)] = pendingEvents[static_cast<size_t> (e)];
    numPendingEvents = kept;
}

//==============================================================================
std::shared_ptr<const juce::AudioBuffer<float>> SoundboardEngine::resample (const juce::AudioBuffer<float>& source,
                                                                            double sourceRate, double targetRate)
{
    const int channels = source.getNumChannels();
    const double ratio = sourceRate / targetRate;
    const auto outLength = static_cast<int> (std::ceil (static_cast<double> (source.getNumSamples()) / ratio));

    auto result = std::make_shared<juce::AudioBuffer<float>> (channels, juce::jmax (1, outLength));
    result->clear();

    ConstBufferSource reader (source);
    juce::ResamplingAudioSource resampler (&reader, false, channels);
    resampler.setResamplingRatio (ratio);

    constexpr int chunk = 4096;
    resampler.prepareToPlay (chunk, targetRate);

    for (int start = 0; start < outLength; start += chunk)
    {
        const juce::AudioSourceChannelInfo info (result.get(), start, juce::jmin (chunk, outLength - start));
        resampler.getNextAudioBlock (info);
    }

    resampler.releaseResources();
    return result;
}

std::unique_ptr<SoundboardEngine::Sample> SoundboardEngine::decodeFile (const juce::File& file)
{
    // A FIFO or device would block the open or never end.
    if (!FileIO::isRegularFile (file))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    const double fileRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // Headers are not to be trusted: a corrupt file may claim any rate or length.
    if (!std::isfinite (fileRate) || fileRate < 1000.0 || fileRate > 768000.0 || reader->numChannels < 1 ||
        length <= 0 || static_cast<double> (length) > maxFileSeconds * fileRate)
        return nullptr;

    try
    {
        const int channels = juce::jmin (2, static_cast<int> (reader->numChannels));
        auto decoded = std::make_shared<juce::AudioBuffer<float>> (channels, static_cast<int> (length));
        decoded->clear();

        if (!reader->read (decoded.get(), 0, static_cast<int> (length), 0, true, channels > 1))
            return nullptr;

        // A damaged float file may hold NaN or infinities; they would poison the whole output.
        for (int c = 0; c < channels; ++c)
        {
            auto* samples = decoded->getWritePointer (c);
            for (int i = 0; i < decoded->getNumSamples(); ++i)
                if (!std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }

        auto sample = std::make_unique<Sample>();
        sample->decoded = decoded;
        sample->decodedRate = fileRate;
        sample->playback = fileRate == sampleRate ? decoded : resample (*decoded, fileRate, sampleRate);
        sample->playbackRate = sampleRate;
        return sample;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void SoundboardEngine::swapSample (Pad& pad, std::unique_ptr<Sample>& sample)
{
    const juce::ScopedLock pl (pad.lock);

    // Whatever was sounding stops at once: its data is about to go.
    for (auto& voice : pad.voices)
        voice = Voice{};

    pad.triggerCounter = 0;
    pad.pendingRestarts.store (0);
    pad.generation.fetch_add (1);
    std::swap (pad.sample, sample);
}

bool SoundboardEngine::loadPadFile (int index, const juce::File& file)
{
    if (!isValidIndex (index))
        return false;

    const juce::ScopedLock sl (loadLock);
    auto sample = decodeFile (file);
    if (sample == nullptr)
        return false;

    auto& pad = pads[static_cast<size_t> (index)];
    swapSample (pad, sample);
    sample.reset(); // the previous file's data, freed here on the calling thread

    pad.filePath = file.getFullPathName();
    pad.unloadedPath = {};
    pad.loaded.store (true);
    pad.playing.store (false);
    pad.progress.store (0.0f);
    setPadGain (index, pad.gainDb.load());
    return true;
}

void SoundboardEngine::clearPad (int index)
{
    if (!isValidIndex (index))
        return;

    const juce::ScopedLock sl (loadLock);
    auto& pad = pads[static_cast<size_t> (index)];

    std::unique_ptr<Sample> none;
    swapSample (pad, none);
    none.reset();

    pad.filePath = {};
    pad.unloadedPath = {};
    pad.mode.store (PadPlaybackMode::oneShot);
    pad.retrigger.store (RetriggerBehaviour::restart);
    pad.loaded.store (false);
    pad.playing.store (false);
    pad.progress.store (0.0f);
    setPadGain (index, 0.0f);
}

//==============================================================================
void SoundboardEngine::setPadGain (int index, float gainDb)
{
    if (isValidIndex (index))
        pads[static_cast<size_t> (index)].gainDb.store (clampGainDb (gainDb));
}

void SoundboardEngine::setPadMode (int index, int mode)
{
    // Stored as given; a value outside 0..6 makes triggers do nothing.
    if (isValidIndex (index))
        pads[static_cast<size_t> (index)].mode.store (mode);
}

void SoundboardEngine::setPadRetrigger (int index, int behaviour)
{
    if (!isValidIndex (index))
        return;

    auto& pad = pads[static_cast<size_t> (index)];
    pad.retrigger.store (behaviour);
    pad.pendingRestarts.store (0);
    pushEvent (index, PadEventQueue::Kind::dropPendingRestarts);
}

float SoundboardEngine::getPadGain (int index) const
{
    return isValidIndex (index) ? pads[static_cast<size_t> (index)].gainDb.load() : 0.0f;
}

int SoundboardEngine::getPadMode (int index) const
{
    return isValidIndex (index) ? pads[static_cast<size_t> (index)].mode.load() : 0;
}

int SoundboardEngine::getPadRetrigger (int index) const
{
    return isValidIndex (index) ? pads[static_cast<size_t> (index)].retrigger.load() : 0;
}

juce::String SoundboardEngine::getPadFilePath (int index) const
{
    return isValidIndex (index) ? pads[static_cast<size_t> (index)].filePath : juce::String();
}

bool SoundboardEngine::isPadLoaded (int index) const
{
    return isValidIndex (index) && pads[static_cast<size_t> (index)].loaded.load();
}

bool SoundboardEngine::isPadPlaying (int index) const
{
    return isValidIndex (index) && pads[static_cast<size_t> (index)].playing.load();
}

float SoundboardEngine::getPadProgress (int index) const
{
    return isValidIndex (index) ? pads[static_cast<size_t> (index)].progress.load() : 0.0f;
}

//==============================================================================
void SoundboardEngine::readSettingsFile()
{
    const auto parsed = UserSettings::readUserJsonFile (getSettingsFile(), UserSettings::isJsonArray);
    if (!parsed.isArray())
        return;

    const auto* entries = parsed.getArray();
    const int count = juce::jmin (entries->size(), numPads);

    for (int i = 0; i < count; ++i)
    {
        auto& pad = pads[static_cast<size_t> (i)];

        const auto record = padRecordFromVar (entries->getReference (i));
        pad.mode.store (record.mode);
        pad.retrigger.store (record.retrigger);
        pad.gainDb.store (record.gainDb);

        const auto& path = record.path;
        if (path.isEmpty())
            continue;

        // A file that is missing or unreadable today may be back tomorrow (an
        // unplugged drive): its path is kept for the next write.
        if (!juce::File::isAbsolutePath (path) || !loadPadFile (i, juce::File (path)))
            pad.unloadedPath = path;
    }
}

void SoundboardEngine::writeSettingsFile()
{
    const auto file = getSettingsFile();
    if (file == juce::File())
        return;

    juce::Array<juce::var> entries;
    for (const auto& pad : pads)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("path", pad.filePath.isNotEmpty() ? pad.filePath : pad.unloadedPath);
        entry->setProperty ("mode", pad.mode.load());
        entry->setProperty ("retrigger", pad.retrigger.load());
        entry->setProperty ("gain", static_cast<double> (pad.gainDb.load()));
        entries.add (juce::var (entry));
    }

    UserSettings::writeUserFile (file, juce::JSON::toString (juce::var (entries)));
}
