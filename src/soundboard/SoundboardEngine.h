#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

#include "soundboard/PadEventQueue.h"
#include "soundboard/PadPlaybackMode.h"
#include "soundboard/PadSource.h"
#include "soundboard/PadVoices.h"
#include "soundboard/RetriggerBehaviour.h"
#include "soundboard/SoundboardFile.h"

// The twelve sample pads of the stage. Each pad holds the first second of its file in
// memory and streams the rest from disk, both resampled to the device rate (see PadSource),
// eight voices that play it, a mode, a retrigger behaviour and a gain; the set is kept across
// sessions in "soundboard.json", where each change of a pad is stored as it is made (only that
// pad's entry: another instance's pads stay), so a crash loses nothing.
//
// Threads: loading, clearing, settings and getters belong to the message thread. The
// stored set is read at construction, but its files are opened afterwards by a loading thread
// of its own, so building the engine never waits for disks. No file is opened under a lock the
// host's calls take: a load opens its file first and only then swaps it in, so preparing,
// releasing and deleting the engine never wait for a file being opened (the loading thread
// outlives the engine when it must, and drops what it opened). Triggers and releases may
// come from any thread: they are queued without waiting and carried out by the audio
// thread at the start of its next block, so a stop never waits for the audio callback.
// Locks are taken in one order: the loading thread's hand-over lock, loadLock, a pad's lock, a
// source's fill lock. A source never goes (leaving the reader thread waits for a read in
// progress) while loadLock or a pad's lock is held.
// The audio thread only try-locks a pad: a pad whose data is being swapped by a load is
// skipped for that block. It never reads a file: what a stream has not delivered in time
// plays as silence and is counted.
class SoundboardEngine final
{
public:
    static constexpr int numPads = 12;
    static constexpr float minGainDb = -12.0f;
    static constexpr float maxGainDb = 12.0f;

    // Longest file a pad takes.
    static constexpr double maxFileSeconds = PadSource::maxFileSeconds;

    // Stops, restarts of a sounding voice and resumes are faded over this time so they do not click.
    static constexpr double fadeSeconds = 0.005;

    // What the pad file choosers and the drop target offer (".m4a" is offered but refused).
    static juce::String getPadFileWildcard() { return "*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg;*.m4a"; }

    // The files are streamed on the given thread (started by its owner), or on the engine's own,
    // and read by the given formats, or by the framework's basic ones.
    explicit SoundboardEngine (juce::TimeSliceThread* readerThread = nullptr,
                               std::shared_ptr<juce::AudioFormatManager> formats = nullptr);
    ~SoundboardEngine();

    //==============================================================================
    // Processor lifecycle: prepare with the host's rate and largest block (not the
    // oversampled rate). Not called concurrently with mixInto.
    void prepareToPlay (double newSampleRate, int newBlockSize);
    void releaseResources();

    // Audio thread, once per block after the voice mute and before the limiter:
    // carries out queued triggers and adds every sounding voice into the output.
    // A mono output receives the pads' left channel only.
    void mixInto (juce::AudioBuffer<float>& output) noexcept;

    // An offline render may wait for the disk: the pads then play whole, however fast
    // the blocks come. Any thread.
    void setNonRealtime (bool isNonRealtime) noexcept { nonRealtime.store (isNonRealtime); }

    // Output samples the pads played as silence because a stream had not been read in time.
    juce::int64 getStarvedSamples() const noexcept { return starvedSamples.load(); }

    //==============================================================================
    // Any thread, never waits.
    void triggerPad (int index) noexcept;
    // Stops a HOLD pad; a release of a pad in any other mode does nothing.
    void releasePad (int index) noexcept;

    //==============================================================================
    // Message thread. Each change is stored in "soundboard.json" before it takes effect: when
    // the file cannot be written it does not take effect, the call returns false and
    // didLastStoreFail() tells it apart from a file that could not be loaded.
    bool loadPadFile (int index, const juce::File& file);
    bool clearPad (int index);
    bool setPadGain (int index, float gainDb);
    // While a control is dragged: the gain is heard at once but stored only by the setPadGain
    // that ends the drag (a write per step would hold the message thread up); a failed store
    // goes back to the stored gain.
    void previewPadGain (int index, float gainDb);
    bool setPadMode (int index, int mode);
    bool setPadRetrigger (int index, int behaviour);
    // Whether the last of those calls failed because the pad set could not be written.
    bool didLastStoreFail() const noexcept { return lastStoreFailed; }

