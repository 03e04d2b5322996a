// Runs the processor over a voice under named settings and prints what it costs, beside the
// chain of standard Linux plug-ins a user would otherwise stack for the same job.
//
//   MivoraBench                       every scenario at 48 kHz / 512 and 96 kHz / 64 (where it runs there)
//   MivoraBench full-voice idle       the named scenarios only
//   MivoraBench --seconds 20          longer runs (by default 5 s, and at least 2000 blocks)
//   MivoraBench --only 48000/512      one rate and block size for every part of the run (any, also one a
//                                     scenario does not list)
//   MivoraBench --no-peer             without the plug-in chain beside it
//   MivoraBench --vst3 ...            the named scenarios (or worst-blocks) through the built VST3 only
//   MivoraBench --render DIR          writes every scenario's output to DIR as float WAV files
//   MivoraBench --compare DIR         renders again and prints the largest difference against DIR
//   MivoraBench write-presets         time to save 240 user presets through the per-user writer
//   MivoraBench pad-load              memory and load time of twelve five-minute pads
//   MivoraBench worst-blocks          the full chain's worst blocks at high rates and small blocks
//   MivoraBench editor-at-rest        the message thread's cost of the open editor at silence
//   MivoraBench midi-bindings         block cost with 40 controller events, 2 learned bindings against 34,000
//
// Times are the processing thread's own CPU time, so other load on the machine does not count;
// the worst block still catches the odd hiccup of a shared machine, the 99.9th percentile
// shows what the processing itself costs at its peaks.
#include <cstring>
#include "BenchOptions.h"
#include "BenchScenarios.h"
#include "HostedPlugin.h"
#include "PeerChain.h"
#include "RenderCompare.h"
#include "learn/MidiLearnEngine.h"
#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <X11/Xlib.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // the framework's own loop step
}

namespace
{
using namespace bench;

double threadCpuSeconds() noexcept
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

// Where a ratio is printed it is the median of this many rounds, ours and the peer's in turn.
constexpr int ratioRounds = 3;

struct Timing
{
    explicit Timing (double rate) : sampleRate (rate) {}

    double sampleRate;
    double cpuSeconds = 0.0, audioSeconds = 0.0;
    std::vector<double> blockSeconds;

    double realTimeFactor() const { return audioSeconds > 0.0 ? cpuSeconds / audioSeconds : 0.0; }

    // Share of the block period taken by the block at quantile q (1 = the worst block).
    double blockShare (double q, double blockPeriod) const
    {
        if (blockSeconds.empty())
            return 0.0;
        auto sorted = blockSeconds;
        std::sort (sorted.begin(), sorted.end());
        const auto index = std::min (sorted.size() - 1, (size_t)(q * (double)sorted.size()));
        return 100.0 * sorted[index] / blockPeriod;
    }
};

// Processes the voice block by block and times each block; `process` is either our processor
// or the peer chain. `before` runs untimed before each block (message-thread work).
template <typename Before, typename Process>
void timeBlock (Timing& timing, juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& voice, int start,
                Before&& before, Process&& process)
{
    const int blockSize = block.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, voice, ch, start, blockSize);
    before (start / blockSize);
    const double t0 = threadCpuSeconds();
    process (block);
    const double dt = threadCpuSeconds() - t0;
    timing.cpuSeconds += dt;
    timing.audioSeconds += blockSize / timing.sampleRate;
    timing.blockSeconds.push_back (dt);
}

template <typename Before, typename Process>
void timeRun (Timing& timing, const juce::AudioBuffer<float>& voice, int blockSize, Before&& before, Process&& process)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start + blockSize <= voice.getNumSamples(); start += blockSize)
        timeBlock (timing, block, voice, start, before, process);
}

