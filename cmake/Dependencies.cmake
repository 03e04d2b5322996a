# System libraries: Debian's JUCE decodes images and compressed audio through them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MIVORA_CODECS REQUIRED IMPORTED_TARGET
    libpng libjpeg zlib flac vorbis vorbisfile vorbisenc ogg libcurl)

# Noise suppression: the RNNoise network when its package could be obtained, otherwise
# SpeexDSP's suppressor. SpeexDSP is linked either way: its resampler takes the voice to the
# suppressor's 48 kHz at every other rate.
pkg_check_modules(MIVORA_SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
include(cmake/RNNoise.cmake)
if(MIVORA_RNNOISE_FOUND)
    set(MIVORA_DENOISER_BACKEND "rnnoise (WebAssembly module translated by wasm2c)")
    set(MIVORA_DENOISER_TARGET mivora_rnnoise)
    set(MIVORA_DENOISER_DEFINE MIVORA_DENOISER_RNNOISE=1)
else()
    set(MIVORA_DENOISER_BACKEND "speexdsp")
    set(MIVORA_DENOISER_TARGET "")
    set(MIVORA_DENOISER_DEFINE MIVORA_DENOISER_SPEEXDSP=1)
endif()
message(STATUS "MIVORA noise suppressor: ${MIVORA_DENOISER_BACKEND}")
# Read by the Makefile and the test scripts: a folder left on the fallback is configured again
# once the network can be built in.
if(MIVORA_RNNOISE_FOUND)
    set(MIVORA_NOISE_SUPPRESSOR rnnoise CACHE INTERNAL "")
else()
    set(MIVORA_NOISE_SUPPRESSOR speexdsp CACHE INTERNAL "")
endif()

# FFTW for the framework's FFT (pitch detection, linear-phase convolution): much faster than
# its portable fallback, so the worst block stays short at high sample rates.
pkg_check_modules(MIVORA_FFTW REQUIRED IMPORTED_TARGET fftw3f)
# Its thread-safe planner: transforms are planned on more than one thread.
find_library(MIVORA_FFTW_THREADS NAMES fftw3f_threads REQUIRED)

find_package(Threads REQUIRED)

add_library(mivora_system_libs INTERFACE)
target_link_libraries(mivora_system_libs INTERFACE
    PkgConfig::MIVORA_CODECS ${MIVORA_FFTW_THREADS} PkgConfig::MIVORA_FFTW ${MIVORA_DENOISER_TARGET} PkgConfig::MIVORA_SPEEXDSP Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(mivora_system_libs INTERFACE ${MIVORA_DENOISER_DEFINE})
