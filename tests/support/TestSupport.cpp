/*
 * Test helpers that build signals, measure levels, pitch and delay, and drive a
 * MivoraAudioProcessor block by block. Signal builders return mono float vectors, and toStereo and
 * channel convert between those and stereo buffers. peakDb, rmsDb, levelAtDb and fundamentalHz
 * clamp their window through range, so start and length may overshoot. render feeds a buffer
 * through processBlock in place, after createProcessor, setParam and neutralise have prepared the
 * processor. CleanUserFolder and FileSizeLimit change the file system or process limits for a
 * test's lifetime, and spawnThisTest starts this binary again for a single test.
 */
#include "support/TestSupport.h"

#include "processor/MivoraAudioProcessor.h"
#include "core/UserSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <random>

namespace test
{
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude, double phase)
{
    std::vector<float> x ((size_t)numSamples);
    // w is the phase step per sample: 1 kHz at 48 kHz gives about 0.1309 rad.
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    for (int i = 0; i < numSamples; ++i)
        x[(size_t)i] = amplitude * (float)std::sin (w * i + phase);
    return x;
}

std::vector<float> impulse (int numSamples, int position, float amplitude)
{
    std::vector<float> x ((size_t)numSamples, 0.0f);
    // A position outside the buffer gives pure silence rather than an error.
    if (position >= 0 && position < numSamples)
        x[(size_t)position] = amplitude;
    return x;
}

std::vector<float> dc (int numSamples, float value)
{
    return std::vector<float> ((size_t)numSamples, value);
}

std::vector<float> noise (int numSamples, float amplitude, int seed)
{
    // A fixed seed makes the sequence repeat from run to run with the same standard library.
    std::mt19937 rng ((unsigned)seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> x ((size_t)numSamples);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

std::vector<float> pinkNoise (int numSamples, float rmsLevelDb, int seed)
{
    // Paul Kellet's economy filter over white noise: within 0.5 dB of -3 dB per octave across
    // the audio band.
    const auto white = noise (numSamples, 1.0f, seed);
    std::vector<float> x ((size_t)numSamples);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = white[i];
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        x[i] = (float)(b0 + b1 + b2 + w * 0.1848);
    }
    // The gain moves the measured RMS onto the target: a filter output at -5 dB and a target of
    // -20 dB give 10^(-15/20), about 0.178.
    const float gain = std::pow (10.0f, (rmsLevelDb - rmsDb (x)) / 20.0f);
    for (auto& v : x)
        v *= gain;
    return x;
}

std::vector<float> harmonicTone (double f0, double sampleRate, int numSamples, float amplitude, int harmonics)
{
    std::vector<float> x ((size_t)numSamples, 0.0f);
    double norm = 0.0;
    // Harmonics at or above 0.45 of the rate are dropped, and norm sums 1/h over those kept, so
    // the amplitudes add up to amplitude and the peak cannot exceed it. 200 Hz at 48 kHz keeps all
    // 12, norm is about 3.103, and an amplitude of 0.5 gives the fundamental 0.161.
    for (int h = 1; h <= harmonics && f0 * h < sampleRate * 0.45; ++h)
        norm += 1.0 / h;
    for (int h = 1; h <= harmonics && f0 * h < sampleRate * 0.45; ++h)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * f0 * h / sampleRate;
        for (int i = 0; i < numSamples; ++i)
            x[(size_t)i] += (float)(amplitude * std::sin (w * i) / (h * norm));
    }
    return x;
}

juce::AudioBuffer<float> toStereo (const std::vector<float>& mono)
{
    juce::AudioBuffer<float> b (2, (int)mono.size());
    for (int ch = 0; ch < 2; ++ch)
        b.copyFrom (ch, 0, mono.data(), (int)mono.size());
    return b;
}

std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch, int start, int length)
{
    // A negative length means the rest of the channel from start; start and length must lie inside
    // the buffer.
    if (length < 0)
        length = buffer.getNumSamples() - start;
    const float* p = buffer.getReadPointer (ch, start);
    return std::vector<float> (p, p + length);
}

static void range (const std::vector<float>& x, int& start, int& length)
{
    // start is clamped into 0..size, and an overlong or negative length shrinks to what is left.
    // For 100 samples, start 90 with length 20 gives length 10, and start 150 gives start 100 with
    // length 0.
    start = juce::jlimit (0, (int)x.size(), start);
    if (length < 0 || start + length > (int)x.size())
        length = (int)x.size() - start;
}

float peakDb (const std::vector<float>& x, int start, int length)
{
    range (x, start, length);
    float peak = 0.0f;
    for (int i = start; i < start + length; ++i)
        peak = std::max (peak, std::abs (x[(size_t)i]));
    // An empty or silent window gives -200 dB instead of the log of zero; a peak of 0.5 gives
    // about -6.02 dB.
    return peak <= 0.0f ? -200.0f : 20.0f * std::log10 (peak);
}