// Ours and the peer over the same voice, taking turns every few milliseconds of audio, so both
// meet the same load on a shared machine; each keeps its caches warm within its turn.
template <typename Before, typename Ours, typename Peer>
void timeSideBySide (Timing& ourTiming, Timing& peerTiming, const juce::AudioBuffer<float>& voice, int blockSize,
                     Before&& before, Ours&& ours, Peer&& peer)
{
    const int turn = std::max (1, (int)(0.02 * ourTiming.sampleRate) / blockSize) * blockSize;
    const auto noTriggers = [] (int) {};
    juce::AudioBuffer<float> block (2, blockSize);
    const int total = voice.getNumSamples();
    for (int from = 0; from + blockSize <= total; from += turn)
    {
        const int to = std::min (from + turn, total);
        for (int start = from; start + blockSize <= to; start += blockSize)
            timeBlock (ourTiming, block, voice, start, before, ours);
        for (int start = from; start + blockSize <= to; start += blockSize)
            timeBlock (peerTiming, block, voice, start, noTriggers, peer);
    }
}

// The scenario's processor called directly, or through the built VST3 as a host calls it.
struct Target
{
    Target (const Scenario& s, const Setting& setting, bool throughVst3)
    {
        if (throughVst3)
            hosted = makeHostedPlugin (s, setting, error);
        else
            direct = makeProcessor (s, setting);
        label = juce::String (s.name) + (throughVst3 ? " (VST3)" : "");
    }
    bool isReady() const { return direct != nullptr || hosted != nullptr; }
    juce::AudioProcessor& get() { return direct != nullptr ? (juce::AudioProcessor&)*direct : *hosted; }

    std::unique_ptr<MivoraAudioProcessor> direct;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
    juce::String label, error;
};

void measure (const Scenario& s, const Setting& setting, double seconds, bool withPeer, bool throughVst3)
{
    Target target (s, setting, throughVst3);
    if (!target.isReady())
    {
        std::printf ("%-15s %6.0f/%-4d  not measured: %s\n", target.label.toRawUTF8(), setting.rate, setting.block,
                     target.error.toRawUTF8());
        return;
    }
    auto& processor = target.get();
    // Enough blocks by default that the 99.9th percentile is not simply the worst block.
    const int numBlocks = seconds > 0.0 ? std::max (1, (int)(seconds * setting.rate / setting.block))
                                        : std::max (2000, (int)(5.0 * setting.rate / setting.block));
    const auto voice = makeVoice (setting.rate, numBlocks * setting.block);
    const double blockPeriod = setting.block / setting.rate;
    juce::MidiBuffer midi;

    const auto triggers = [&] (int index)
    {
        if (s.beforeBlock && target.direct != nullptr && index % blocksBetweenTriggers == 0)
            s.beforeBlock (*target.direct);
    };
    const auto ours = [&] (juce::AudioBuffer<float>& block)
    {
        midi.clear();
        processor.processBlock (block, midi);
    };

    std::unique_ptr<PeerChain> peer;
    if (withPeer && s.againstPeer)
    {
        peer = std::make_unique<PeerChain> (setting.rate, setting.block);
        if (!peer->isReady())
        {
            std::printf ("  peer chain unavailable (run `make bench` to install it):\n%s", peer->error().toRawUTF8());
            peer.reset();
        }
    }
    const auto peers = [&] (juce::AudioBuffer<float>& block) { peer->process (block); };
    const auto noTriggers = [] (int) {};

    // Warm-up: delay lines fill and the pads reach their eight voices before timing starts.
    {
        const auto warmUpVoice = makeVoice (setting.rate, 8 * blocksBetweenTriggers * setting.block);
        Timing warmUp (setting.rate);
        timeRun (warmUp, warmUpVoice, setting.block, triggers, ours);
        if (peer != nullptr)
            timeRun (warmUp, warmUpVoice, setting.block, noTriggers, peers);
    }

    // Both run over the same voice, taking turns; each round gives one ratio.
    Timing ourTiming (setting.rate), peerTiming (setting.rate);
    std::vector<double> ratios;
    const int rounds = peer != nullptr ? ratioRounds : 1;
    for (int round = 0; round < rounds; ++round)
    {
        const double ourBefore = ourTiming.cpuSeconds, peerBefore = peerTiming.cpuSeconds;
        if (peer != nullptr)
        {
            timeSideBySide (ourTiming, peerTiming, voice, setting.block, triggers, ours, peers);
            ratios.push_back ((ourTiming.cpuSeconds - ourBefore) / (peerTiming.cpuSeconds - peerBefore));
        }
        else
        {
            timeRun (ourTiming, voice, setting.block, triggers, ours);
        }
    }

    std::printf ("%-15s %6.0f/%-4d  RTF %.4f = %5.2f %% of a core   99.9%% block %6.2f %%   worst %6.2f %%",
                 target.label.toRawUTF8(),
                 setting.rate, setting.block, ourTiming.realTimeFactor(), 100.0 * ourTiming.realTimeFactor(),
                 ourTiming.blockShare (0.999, blockPeriod), ourTiming.blockShare (1.0, blockPeriod));
    if (!ratios.empty())
    {
        std::sort (ratios.begin(), ratios.end());
        std::printf ("   x%.2f of peer (peer RTF %.4f, 99.9%% %5.2f %%, rounds", ratios[ratios.size() / 2],
                     peerTiming.realTimeFactor(), peerTiming.blockShare (0.999, blockPeriod));
        for (double r : ratios)
            std::printf (" %.2f", r);
        std::printf (")");
    }
    std::printf ("\n");
    std::fflush (stdout);
}

