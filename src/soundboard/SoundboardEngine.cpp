#include "soundboard/SoundboardEngine.h"

#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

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
// What the loading thread needs, kept alive by whichever of it and the engine goes last.
struct SoundboardEngine::PadSetLoad
{
    std::shared_ptr<juce::AudioFormatManager> formats;
    // Written before the thread starts.
    std::array<juce::String, numPads> paths;
    std::atomic<double> deviceRate{44100.0};
    // Set when the engine goes: what is being opened is given up at its next read.
    std::atomic<bool> cancelled{false};
    // The hand-over lock: held while an opened file is given to the engine, and by the engine
    // while it leaves.
    std::mutex handOver;
    SoundboardEngine* engine = nullptr;
    // Signalled as the loading thread leaves its work.
    juce::WaitableEvent finished{true};
};

SoundboardEngine::SoundboardEngine (juce::TimeSliceThread* thread, std::shared_ptr<juce::AudioFormatManager> formats)
    : formatManager (std::move (formats)),
      ownReaderThread (thread == nullptr ? std::make_unique<juce::TimeSliceThread> ("Pad reader") : nullptr),
      readerThread (thread != nullptr ? *thread : *ownReaderThread)
{
    if (formatManager == nullptr)
    {
        formatManager = std::make_shared<juce::AudioFormatManager>();
        formatManager->registerBasicFormats();
    }
    const int fadeSamples = juce::jmax (1, juce::roundToInt (fadeSeconds * sampleRate));
    for (auto& pad : pads)
        pad.voices.prepare (sampleRate, fadeSamples);

    readSettingsFile();

    if (ownReaderThread != nullptr)
        ownReaderThread->startThread();

    if (loadingPadSet.load())
    {
        auto load = std::make_shared<PadSetLoad>();
        load->formats = formatManager;
        load->deviceRate.store (sampleRate);
        load->engine = this;
        for (int i = 0; i < numPads; ++i)
            if (pads[static_cast<size_t> (i)].storedLoadPending)
                load->paths[static_cast<size_t> (i)] = pads[static_cast<size_t> (i)].unloadedPath;
        padSetLoad = load;
        // A plain detached thread: it may outlive the engine, and the framework's self-deleting
        // threads destroy their start lock while the launching thread may still hold it.
        try
        {
            std::thread ([load] { openPadSet (load); }).detach();
        }
        catch (const std::system_error&)
        {
            padSetLoad = nullptr;
            loadingPadSet.store (false);
        }
    }
}

SoundboardEngine::~SoundboardEngine()
{
    // A file being opened is not waited for: the loading thread gives it up and drops it. Only
    // a hand-over in progress (no disk involved) is.
    if (padSetLoad != nullptr)
    {
        padSetLoad->cancelled.store (true);
        {
            const std::lock_guard<std::mutex> leaving (padSetLoad->handOver);
            padSetLoad->engine = nullptr;
        }
        // A cancelled open stops at its next read, within milliseconds on any disk that answers:
        // give it that long, so the thread is not left running our code when a host unloads the
        // library right after. A disk that hangs is not waited for.
        padSetLoad->finished.wait (500);
    }

    // The sources leave the reader thread before it stops, each outside the pad's lock.
    for (auto& pad : pads)
    {
        std::unique_ptr<PadSource> source;
        swapSource (pad, source);
    }
    if (ownReaderThread != nullptr)
        ownReaderThread->stopThread (2000);
    // Nothing to write: every change was stored when it was made.
}

void SoundboardEngine::openPadSet (const std::shared_ptr<PadSetLoad>& load)
{
    juce::Thread::setCurrentThreadName ("Pad set loader");
    struct SignalOnLeaving
    {
        juce::WaitableEvent& event;
        ~SignalOnLeaving() { event.signal(); }
    } const leaving{load->finished};
    for (int i = 0; i < numPads && !load->cancelled.load(); ++i)
    {
        const auto& path = load->paths[static_cast<size_t> (i)];
        if (path.isEmpty())
            continue;
        {
            const std::lock_guard<std::mutex> held (load->handOver);
            if (load->engine == nullptr)
                return;
            if (!load->engine->isStoredLoadPending (i))
                continue;
        }

        // Declared before the lock: what is not handed over goes after it is let go.
        auto source = PadSource::open (*load->formats, juce::File (path), load->deviceRate.load(), &load->cancelled);
        std::unique_ptr<PadSource> replaced;
        const std::lock_guard<std::mutex> held (load->handOver);
        if (load->engine == nullptr)
            return;
        load->engine->takeStoredPad (i, source, replaced);
    }

    const std::lock_guard<std::mutex> held (load->handOver);
    if (load->engine != nullptr)
        load->engine->loadingPadSet.store (false);
}

bool SoundboardEngine::isStoredLoadPending (int index) const
{
    const juce::ScopedLock sl (loadLock);
    return pads[static_cast<size_t> (index)].storedLoadPending;
}

void SoundboardEngine::takeStoredPad (int index, std::unique_ptr<PadSource>& source,
                                      std::unique_ptr<PadSource>& replaced)
{
    const juce::ScopedLock sl (loadLock);
    auto& pad = pads[static_cast<size_t> (index)];
    if (!pad.storedLoadPending)
        return;

    pad.storedLoadPending = false;
    // A file that is missing or unreadable today may be back tomorrow (an unplugged
    // drive): its path stays as the unloaded one for the next write.
    if (source != nullptr)
        installSource (index, juce::File (pad.unloadedPath), source, replaced, false);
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
    if (padSetLoad != nullptr)
        padSetLoad->deviceRate.store (sampleRate);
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

bool SoundboardEngine::installSource (int index, const juce::File& file, std::unique_ptr<PadSource>& source,
                                      std::unique_ptr<PadSource>& replaced, bool store)
{
    // The device may have been prepared at another rate while the file was opened.
    if (!source->setDeviceRate (sampleRate))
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

    // Opened without the lock, which the host's prepare and release take.
    double rate = 0.0;
    {
        const juce::ScopedLock sl (loadLock);
        rate = sampleRate;
    }
    auto source = PadSource::open (*formatManager, file, rate);
    if (source == nullptr)
        return false;

    // The previous file goes after the lock is let go (declared first), on the calling thread.
    std::unique_ptr<PadSource> replaced;
    const juce::ScopedLock sl (loadLock);
    return installSource (index, file, source, replaced, true);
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
