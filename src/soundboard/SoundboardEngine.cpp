#include "soundboard/SoundboardEngine.h"

#include <cmath>

#include "soundboard/PadSetFile.h"

namespace
{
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
    const int fadeSamples = juce::jmax (1, juce::roundToInt (fadeSeconds * sampleRate));
    for (auto& pad : pads)
        pad.voices.setFadeLength (fadeSamples);
    readSettingsFile();
}

SoundboardEngine::~SoundboardEngine()
{
    writeSettingsFile();
}

juce::File SoundboardEngine::getSettingsFile()
{
    return PadSetFile::getFile();
}

//==============================================================================
void SoundboardEngine::prepareToPlay (double newSampleRate, int newBlockSize)
{
    const juce::ScopedLock sl (loadLock);

    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    blockSize = juce::jmax (1, newBlockSize);
    const int fadeSamples = juce::jmax (1, juce::roundToInt (fadeSeconds * sampleRate));

    // Presses made while no audio ran must not all fire when the device starts.
    PadEventQueue::Event stale;
    while (events.pop (stale))
    {
    }
    numPendingEvents = 0;

    for (auto& pad : pads)
    {
        pad.voices.setFadeLength (fadeSamples);

        if (pad.source == nullptr || pad.source->playbackRate == sampleRate)
            continue;

        // On failure it keeps playing at the old rate's data rather than losing the pad.
        auto resampled = pad.source->resampledTo (sampleRate);
        if (resampled == nullptr)
            continue;

        const double ratio = sampleRate / pad.source->playbackRate;
        {
            const juce::ScopedLock pl (pad.lock);
            pad.voices.rescalePositions (ratio);
            std::swap (pad.source, resampled);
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
void SoundboardEngine::applyEvent (Pad& pad, const PadEventQueue::Event& event,
                                   const PadVoices::Controls& controls) noexcept
{
    if (event.generation != pad.generation.load())
        return;

    if (event.kind == PadEventQueue::Kind::dropPendingRestarts)
    {
        pad.pendingRestarts.store (0);
        return;
    }

    if (pad.source != nullptr)
        pad.voices.apply (event.kind, *pad.source, controls);
}

void SoundboardEngine::publishState (Pad& pad, const PadVoices::Controls& controls) noexcept
{
    if (pad.source == nullptr)
    {
        pad.playing.store (false);
        pad.progress.store (0.0f);
        return;
    }

    pad.playing.store (pad.voices.isPlaying());
    pad.progress.store (pad.voices.getProgress (*pad.source, controls));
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

        const PadVoices::Controls controls{pad.mode.load(), pad.retrigger.load(), pad.pendingRestarts};
        pad.voices.setGain (clampGainDb (pad.gainDb.load()));

        for (int e = 0; e < numPendingEvents; ++e)
            if (pendingEvents[static_cast<size_t> (e)].pad == p)
                applyEvent (pad, pendingEvents[static_cast<size_t> (e)], controls);

        if (pad.source != nullptr)
            pad.voices.mixInto (*pad.source, controls, output, numSamples);

        publishState (pad, controls);
    }

    int kept = 0;
    for (int e = 0; e < numPendingEvents; ++e)
        if (!served[static_cast<size_t> (pendingEvents[static_cast<size_t> (e)].pad)])
            pendingEvents[static_cast<size_t> (kept++)] = pendingEvents[static_cast<size_t> (e)];
    numPendingEvents = kept;
}

//==============================================================================
void SoundboardEngine::swapSource (Pad& pad, std::unique_ptr<PadSource>& source)
{
    const juce::ScopedLock pl (pad.lock);

    // Whatever was sounding stops at once: its data is about to go.
    pad.voices.reset();
    pad.pendingRestarts.store (0);
    pad.generation.fetch_add (1);
    std::swap (pad.source, source);
}

bool SoundboardEngine::loadPadFile (int index, const juce::File& file)
{
    if (!isValidIndex (index))
        return false;

    const juce::ScopedLock sl (loadLock);
    auto source = PadSource::decode (formatManager, file, sampleRate);
    if (source == nullptr)
        return false;

    auto& pad = pads[static_cast<size_t> (index)];
    swapSource (pad, source);
    source.reset(); // the previous file's data, freed here on the calling thread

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

    std::unique_ptr<PadSource> none;
    swapSource (pad, none);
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
    const auto records = PadSetFile::read (numPads);

    for (size_t i = 0; i < records.size(); ++i)
    {
        auto& pad = pads[i];
        const auto& record = records[i];
        pad.mode.store (record.mode);
        pad.retrigger.store (record.retrigger);
        pad.gainDb.store (record.gainDb);

        const auto& path = record.path;
        if (path.isEmpty())
            continue;

        // A file that is missing or unreadable today may be back tomorrow (an
        // unplugged drive): its path is kept for the next write.
        if (!juce::File::isAbsolutePath (path) || !loadPadFile (static_cast<int> (i), juce::File (path)))
            pad.unloadedPath = path;
    }
}

void SoundboardEngine::writeSettingsFile()
{
    std::vector<PadRecord> records;
    for (const auto& pad : pads)
    {
        PadRecord record;
        record.path = pad.filePath.isNotEmpty() ? pad.filePath : pad.unloadedPath;
        record.mode = pad.mode.load();
        record.retrigger = pad.retrigger.load();
        record.gainDb = pad.gainDb.load();
        records.push_back (record);
    }
    PadSetFile::write (records);
}