float rmsDb (const std::vector<float>& x, int start, int length)
{
    range (x, start, length);
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double)x[(size_t)i] * x[(size_t)i];
    // Squares are summed in double; a sine of amplitude 1 has RMS 0.707, about -3.01 dB.
    const double rms = length > 0 ? std::sqrt (sum / length) : 0.0;
    return rms <= 0.0 ? -200.0f : (float)(20.0 * std::log10 (rms));
}

std::vector<float> aboveSixKilohertz (const std::vector<float>& x, double sampleRate)
{
    // The 8th-order design comes back as cascaded stages. Each stage runs over the whole copy in
    // turn, starting from zero state, so the start of y carries the filters' settling.
    auto coefficients =
        juce::dsp::FilterDesign<float>::designIIRHighpassHighOrderButterworthMethod (6000.0f, sampleRate, 8);
    std::vector<juce::dsp::IIR::Filter<float>> filters;
    for (auto& c : coefficients)
        filters.emplace_back (c);
    std::vector<float> y (x);
    for (auto& f : filters)
        for (auto& v : y)
            v = f.processSample (v);
    return y;
}

float highBandDb (const std::vector<float>& x, double sampleRate, int start, int length)
{
    // The whole signal is filtered before the window is cut, so the window sees filters already
    // settled by the samples before it.
    return rmsDb (aboveSixKilohertz (x, sampleRate), start, length);
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& data, double sampleRate, int bitsPerSample)
{
    // The old file goes first because a JUCE file stream writes after any existing content.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int)data.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer now owns the stream. Releasing it only once a writer exists lets the unique_ptr
    // delete the stream when creation fails, and the writer's destructor completes the file on
    // return.
    stream.release();
    return writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
}

int longestZeroRun (const std::vector<float>& x, int start)
{
    int longest = 0, run = 0;
    for (size_t i = (size_t)std::max (0, start); i < x.size(); ++i)
    {
        // Only exact 0.0f counts, so any tiny residue breaks a run. {1, 0, 0, 1, 0} gives 2, and a
        // negative start reads from 0.
        run = x[i] == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

float levelAtDb (const std::vector<float>& x, double frequency, double sampleRate, int start, int length)
{
    range (x, start, length);
    // Hann-windowed single-bin DFT; the window's coherent gain of 0.5 is divided out.
    double re = 0.0, im = 0.0;
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    for (int n = 0; n < length; ++n)
    {
        // Symmetric Hann window. The amplitude below is 2|X| over the window sum of 0.5·length, so
        // a sine of amplitude 1 at the probed frequency reads about 0 dB.
        const double win = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (length - 1));
        const double v = x[(size_t)(start + n)] * win;
        re += v * std::cos (w * n);
        im -= v * std::sin (w * n);
    }
    const double amplitude = 2.0 * std::sqrt (re * re + im * im) / (0.5 * length);
    return amplitude <= 0.0 ? -200.0f : (float)(20.0 * std::log10 (amplitude));
}

double fundamentalHz (const std::vector<float>& x, double sampleRate, double minHz, double maxHz, int start, int length)
{
    range (x, start, length);
    // Lags span one period of maxHz to one of minHz, at most half the window: at 48 kHz with
    // 50..2000 Hz that is 24 to 960 samples. A minLag of at least 2 and r's maxLag + 2 entries
    // keep lag − 1 and lag + 1 readable.
    const int minLag = std::max (2, (int)(sampleRate / maxHz));
    const int maxLag = std::min (length / 2, (int)(sampleRate / minHz));
    std::vector<double> r ((size_t)maxLag + 2, 0.0);
    // n is small enough that start + i + lag stays inside the window for every lag up to maxLag +
    // 1.
    const int n = length - maxLag - 1;
    double energy = 0.0;
    for (int i = 0; i < n; ++i)
        energy += (double)x[(size_t)(start + i)] * x[(size_t)(start + i)];
    for (int lag = minLag - 1; lag <= maxLag + 1 && lag < (int)r.size(); ++lag)
    {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += (double)x[(size_t)(start + i)] * x[(size_t)(start + i + lag)];
        r[(size_t)lag] = s;
    }
    // The first peak that reaches 90 % of the best one avoids octave errors.
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t)lag]);
    // Silence or no positive correlation returns 0 Hz, as does a search that finds no qualifying
    // peak.
    if (best <= 0.0 || energy <= 0.0)
        return 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double a = r[(size_t)lag - 1], b = r[(size_t)lag], c = r[(size_t)lag + 1];
        if (b >= 0.9 * best && b >= a && b >= c)
        {
            const double denom = a - 2.0 * b + c;
            // Parabolic fit through three neighbours: a = 0.8, b = 1, c = 0.9 give a shift of
            // about 0.167, so lag 100 at 48 kHz reports about 479.2 Hz.
            const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
            return sampleRate / (lag + shift);
        }
    }
    return 0.0;
}