// The settings a part of the run covers: its own, or the one --only names.
std::vector<Setting> settingsFor (const std::vector<Setting>& own, const std::optional<Setting>& only)
{
    return only.has_value() ? std::vector<Setting>{*only} : own;
}

int renderAll (const juce::File& folder, const std::vector<const Scenario*>& wanted, const std::optional<Setting>& only)
{
    if (!folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    int failures = 0;
    for (const auto* s : wanted)
        for (const auto& setting : settingsFor (s->settings, only))
        {
            const auto file = folder.getChildFile (renderFileName (*s, setting));
            if (writeRender (file, render (*s, setting), setting.rate))
            {
                std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
            }
            else
            {
                std::printf ("FAILED to write %s\n", file.getFullPathName().toRawUTF8());
                ++failures;
            }
            std::fflush (stdout);
        }
    return failures == 0 ? 0 : 1;
}

// Prints one line per render; the exit code is 0 only when every render was compared and
// stayed within -100 dB of its reference.
int compareAll (const juce::File& folder, const std::vector<const Scenario*>& wanted, const std::optional<Setting>& only)
{
    constexpr float limitDb = -100.0f;
    int failures = 0;
    for (const auto* s : wanted)
        for (const auto& setting : settingsFor (s->settings, only))
        {
            const auto name = renderFileName (*s, setting);
            const auto result = compareWithFile (render (*s, setting), setting.rate, folder.getChildFile (name));
            const bool ok = result.within (limitDb);
            failures += ok ? 0 : 1;
            if (!result.readable)
                std::printf ("%-15s %6.0f/%-4d  FAILED: %s\n", s->name, setting.rate, setting.block,
                             result.problem.toRawUTF8());
            else if (result.largestDifferenceDb <= silenceDb)
                std::printf ("%-15s %6.0f/%-4d  identical  %s%s%s\n", s->name, setting.rate, setting.block,
                             ok ? "ok" : "DIFFERS", result.sameShape ? "" : ": ", result.problem.toRawUTF8());
            else
                std::printf ("%-15s %6.0f/%-4d  largest difference %7.1f dBFS  %s%s%s\n", s->name, setting.rate,
                             setting.block, result.largestDifferenceDb, ok ? "ok" : "DIFFERS",
                             result.sameShape ? "" : ": ", result.problem.toRawUTF8());
            std::fflush (stdout);
        }
    std::printf ("%s\n", failures == 0 ? "all renders within -100 dBFS of the reference"
                                       : "some renders moved or could not be compared");
    return failures == 0 ? 0 : 1;
}
// The settings where a host asks most of the full voice chain (high rates, small blocks), and the
// common one.
const std::vector<Setting> worstBlockSettings{{192000.0, 64}, {176400.0, 32}, {96000.0, 64}, {48000.0, 512}};

// The worst blocks of a scenario at those settings, the first block after prepareToPlay included.
// The same voice runs three times through a freshly prepared processor and each block counts at
// its cheapest run, so the machine's noise drops out and what remains is what the processing
// itself costs, block by block.
void worstBlocks (const Scenario* s, const std::vector<Setting>& settings, double seconds, bool throughVst3)
{
    if (s == nullptr)
        return;
    std::printf ("worst blocks of %s%s (each block's thread CPU time, minimum of 3 identical runs)\n", s->name,
                 throughVst3 ? " through the VST3" : "");
    for (const auto& setting : settings)
    {
        const int numBlocks = std::max (1, (int)((seconds > 0.0 ? seconds : 3.0) * setting.rate / setting.block));
        const auto voice = makeVoice (setting.rate, numBlocks * setting.block);
        std::vector<double> cheapest ((size_t)numBlocks, 1.0e9);
        for (int run = 0; run < 3; ++run)
        {
            Target target (*s, setting, throughVst3);
            if (!target.isReady())
            {
                std::printf ("  %6.0f/%-4d  not measured: %s\n", setting.rate, setting.block, target.error.toRawUTF8());
                return;
            }
            auto& processor = target.get();
            juce::AudioBuffer<float> block (2, setting.block);
            juce::MidiBuffer midi;
            for (int b = 0; b < numBlocks; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, voice, ch, b * setting.block, setting.block);
                if (s->beforeBlock && target.direct != nullptr && b % blocksBetweenTriggers == 0)
                    s->beforeBlock (*target.direct);
                midi.clear();
                const double t0 = threadCpuSeconds();
                processor.processBlock (block, midi);
                cheapest[(size_t)b] = std::min (cheapest[(size_t)b], threadCpuSeconds() - t0);
            }
        }
        const double period = setting.block / setting.rate;
        const auto worst = std::max_element (cheapest.begin(), cheapest.end());
        const auto overHalf = std::count_if (cheapest.begin(), cheapest.end(), [&] (double t) { return t > 0.5 * period; });
        std::printf ("  %6.0f/%-4d  first block %7.1f %%   worst %7.1f %% (block %d)   over half the period: %d of %d\n",
                     setting.rate, setting.block, 100.0 * cheapest.front() / period, 100.0 * *worst / period,
                     (int)(worst - cheapest.begin()), (int)overHalf, numBlocks);
        std::fflush (stdout);
    }
}