    float getPadGain (int index) const;
    int getPadMode (int index) const;
    int getPadRetrigger (int index) const;
    juce::String getPadFilePath (int index) const;
    bool isPadLoaded (int index) const;
    // As of the last rendered block.
    bool isPadPlaying (int index) const;
    float getPadProgress (int index) const;

    // While the stored pad set is still being opened after construction.
    bool isLoadingPadSet() const noexcept { return loadingPadSet.load(); }

    // The pads' audio buffers in memory: heads, read-ahead buffers and fade tails.
    std::size_t getMemoryBytes() const;

    // The registered readers (for choosers and drop filters that want to ask them).
    juce::AudioFormatManager& getFormatManager() noexcept { return *formatManager; }

    static juce::File getSettingsFile();

private:
    struct Pad
    {
        // Guarded by the lock: the audio thread reads them under a try-lock; the
        // message thread swaps them under the lock.
        PadVoices voices;
        std::unique_ptr<PadSource> source;

        // Message thread only.
        juce::String filePath;
        // The stored path of a file that could not be loaded at start-up (or is not yet),
        // so the next write does not forget it.
        juce::String unloadedPath;
        // Guarded by loadLock: the stored file is still to be opened by the loading thread;
        // a load or clear in the meantime wins.
        bool storedLoadPending = false;

        std::atomic<int> mode{PadPlaybackMode::oneShot};
        std::atomic<int> retrigger{RetriggerBehaviour::restart};
        std::atomic<float> gainDb{0.0f};
        // The gain the pad set holds: written on the message thread under loadLock.
        float storedGainDb = 0.0f;
        std::atomic<int> pendingRestarts{0};
        // Counts loads and clears, so requests queued for the previous file are not applied to the next.
        std::atomic<std::uint32_t> generation{0};

        // Published by the audio thread for the pad display.
        std::atomic<bool> loaded{false};
        std::atomic<bool> playing{false};
        std::atomic<float> progress{0.0f};

        juce::CriticalSection lock;
    };

    static bool isValidIndex (int index) noexcept { return index >= 0 && index < numPads; }

    // Hands the new source to the pad and the old one back to the caller, to be let go
    // outside loadLock (leaving the reader thread may wait for a read in progress).
    void swapSource (Pad& pad, std::unique_ptr<PadSource>& source);
    // Puts an opened file into the pad; the caller holds loadLock. store: the pad's new entry
    // is written first, and a failed write loads nothing.
    bool installSource (int index, const juce::File& file, std::unique_ptr<PadSource>& source,
                        std::unique_ptr<PadSource>& replaced, bool store);

    // The stored files' loading, shared with the thread that opens them.
    struct PadSetLoad;
    static void openPadSet (const std::shared_ptr<PadSetLoad>& load);
    // Loading thread, under the hand-over lock: whether the stored file is still wanted, and
    // taking it (null when it could not be opened).
    bool isStoredLoadPending (int index) const;
    void takeStoredPad (int index, std::unique_ptr<PadSource>& source, std::unique_ptr<PadSource>& replaced);

    // Audio thread, under the pad's lock.
    void applyEvent (Pad& pad, const PadEventQueue::Event& event, const PadVoices::Controls& controls) noexcept;
    void pushEvent (int index, PadEventQueue::Kind kind) noexcept;
    void publishState (Pad& pad, const PadVoices::Controls& controls) noexcept;
    void drainEvents() noexcept;

    void readSettingsFile();
    // The pad's entry as it would be stored; the caller holds loadLock (the reader thread sets paths).
    PadRecord recordOf (const Pad& pad) const;
    // Stores one pad's entry; remembers a failure for didLastStoreFail.
    bool storePad (int index, const PadRecord& record);

    // Shared with the loading thread, which may outlive the engine.
    std::shared_ptr<juce::AudioFormatManager> formatManager;
    std::unique_ptr<juce::TimeSliceThread> ownReaderThread;
    juce::TimeSliceThread& readerThread;
    // Declared after the thread: each pad's source leaves the thread before it stops.
    std::array<Pad, numPads> pads;
    std::shared_ptr<PadSetLoad> padSetLoad;
    std::atomic<bool> loadingPadSet{false};
    std::atomic<bool> nonRealtime{false};
    std::atomic<juce::int64> starvedSamples{0};
    // Written under loadLock.
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool lastStoreFailed = false;

    // Serialises loads, clears and prepares, which may come from different threads.
    juce::CriticalSection loadLock;

    PadEventQueue events;
    // Queued events the audio thread took but could not yet carry out (pad busy).
    std::array<PadEventQueue::Event, PadEventQueue::capacity> pendingEvents{};
    int numPendingEvents = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardEngine)
};