int delayByCorrelation (const std::vector<float>& x, const std::vector<float>& y, int maxLag)
{
    int bestLag = 0;
    double best = -1.0e300;
    // The sum is not normalised, so lags with a longer overlap weigh more. Strict > keeps the
    // smallest of equal lags, and a negative maxLag returns 0.
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double s = 0.0;
        for (size_t i = 0; i + (size_t)lag < y.size() && i < x.size(); ++i)
            s += (double)x[i] * y[i + (size_t)lag];
        if (s > best)
        {
            best = s;
            bestLag = lag;
        }
    }
    return bestLag;
}

bool allFinite (const std::vector<float>& x)
{
    // NaN and both infinities fail.
    for (auto v : x)
        if (!std::isfinite (v))
            return false;
    return true;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

std::unique_ptr<MivoraAudioProcessor> createProcessor (bool standalone)
{
    // The processor's constructor reads this wrapper type; resetting it straight after keeps later
    // processors from inheriting the standalone setting.
    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_Undefined);
    auto p = std::make_unique<MivoraAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

void setParam (MivoraAudioProcessor& p, const juce::String& id, float naturalValue)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    // An unknown id stops a debug build at the assertion and is ignored otherwise.
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (naturalValue));
}

void neutralise (MivoraAudioProcessor& p)
{
    // Each of these on/off parameters is set to 0, which switches it off.
    for (const auto* id :
         {"control_active", "character_active", "atmosphere_active", "power_active", "motion_active", "pitcher_active"})
        setParam (p, id, 0.0f);
}

} // namespace test

namespace juce
{
// The framework's own message pump (it has no public one without modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test
{
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    // With nothing pending the loop sleeps 1 ms instead of spinning, and it returns only after the
    // full time.
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

int argMaxAbs (const std::vector<float>& x)
{
    int best = 0;
    // Starts from index 0, so an empty vector gives 0 and equal magnitudes keep the first.
    for (int i = 1; i < (int)x.size(); ++i)
        if (std::abs (x[(size_t)i]) > std::abs (x[(size_t)best]))
            best = i;
    return best;
}

juce::AudioBuffer<float> render (MivoraAudioProcessor& p, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < out.getNumSamples(); pos += blockSize)
    {
        const int n = std::min (blockSize, out.getNumSamples() - pos);
        // The block refers to out's own channel memory from pos, so processBlock writes in place;
        // 1000 samples in blocks of 256 run as 256, 256, 256 and 232.
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), pos, n);
        // Cleared each block so MIDI the processor leaves behind does not reach the next call.
        midi.clear();
        p.processBlock (block, midi);
    }
    return out;
}

CleanUserFolder::CleanUserFolder() : folder (UserSettings::getUserSettingsFolder())
{
    // Removes what earlier tests left; the destructor removes what this test wrote.
    folder.deleteRecursively();
}

CleanUserFolder::~CleanUserFolder()
{
    folder.deleteRecursively();
}
pid_t spawnThisTest (const std::string& testName, const std::map<std::string, std::string>& extra)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::vector<std::string> arguments = {self.toStdString(), "--gtest_filter=" + testName};
    std::vector<std::string> environment;
    // Existing MIVORA_TEST_OWN_DISPLAY entries are dropped (rfind at 0 is a prefix test). The
    // extra entries come after, so a variable named there is passed again.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string (*e).rfind ("MIVORA_TEST_OWN_DISPLAY=", 0) != 0)
            environment.emplace_back (*e);
    for (const auto& [name, value] : extra)
        environment.push_back (name + "=" + value);

    // argv and envp point into the strings above, which must stay alive until posix_spawn has run.
    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int result = ::posix_spawn (&pid, self.toRawUTF8(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : -1;
}
FileSizeLimit::FileSizeLimit (rlim_t bytes)
{
    ::getrlimit (RLIMIT_FSIZE, &saved);
    // A write beyond the limit then fails with EFBIG instead of killing the process.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard limit stays as saved.
    auto limited = saved;
    limited.rlim_cur = bytes;
    ::setrlimit (RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit (RLIMIT_FSIZE, &saved);
    // The limit is restored before the handler, so no file is held to the lowered limit once
    // SIGXFSZ has its old handler back.
    std::signal (SIGXFSZ, previousHandler);
}
} // namespace test