// The message thread's CPU time while it serves its queue for a while.
double messageThreadShare (int milliseconds)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const double cpu0 = threadCpuSeconds();
    while (juce::Time::getMillisecondCounterHiRes() - start < milliseconds)
        juce::dispatchNextMessageOnSystemQueue (false); // sleeps until there is something to do
    return (threadCpuSeconds() - cpu0) / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
}

// What the open editor costs the message thread at silence, beside the processor without it.
void editorAtRest (const Setting& setting)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("editor at rest: no display (run under xvfb-run or a desktop)\n");
        return;
    }
    // A bare virtual X server has no window manager, so the atoms the framework looks up without
    // creating them do not exist yet; a desktop always has them.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("editor at rest: the display cannot be opened\n");
        return;
    }
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom (display, name, False);
    XSync (display, False);

    const auto* s = findScenario ("full-voice");
    auto processor = makeProcessor (*s, setting);
    messageThreadShare (500);
    const double without = messageThreadShare (5000);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->addToDesktop (0);
    editor->setVisible (true);
    messageThreadShare (2000); // first paints, pictures, the update check's reply
    const double with = messageThreadShare (5000);
    editor = nullptr;
    XCloseDisplay (display);
    std::printf ("editor at rest: %.0f/%d, message thread %.2f %% of a core with the editor open, %.2f %% without "
                 "(%.2f %% for the editor)\n",
                 setting.rate, setting.block, 100.0 * with, 100.0 * without, 100.0 * (with - without));
}

// Saving the user presets runs on the message thread: its cost must grow with the file's size.
void writePresets()
{
    std::vector<MasterPreset> presets (240);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        presets[i].name = "Preset " + juce::String ((int)i);
        for (const auto& id : getPresetParameterIds())
            presets[i].values.push_back ({id, 0.123456f * (float)i});
    }

    const juce::TemporaryFile file ("masterPresets.json");
    std::vector<double> ms;
    for (int run = 0; run < 20; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        PresetJson::replaceArrayFile (file.getFile(), presets, masterPresetToVar);
        ms.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (ms.begin(), ms.end());
    std::printf ("write-presets  240 presets, %lld bytes: median %.2f ms, worst %.2f ms\n",
                 (long long)file.getFile().getSize(), ms[ms.size() / 2], ms.back());
}

