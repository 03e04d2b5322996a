// Runs the processor over a voice under named settings and prints what it costs, beside the
// chain of standard Linux plug-ins a user would otherwise stack for the same job.
//
//   MivoraBench                       every scenario at 48 kHz / 512 and 96 kHz / 64 (where it runs there)
//   MivoraBench full-voice idle       the named scenarios only
//   MivoraBench --seconds 20          longer runs (by default 5 s, and at least 2000 blocks)
//   MivoraBench --only 48000/512      one rate and block size (any, also one a scenario does not list)
//   MivoraBench --no-peer             without the plug-in chain beside it
//   MivoraBench --render DIR          writes every scenario's output to DIR as float WAV files
//   MivoraBench --compare DIR         renders again and prints the largest difference against DIR
//   MivoraBench write-presets         time to save 240 user presets through the per-user writer
//   MivoraBench pad-load              memory and load time of twelve five-minute pads
//
// Times are the processing thread's own CPU time, so other load on the machine does not count;
// the worst block still catches the odd hiccup of a shared machine, the 99.9th percentile
// shows what the processing itself costs at its peaks.
#include "BenchScenarios.h"
#include "PeerChain.h"
#include "RenderCompare.h"
#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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

void measure (const Scenario& s, const Setting& setting, double seconds, bool withPeer)
{
    auto processor = makeProcessor (s, setting);
    // Enough blocks by default that the 99.9th percentile is not simply the worst block.
    const int numBlocks = seconds > 0.0 ? std::max (1, (int)(seconds * setting.rate / setting.block))
                                        : std::max (2000, (int)(5.0 * setting.rate / setting.block));
    const auto voice = makeVoice (setting.rate, numBlocks * setting.block);
    const double blockPeriod = setting.block / setting.rate;
    juce::MidiBuffer midi;

    const auto triggers = [&] (int index)
    {
        if (s.beforeBlock && index % blocksBetweenTriggers == 0)
            s.beforeBlock (*processor);
    };
    const auto ours = [&] (juce::AudioBuffer<float>& block)
    {
        midi.clear();
        processor->processBlock (block, midi);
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

    std::printf ("%-15s %6.0f/%-4d  RTF %.4f = %5.2f %% of a core   99.9%% block %6.2f %%   worst %6.2f %%", s.name,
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

int renderAll (const juce::File& folder, const std::vector<const Scenario*>& wanted)
{
    if (!folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    int failures = 0;
    for (const auto* s : wanted)
        for (const auto& setting : s->settings)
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
int compareAll (const juce::File& folder, const std::vector<const Scenario*>& wanted)
{
    constexpr float limitDb = -100.0f;
    int failures = 0;
    for (const auto* s : wanted)
        for (const auto& setting : s->settings)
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
        PresetJson::writeArrayFile (file.getFile(), presets, masterPresetToVar);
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
void padLoad()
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

    constexpr double rate = 48000.0;
    constexpr int block = 512;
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

    std::printf ("pad-load       twelve %d-minute %.1f kHz stereo WAV pads at %.0f kHz\n", fileSeconds / 60,
                 fileRate / 1000.0, rate / 1000.0);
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
} // namespace

int main (int argc, char** argv)
{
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
        double seconds = 0.0;
        juce::String only;
        bool withPeer = true;
        juce::String renderDir, compareDir;
        std::vector<const Scenario*> wanted;
        bool timeWrites = false;
        bool timePadLoad = false;
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            if (arg == "--seconds" && i + 1 < argc)
                seconds = std::max (0.01, std::atof (argv[++i]));
            else if (arg == "--only" && i + 1 < argc)
                only = argv[++i];
            else if (arg == "--no-peer")
                withPeer = false;
            else if (arg == "--render" && i + 1 < argc)
                renderDir = argv[++i];
            else if (arg == "--compare" && i + 1 < argc)
                compareDir = argv[++i];
            else if (arg == "write-presets")
                timeWrites = true;
            else if (arg == "pad-load")
                timePadLoad = true;
            else if (const auto* s = findScenario (arg))
                wanted.push_back (s);
            else
            {
                std::fprintf (stderr, "unknown scenario or option: %s\n", argv[i]);
                result = 2;
            }
        }
        if (wanted.empty() && !timeWrites && !timePadLoad)
            for (const auto& s : scenarios())
                wanted.push_back (&s);

        const auto folder = [] (const juce::String& path)
        { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };

        if (result == 0 && renderDir.isNotEmpty())
        {
            result = renderAll (folder (renderDir), wanted);
        }
        else if (result == 0 && compareDir.isNotEmpty())
        {
            result = compareAll (folder (compareDir), wanted);
        }
        else if (result == 0)
        {
            if (timeWrites || wanted.size() == scenarios().size())
                writePresets();
            if (timePadLoad || wanted.size() == scenarios().size())
                padLoad();
        }
        if (result == 0 && renderDir.isEmpty() && compareDir.isEmpty() && !wanted.empty())
        {
            std::printf ("scenario        rate/block  CPU time per audio time        block cost as %% of its period"
                         "   ratio to the LADSPA peer chain\n");
            if (withPeer)
                std::printf ("peer chain: LSP gate, compressor, 16-band equaliser (5 bands on) and limiter; TAP "
                             "de-esser (x2), reverberator and stereo echo; SWH higher-quality pitch scaler (x2)\n");
            // --only also measures at a rate and block size a scenario does not list.
            const Setting chosen{only.upToFirstOccurrenceOf ("/", false, false).getDoubleValue(),
                                 only.fromFirstOccurrenceOf ("/", false, false).getIntValue()};
            for (const auto* s : wanted)
            {
                if (only.isNotEmpty())
                {
                    if (chosen.rate > 0.0 && chosen.block > 0)
                        measure (*s, chosen, seconds, withPeer);
                    continue;
                }
                for (const auto& setting : s->settings)
                    measure (*s, setting, seconds, withPeer);
            }
        }
    }

    juce::File (home).deleteRecursively();
    return result;
}
