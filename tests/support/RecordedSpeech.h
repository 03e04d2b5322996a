#pragma once

#include <vector>

namespace test
{
// Recorded speech (the voice prompts of alsa-utils, a man's voice at 48 kHz), a few words with
// short pauses, resampled to sampleRate. pitch below 1 lowers the voice and slows it alike (a
// deeper voice). Empty when the recordings are missing.
std::vector<float> recordedSpeech (double sampleRate, double pitch = 1.0, int numWords = 2);
} // namespace test