// Resident memory now, from the kernel's page count.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double)resident * (double)::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// The most the process has held resident since it started.
double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double)usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Twelve five-minute 44.1 kHz stereo WAV files on the pads: loaded one by one, played, and
// opened again from the stored pad set by a new processor, as at a host's next start.
void padLoad (const Setting& setting)
{
    constexpr int numPads = SoundboardEngine::numPads;
    constexpr double fileRate = 44100.0;
    constexpr int fileSeconds = 300;

    // Under the run's own throw-away HOME, written a second at a time so that writing them
    // does not raise the peak measured below.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("long-pads");
    folder.createDirectory();
    juce::Array<juce::File> files;
    juce::AudioBuffer<float> second (2, (int)fileRate);
    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto file = folder.getChildFile ("pad" + juce::String (pad + 1) + ".wav");
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 16, {}, 0));
        if (writer == nullptr)
            return;
        stream.release();
        const double hz = 200.0 + 37.0 * pad;
        for (int s = 0; s < fileSeconds; ++s)
        {
            for (int i = 0; i < second.getNumSamples(); ++i)
            {
                const double t = s + i / fileRate;
                const auto v = (float)(0.1 * std::sin (juce::MathConstants<double>::twoPi * hz * t));
                second.setSample (0, i, v);
                second.setSample (1, i, -v);
            }
            writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
        }
        files.add (file);
    }

    const double rate = setting.rate;
    const int block = setting.block;
    const double startRss = residentMegabytes();
    double emptyRss = 0.0, loadedRss = 0.0, playingRss = 0.0, loadMs = 0.0, bufferMegabytes = 0.0;
    juce::int64 starved = 0;
    {
        MivoraAudioProcessor p;
        p.prepareToPlay (rate, block);
        emptyRss = residentMegabytes();

        const auto start = std::chrono::steady_clock::now();
        for (int pad = 0; pad < numPads; ++pad)
            p.getSoundboard().loadPadFile (pad, files[pad]);
        loadMs = millisecondsSince (start);
        loadedRss = residentMegabytes();
        bufferMegabytes = (double)p.getSoundboard().getMemoryBytes() / (1024.0 * 1024.0);

        // Ten seconds of all twelve, offline so that every stream is read in full.
        p.setNonRealtime (true);
        for (int pad = 0; pad < numPads; ++pad)
            p.getSoundboard().triggerPad (pad);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < (int)(10.0 * rate / block); ++b)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
        }
        playingRss = residentMegabytes();
        starved = p.getSoundboard().getStarvedSamples();
    }

    // The next start: the stored set is opened after the processor is built.
    const auto restart = std::chrono::steady_clock::now();
    double builtMs = 0.0, openMs = 0.0, preparedMs = 0.0;
    int reopened = 0;
    {
        MivoraAudioProcessor p;
        builtMs = millisecondsSince (restart);
        p.prepareToPlay (rate, block);
        preparedMs = millisecondsSince (restart);
        while (p.getSoundboard().isLoadingPadSet() && millisecondsSince (restart) < 60000.0)
            juce::Thread::sleep (1);
        openMs = millisecondsSince (restart);
        for (int pad = 0; pad < numPads; ++pad)
            reopened += p.getSoundboard().isPadLoaded (pad) ? 1 : 0;
    }

    std::printf ("pad-load       twelve %d-minute %.1f kHz stereo WAV pads at %.0f/%d\n", fileSeconds / 60,
                 fileRate / 1000.0, rate, block);
    std::printf ("  loading the twelve files: %.1f ms; pad buffers %.1f MB; resident memory %+.1f MB over the empty "
                 "processor after loading, %+.1f MB after 10 s of all twelve playing (%lld samples starved)\n",
                 loadMs, bufferMegabytes, loadedRss - emptyRss, playingRss - emptyRss, (long long)starved);
    std::printf ("  restart with the stored set: processor built in %.1f ms, prepared at %.1f ms, %d pads open at "
                 "%.1f ms\n",
                 builtMs, preparedMs, reopened, openMs);
    std::printf ("  resident: %.1f MB before the processors, %.1f MB peak over the whole run\n", startRss,
                 peakResidentMegabytes());
    folder.deleteRecursively();
}

