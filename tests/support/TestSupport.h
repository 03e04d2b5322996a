#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

class MivoraAudioProcessor;

namespace test
{
// ---- signals -----------------------------------------------------------------
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 0.5f,
                         double phase = 0.0);
std::vector<float> impulse (int numSamples, int position = 0, float amplitude = 1.0f);
std::vector<float> dc (int numSamples, float value);
std::vector<float> noise (int numSamples, float amplitude = 0.5f, int seed = 1);
// Pink (1/f) noise scaled to the given RMS level in dBFS.
std::vector<float> pinkNoise (int numSamples, float rmsLevelDb, int seed = 1);
// A voice-like tone: fundamental plus decaying harmonics up to Nyquist.
std::vector<float> harmonicTone (double f0, double sampleRate, int numSamples, float amplitude = 0.5f,
                                 int harmonics = 12);

// Stereo buffer with the same signal on both channels.
juce::AudioBuffer<float> toStereo (const std::vector<float>& mono);
std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch, int start = 0, int length = -1);

// ---- measurements ------------------------------------------------------------
float peakDb (const std::vector<float>& x, int start = 0, int length = -1);
float rmsDb (const std::vector<float>& x, int start = 0, int length = -1);
// x through an 8th-order Butterworth high-pass at 6 kHz: what a click or a step leaves above a low tone.
std::vector<float> aboveSixKilohertz (const std::vector<float>& x, double sampleRate);
// RMS in dBFS above 6 kHz over a window.
float highBandDb (const std::vector<float>& x, double sampleRate, int start, int length);
// Writes data as a WAV file (replacing any file there); false when it could not.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& data, double sampleRate, int bitsPerSample);
// Longest run of exact zeros in x from start on: a gap in the sound.
int longestZeroRun (const std::vector<float>& x, int start = 0);
// Level of one frequency component in dB re. a full-scale sine amplitude of 1 (Goertzel).
float levelAtDb (const std::vector<float>& x, double frequency, double sampleRate, int start = 0, int length = -1);
// Fundamental frequency by autocorrelation with parabolic refinement.
double fundamentalHz (const std::vector<float>& x, double sampleRate, double minHz = 50.0, double maxHz = 2000.0,
                      int start = 0, int length = -1);
// Index of the sample with the largest magnitude (the first of equals): where an impulse came out.
int argMaxAbs (const std::vector<float>& x);
// Delay of y relative to x in samples, by cross-correlation (search 0..maxLag).
int delayByCorrelation (const std::vector<float>& x, const std::vector<float>& y, int maxLag);
bool allFinite (const juce::AudioBuffer<float>& buffer);
bool allFinite (const std::vector<float>& x);

// ---- processor helpers ---------------------------------------------------------
// A processor as the plug-in (false) or the standalone application (true) creates it.
std::unique_ptr<MivoraAudioProcessor> createProcessor (bool standalone);
// Sets a parameter in natural units through the tree, as a preset or binding would.
void setParam (MivoraAudioProcessor& p, const juce::String& id, float naturalValue);
// Switches off the modules a test does not look at: Control, Character, Atmosphere,
// Power, Motion and the Pitcher.
void neutralise (MivoraAudioProcessor& p);
// Serves the message thread for a while, e.g. for what the processor tells the host from there.
void runMessageLoop (int milliseconds);
// Serves the message thread until the condition holds (true) or the timeout has passed (false):
// a test waits only as long as it must, and a slow build on a busy machine still gets its time.
template <typename Condition>
bool waitUntil (Condition&& condition, int timeoutMilliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMilliseconds;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        runMessageLoop (2);
    }
    return true;
}
// Runs the processor over a stereo signal in blocks of blockSize; returns the output.
juce::AudioBuffer<float> render (MivoraAudioProcessor& p, const juce::AudioBuffer<float>& input, int blockSize);

// A fresh per-user folder for one test: clears HOME's settings folder on construction.
struct CleanUserFolder
{
    CleanUserFolder();
    ~CleanUserFolder();
    juce::File folder;
};

// The kernel's own short write, as on a full disk: while this lives, no file of this process may
// grow past `bytes` (0: no write adds anything), so a write across the limit stops short and the
// next one fails.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    rlimit saved = {};
    void (*previousHandler) (int) = nullptr;
};
// ---- helper processes ----------------------------------------------------------
// This test binary again, running only the named test, with the extra environment (this one's
// own display choice left out) and its report kept off this one's output. -1 when it cannot start.
pid_t spawnThisTest (const std::string& testName, const std::map<std::string, std::string>& environment);

} // namespace test
