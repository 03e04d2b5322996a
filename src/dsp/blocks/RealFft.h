#pragma once

#include <juce_core/juce_core.h>

#include <complex>

// A real-input FFT of one power-of-two size on FFTW with buffers of its own. The framework's
// FFT plans its FFTW transforms for unaligned arrays, which leaves out FFTW's vector code; on
// aligned buffers the same transforms run several times faster. Plans are made in the
// constructor (never on the audio thread); forward() and inverse() neither allocate nor lock.
class RealFft final
{
public:
    // size: a power of two, at least 2. timeB holds at least roomB samples: a longer signal can
    // live there, of which forwardB transforms the first size.
    explicit RealFft (int size, int roomB = 0);
    ~RealFft();

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }
    int getRoomB() const noexcept { return roomB; }

    // The two real inputs and the spectra, each aligned for FFTW's vector code.
    float* timeA() noexcept { return realA; }
    float* timeB() noexcept { return realB; }
    std::complex<float>* spectrumA() noexcept { return binsA; }
    std::complex<float>* spectrumB() noexcept { return binsB; }

    // timeX -> spectrumX (unnormalised).
    void forwardA() noexcept;
    void forwardB() noexcept;
    // spectrumA -> timeA, unnormalised (the result is size times the inverse); spectrumA is
    // used as scratch.
    void inverseA() noexcept;

private:
    int size;
    int roomB;
    float* realA = nullptr;
    float* realB = nullptr;
    std::complex<float>* binsA = nullptr;
    std::complex<float>* binsB = nullptr;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealFft)
};