// Controller events find their learned bindings through an index: the block with 40 events must cost
// the same whether the bindings file holds 2 bindings or 34,000 (about what its size cap allows).
// The bindings move level and amount parameters only, so the sound's own cost stays the same.
void timeMidiBindings (double seconds, const Setting& setting)
{
    const char* targets[] = {"control_gain_db",
                             "global_input_gain_db",
                             "global_output_gain_db",
                             "character_low_gain",
                             "character_mid_gain",
                             "character_high_gain",
                             "character_gain_db",
                             "atmosphere_gain_db",
                             "atmosphere_reverb_amount",
                             "atmosphere_delay_amount",
                             "power_amount",
                             "power_gain_db",
                             "motion_amount",
                             "motion_gain_db",
                             "stage_megaphone_amount",
                             "stage_telephone_amount",
                             "stage_chipmunk_amount",
                             "stage_spooky_amount",
                             "instrument_volume",
                             "instrument_eq_band0_gain",
                             "instrument_eq_band3_gain",
                             "instrument_eq_band6_gain",
                             "pitcher_correction_amount",
                             "control_deesser_amount"};
    constexpr int numTargets = (int)(sizeof (targets) / sizeof (targets[0]));
    const int numBlocks = seconds > 0.0 ? std::max (1, (int)(seconds * setting.rate / setting.block)) : 2000;
    const double blockPeriod = setting.block / setting.rate;

    for (const int count : {2, 34000})
    {
        juce::Array<juce::var> entries;
        for (int i = 0; i < count; ++i)
        {
            MidiBinding binding;
            binding.channel = i % 17;
            binding.ccOrNote = (i / 17) % 128;
            binding.paramID = targets[(i * 7) % numTargets];
            entries.add (MidiLearnEngine::bindingToVar (binding));
        }
        const auto file = MidiLearnEngine::getBindingsFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText (juce::JSON::toString (juce::var (entries), true));

        // The engine reads the file as the processor is made, and hands its index over at the first block.
        const auto processor = std::make_unique<MivoraAudioProcessor>();
        processor->prepareToPlay (setting.rate, setting.block);
        const auto voice = makeVoice (setting.rate, numBlocks * setting.block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        Timing timing (setting.rate);
        timeRun (
            timing, voice, setting.block,
            [&] (int block)
            {
                midi.clear();
                for (int e = 0; e < 40; ++e)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1 + (block + e) % 16, (block * 40 + e) % 128,
                                                                       (block + 3 * e) % 128),
                                   e * setting.block / 40); // spread over the block, whatever its size
            },
            [&] (juce::AudioBuffer<float>& block) { processor->processBlock (block, midi); });

        auto sorted = timing.blockSeconds;
        std::sort (sorted.begin(), sorted.end());
        std::printf ("midi-bindings  %5d bindings, 40 controller events a block at %.0f/%d (period %.2f ms): median "
                     "%.3f ms, 99.9%% %.3f ms, worst %.3f ms (%.1f %% of the period), first block %.3f ms\n",
                     count, setting.rate, setting.block, 1000.0 * blockPeriod, 1000.0 * sorted[sorted.size() / 2],
                     1000.0 * sorted[std::min (sorted.size() - 1, (size_t)(0.999 * (double)sorted.size()))],
                     1000.0 * sorted.back(), timing.blockShare (1.0, blockPeriod),
                     1000.0 * timing.blockSeconds.front());
        std::fflush (stdout);
        file.deleteFile();
    }
}
} // namespace

