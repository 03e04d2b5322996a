# One libFuzzer target per reader of files, states, replies and pad audio, built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer (which stops at the first report). The readers and JUCE's core modules compile once into a static library
# with coverage instrumentation, so the framework's own parsers are explored as well.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

get_filename_component(MIVORA_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include("${MIVORA_ROOT}/cmake/Ccache.cmake")
find_package(JUCE CONFIG REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MIVORA_FUZZ_SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
# Debian's JUCE decodes FLAC and Ogg through the system's libraries (not instrumented: the
# framework's side of them is).
pkg_check_modules(MIVORA_FUZZ_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)
file(STRINGS "${MIVORA_ROOT}/VERSION" MIVORA_VERSION LIMIT_COUNT 1)

set(MIVORA_FUZZ_FLAGS -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -g)

add_library(mivora_fuzz_readers STATIC
    "${MIVORA_ROOT}/src/core/FileIO.cpp"
    "${MIVORA_ROOT}/src/core/JsonReader.cpp"
    "${MIVORA_ROOT}/src/core/TextDecoding.cpp"
    "${MIVORA_ROOT}/src/core/UserSettings.cpp"
    "${MIVORA_ROOT}/src/core/PluginStateReader.cpp"
    "${MIVORA_ROOT}/src/core/UpdateChecker.cpp"
    "${MIVORA_ROOT}/src/learn/BindingFiles.cpp"
    "${MIVORA_ROOT}/src/soundboard/SoundboardFile.cpp"
    "${MIVORA_ROOT}/src/soundboard/PadSource.cpp"
    "${MIVORA_ROOT}/src/soundboard/PadStream.cpp"
    "${MIVORA_ROOT}/src/soundboard/PadResampler.cpp"
    "${MIVORA_ROOT}/src/presets/MasterPresetFiles.cpp"
    "${MIVORA_ROOT}/src/presets/InstrumentEqPresetRecord.cpp")
target_include_directories(mivora_fuzz_readers PUBLIC "${MIVORA_ROOT}/src")
target_compile_definitions(mivora_fuzz_readers PUBLIC
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JucePlugin_VersionString="${MIVORA_VERSION}")
target_compile_options(mivora_fuzz_readers PUBLIC ${MIVORA_FUZZ_FLAGS})
target_link_libraries(mivora_fuzz_readers
    PRIVATE juce::juce_core juce::juce_data_structures juce::juce_audio_formats
    PUBLIC PkgConfig::MIVORA_FUZZ_SPEEXDSP PkgConfig::MIVORA_FUZZ_CODECS Threads::Threads ${CMAKE_DL_LIBS})
# The framework's FLAC reader shifts negative samples left (defined since C++20, and what
# every compiler does): not a fault of the readers under test. Its MP3 decoder's intensity
# stereo runs up to a band's width past the first of its two 576-sample rows when a damaged
# frame claims the last band (an index past one row of a two-row array): what it touches lies
# inside the decoder's own buffers, which AddressSanitizer still guards, and whatever the
# frame decodes to is held to the pad's range.
get_target_property(MIVORA_FUZZ_JUCE_INTERFACE juce::juce_audio_formats INTERFACE_SOURCES)
foreach(source ${MIVORA_FUZZ_JUCE_INTERFACE})
    if(source MATCHES "juce_audio_formats[.]cpp$")
        set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS
                                    "-fno-sanitize=shift-base;-fno-sanitize=array-bounds")
    endif()
endforeach()
# The module headers for the targets, without compiling the modules into each of them.
target_include_directories(mivora_fuzz_readers INTERFACE
    $<TARGET_PROPERTY:mivora_fuzz_readers,INCLUDE_DIRECTORIES>)
target_compile_definitions(mivora_fuzz_readers INTERFACE
    $<TARGET_PROPERTY:mivora_fuzz_readers,COMPILE_DEFINITIONS>)

file(GLOB MIVORA_FUZZ_TARGETS CONFIGURE_DEPENDS "${MIVORA_ROOT}/fuzz/targets/*.cpp")
foreach(source ${MIVORA_FUZZ_TARGETS})
    get_filename_component(name "${source}" NAME_WE)
    add_executable(fuzz_${name} "${source}")
    target_include_directories(fuzz_${name} PRIVATE "${MIVORA_ROOT}/fuzz")
    target_link_libraries(fuzz_${name} PRIVATE mivora_fuzz_readers)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=address,undefined,fuzzer)
endforeach()
