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
SoundboardEngine::SoundboardEngine (juce::TimeSliceThread* thread)
    : ownReaderThread (thread == nullptr ? std::make_unique<juce::TimeSliceThread> ("Pad reader") : nullptr),
      readerThread (thread != nullptr ? *thread : *ownReaderThread)
{
    formatManager.registerBasicFormats();
    const int fadeSamples = juce::jmax (1, juce::roundToInt (fadeSeconds * sampleRate));
    for (auto& pad : pads)
        pad.voices.prepare (sampleRate, fadeSamples);

    readSettingsFile();

    if (ownReaderThread != nullptr)
        ownReaderThread->startThread();
    if (loadingPadSet.load())
        readerThread.addTimeSliceClient (&storedPadLoader);
}

SoundboardEngine::~SoundboardEngine()
{
    // Waits for a file being opened; the sources leave the reader thread before it stops.
    // Each goes outside the pad's lock: leaving the thread may wait for its callback lock,
    // which the reader holds while it takes the engine's locks.
    readerThread.removeTimeSliceClient (&storedPadLoader);
    for (auto& pad : pads)
    {
        std::unique_ptr<PadSource> source;
        swapSource (pad, source);
    }
    if (ownReaderThread != nullptr)
        ownReaderThread->stopThread (2000);
    // Nothing to write: every change was stored when it was made.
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

    // Nothing is decoded again for a new rate: the heads are resampled again and the streams
    // start over at the new rate from where each voice is.
    for (auto& pad : pads)
    {
        const juce::ScopedLock pl (pad.lock);
        pad.voices.prepare (sampleRate, fadeSamples);
        if (pad.source != nullptr)
        {
            // At the same rate the streams keep what they read.
            const int rateBefore = pad.source->getDeviceRate();
            if (pad.source->setDeviceRate (sampleRate) && pad.source->getDeviceRate() != rateBefore)
                pad.voices.resumeStreams (*pad.source);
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
    const bool mayWait = nonRealtime.load();
    juce::int64 starved = 0;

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
            starved += pad.voices.mixInto (*pad.source, controls, output, numSamples, mayWait);

        publishState (pad, controls);
    }

    if (starved > 0)
        starvedSamples.fetch_add (starved);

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

bool SoundboardEngine::loadPadFileLocked (int index, const juce::File& file, std::unique_ptr<PadSource>& replaced,
                                          bool store)
{
    auto source = PadSource::open (formatManager, file, sampleRate);
    if (source == nullptr)
        return false;

    auto& pad = pads[static_cast<size_t> (index)];
    if (store)
    {
        auto record = recordOf (pad);
        record.path = file.getFullPathName();
        if (!storePad (index, record))
            return false;
    }
    pad.storedLoadPending = false;
    source->attachTo (readerThread);
    swapSource (pad, source);
    replaced = std::move (source);

    pad.filePath = file.getFullPathName();
    pad.unloadedPath = {};
    pad.loaded.store (true);
    pad.playing.store (false);
    pad.progress.store (0.0f);
    pad.gainDb.store (pad.storedGainDb);
    return true;
}

bool SoundboardEngine::loadPadFile (int index, const juce::File& file)
{
    lastStoreFailed = false;
    if (!isValidIndex (index))
        return false;

    // The previous file goes after the lock is let go (declared first), on the calling thread.
    std::unique_ptr<PadSource> replaced;
    const juce::ScopedLock sl (loadLock);
    return loadPadFileLocked (index, file, replaced, true);
}

bool SoundboardEngine::loadNextStoredPad()
{
    // What the load replaces goes after the lock is let go (declared first).
    std::unique_ptr<PadSource> replaced;
    const juce::ScopedLock sl (loadLock);

    for (int i = 0; i < numPads; ++i)
    {
        auto& pad = pads[static_cast<size_t> (i)];
        if (!pad.storedLoadPending)
            continue;

        pad.storedLoadPending = false;
        // A file that is missing or unreadable today may be back tomorrow (an unplugged
        // drive): its path stays as the unloaded one for the next write.
        loadPadFileLocked (i, juce::File (pad.unloadedPath), replaced, false);
        return true;
    }

    loadingPadSet.store (false);
    return false;
}

bool SoundboardEngine::clearPad (int index)
{
    lastStoreFailed = false;
    if (!isValidIndex (index))
        return false;

    std::unique_ptr<PadSource> replaced;
    {
        const juce::ScopedLock sl (loadLock);
        auto& pad = pads[static_cast<size_t> (index)];
        if (!storePad (index, PadRecord{}))
            return false;

        swapSource (pad, replaced);
        pad.storedLoadPending = false;
        pad.filePath = {};
        pad.unloadedPath = {};
        pad.mode.store (PadPlaybackMode::oneShot);
        pad.retrigger.store (RetriggerBehaviour::restart);
        pad.loaded.store (false);
        pad.playing.store (false);
        pad.progress.store (0.0f);
        pad.gainDb.store (0.0f);
        pad.storedGainDb = 0.0f;
    }
    replaced.reset();
    return true;
}

std::size_t SoundboardEngine::getMemoryBytes() const
{
    const juce::ScopedLock sl (loadLock);
    std::size_t bytes = 0;
    for (const auto& pad : pads)
    {
        bytes += pad.voices.getMemoryBytes();
        if (pad.source != nullptr)
            bytes += pad.source->getMemoryBytes();
    }
    return bytes;
}

//==============================================================================
bool SoundboardEngine::setPadGain (int index, float gainDb)
{
    lastStoreFailed = false;
    if (!isValidIndex (index))
        return false;

    auto& pad = pads[static_cast<size_t> (index)];
    const auto gain = clampGainDb (gainDb);
    if (gain == pad.storedGainDb)
    {
        pad.gainDb.store (gain);
        return true;
    }
    const juce::ScopedLock sl (loadLock);
    auto record = recordOf (pad);
    record.gainDb = gain;
    if (!storePad (index, record))
    {
        pad.gainDb.store (pad.storedGainDb);
        return false;
    }
    pad.gainDb.store (gain);
    pad.storedGainDb = gain;
    return true;
}

void SoundboardEngine::previewPadGain (int index, float gainDb)
{
    if (isValidIndex (index))
        pads[static_cast<size_t> (index)].gainDb.store (clampGainDb (gainDb));
}

bool SoundboardEngine::setPadMode (int index, int mode)
{
    lastStoreFailed = false;
    if (!isValidIndex (index))
        return false;

    // Kept as given; a value outside 0..6 makes triggers do nothing (the file holds it clamped).
    auto& pad = pads[static_cast<size_t> (index)];
    if (mode == pad.mode.load())
        return true;
    const juce::ScopedLock sl (loadLock);
    auto record = recordOf (pad);
    record.mode = juce::jlimit (0, PadPlaybackMode::count - 1, mode);
    if (!storePad (index, record))
        return false;
    pad.mode.store (mode);
    return true;
}

bool SoundboardEngine::setPadRetrigger (int index, int behaviour)
{
    lastStoreFailed = false;
    if (!isValidIndex (index))
        return false;

    auto& pad = pads[static_cast<size_t> (index)];
    {
        const juce::ScopedLock sl (loadLock);
        auto record = recordOf (pad);
        record.retrigger = juce::jlimit (0, RetriggerBehaviour::count - 1, behaviour);
        if (behaviour != pad.retrigger.load() && !storePad (index, record))
            return false;
    }
    pad.retrigger.store (behaviour);
    pad.pendingRestarts.store (0);
    pushEvent (index, PadEventQueue::Kind::dropPendingRestarts);
    return true;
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
    if (!isValidIndex (index))
        return {};

    // The reader thread sets it when it opens a stored file.
    const juce::ScopedLock sl (loadLock);
    return pads[static_cast<size_t> (index)].filePath;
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
        pad.storedGainDb = record.gainDb;

        const auto& path = record.path;
        if (path.isEmpty())
            continue;

        // Kept as the unloaded path until the reader thread has opened the file; one that
        // is missing or unreadable today may be back tomorrow (an unplugged drive).
        pad.unloadedPath = path;
        if (juce::File::isAbsolutePath (path))
        {
            pad.storedLoadPending = true;
            loadingPadSet.store (true);
        }
    }
}

PadRecord SoundboardEngine::recordOf (const Pad& pad) const
{
    PadRecord record;
    record.path = pad.filePath.isNotEmpty() ? pad.filePath : pad.unloadedPath;
    record.mode = juce::jlimit (0, PadPlaybackMode::count - 1, pad.mode.load());
    record.retrigger = juce::jlimit (0, RetriggerBehaviour::count - 1, pad.retrigger.load());
    record.gainDb = pad.storedGainDb;
    return record;
}

bool SoundboardEngine::storePad (int index, const PadRecord& record)
{
    lastStoreFailed = !PadSetFile::storePad (index, record, numPads);
    return !lastStoreFailed;
}