void printUsage()
{
    std::printf ("Usage: MivoraBench [options] [scenario ...] [write-presets] [worst-blocks] [editor-at-rest] [midi-bindings] [pad-load]\n"
                 "Measures the CPU time of each scenario at several rates and block sizes, beside the LADSPA peer\n"
                 "chain. Without scenarios, runs them all and times preset writes. worst-blocks with scenarios\n"
                 "gives those scenarios' worst blocks (full-voice's without).\n\n"
                 "Options:\n"
                 "  --seconds S        audio seconds rendered per measurement (0.01 to 3600)\n"
                 "  --only RATE/BLOCK  every part of the run at this one setting, e.g. 48000/512 (rate 8000 to\n"
                 "                     384000 Hz, block 1 to 8192 samples; also for --render and --compare)\n"
                 "  --no-peer          skip the peer chain\n"
                 "  --vst3             named scenarios and worst-blocks through the built VST3, as a host calls it\n"
                 "  --render DIR       write each scenario's render to DIR instead of timing\n"
                 "  --compare DIR      compare each scenario's render with those in DIR\n"
                 "  -h, --help         this text\n\n"
                 "Scenarios:\n");
    for (const auto& s : scenarios())
        std::printf ("  %s\n", s.name);
}

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            printUsage();
            return 0;
        }
    juce::String problem;
    const auto parsed = parseOptions (std::vector<juce::String> (argv + 1, argv + argc), problem);
    if (!parsed)
    {
        std::fprintf (stderr, "MivoraBench: %s (--help lists the options and scenarios)\n", problem.toRawUTF8());
        return 2;
    }
    const auto& options = *parsed;

    // Per-user files (quality mode, soundboard, bindings) go to a throw-away HOME: the bench
    // neither reads a user's settings, which would change what it measures, nor overwrites them.
    char pattern[] = "/tmp/mivora-bench-home-XXXXXX";
    const char* home = ::mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    ::setenv ("HOME", home, 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    // The benchmark measures audio, not the network.
    ::setenv ("MIVORA_UPDATE_SERVICE_URL", "http://127.0.0.1:9/functions/v1", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto& only = options.only;
        const double seconds = options.seconds;
        const bool everything = options.everything();
        auto wanted = options.scenarios;
        if (everything)
            for (const auto& s : scenarios())
                wanted.push_back (&s);

        const auto folder = [] (const juce::String& path)
        { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };

        if (options.renderDir.isNotEmpty())
        {
            result = renderAll (folder (options.renderDir), wanted, only);
        }
        else if (options.compareDir.isNotEmpty())
        {
            result = compareAll (folder (options.compareDir), wanted, only);
        }
        else
        {
            // The measurements made at one setting take the common one unless --only names another.
            const auto single = only.value_or (Setting{48000.0, 512});
            const auto worstSettings = settingsFor (worstBlockSettings, only);
            if (options.writePresets || everything)
                writePresets();
            // Named scenarios with worst-blocks: their worst blocks in place of their ratios.
            if (options.worstBlocks && !wanted.empty())
            {
                for (const auto* s : wanted)
                    worstBlocks (s, worstSettings, seconds, options.throughVst3);
                wanted.clear();
            }
            else if (options.worstBlocks || everything)
            {
                // A host calls through the VST3 wrapper: the whole run measures both ways.
                if (!options.throughVst3)
                    worstBlocks (findScenario ("full-voice"), worstSettings, seconds, false);
                if (options.throughVst3 || everything)
                {
                    worstBlocks (findScenario ("full-voice"), worstSettings, seconds, true);
                    worstBlocks (findScenario ("idle"), worstSettings, seconds, true);
                }
            }
            if (options.editorAtRest || everything)
                editorAtRest (single);
            if (options.midiBindings || everything)
                timeMidiBindings (seconds, single);
            if (options.padLoad || everything)
                padLoad (single);

            if (!wanted.empty())
            {
                std::printf ("scenario        rate/block  CPU time per audio time        block cost as %% of its "
                             "period   ratio to the LADSPA peer chain\n");
                if (options.withPeer)
                    std::printf ("peer chain: LSP gate, compressor, 16-band equaliser (5 bands on) and limiter; TAP "
                                 "de-esser (x2), reverberator and stereo echo; SWH higher-quality pitch scaler "
                                 "(x2)\n");
                for (const auto* s : wanted)
                    for (const auto& setting : settingsFor (s->settings, only))
                        measure (*s, setting, seconds, options.withPeer, options.throughVst3);
                // The whole run measures the scenarios a host can run through the VST3 as well.
                if (everything)
                    for (const auto* s : wanted)
                        if (!s->standalone && !s->beforeBlock)
                            for (const auto& setting : settingsFor (s->settings, only))
                                measure (*s, setting, seconds, options.withPeer, true);
            }
        }
    }

    juce::File (home).deleteRecursively();
    return result;
}
