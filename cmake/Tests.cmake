# Tests link the plug-in's shared code, so JUCE and our sources compile once.
enable_testing()
find_package(GTest REQUIRED)

function(mivora_link_shared_code target)
    target_include_directories(${target} PRIVATE
        "${CMAKE_SOURCE_DIR}/src"
        $<TARGET_PROPERTY:MIVORA,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:MIVORA,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE MIVORA mivora_system_libs juce::juce_recommended_config_flags)
endfunction()

file(GLOB_RECURSE MIVORA_TEST_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/tests/*.cpp" "${CMAKE_SOURCE_DIR}/tests/*.h")
# A build made for some of the tests only (the scalar and the thread-sanitized runs of `make test`)
# compiles only the test files whose path below tests/ matches this expression, and
# tests/support/: most of the time of such a build goes into test files it would never run.
set(MIVORA_TEST_FILES "" CACHE STRING "Only the test files whose path below tests/ matches this, e.g. (dsp|chain)/")
if(MIVORA_TEST_FILES)
    list(FILTER MIVORA_TEST_SOURCES INCLUDE REGEX "/tests/(support/|${MIVORA_TEST_FILES})")
endif()

add_executable(MivoraTests ${MIVORA_TEST_SOURCES})
mivora_link_shared_code(MivoraTests)
pkg_check_modules(MIVORA_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(MivoraTests PRIVATE GTest::gtest PkgConfig::MIVORA_X11)
target_include_directories(MivoraTests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
# The host and bench tests load the built plug-in bundle, the quit test starts the application.
# The partial builds run none of them.
if(NOT MIVORA_TEST_FILES)
    add_dependencies(MivoraTests MIVORA_VST3 MIVORA_Standalone)
endif()
target_compile_definitions(MivoraTests PRIVATE
    MIVORA_VST3_PATH="$<TARGET_FILE_DIR:MIVORA_VST3>/../../../MIVORA.vst3"
    MIVORA_STANDALONE_PATH="$<TARGET_FILE:MIVORA_Standalone>")

# A failed assertion or a leak report of the framework (Debug builds) fails the test that printed it.
# Sanitized Debug code runs several times slower, so its tests get longer before they count as hung.
if(MIVORA_SANITIZERS)
    set(MIVORA_TEST_TIMEOUT 1200)
else()
    set(MIVORA_TEST_TIMEOUT 300)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/TestDiscovery.cmake")
mivora_discover_tests(MivoraTests ${MIVORA_TEST_TIMEOUT} "JUCE Assertion failure|Leaked objects detected")
