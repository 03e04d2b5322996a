# The framework's headers are most of what each of our files compiles: parse them once per
# target. The framework's own module sources configure the headers themselves, so they go without.
option(MIVORA_PRECOMPILED_HEADERS "Precompile the framework headers" ON)
if(NOT MIVORA_PRECOMPILED_HEADERS)
    return()
endif()

set(_mivora_pch "${CMAKE_SOURCE_DIR}/cmake/pch/JuceHeaders.h")
file(GLOB _juce_module_sources "${JUCE_MODULES_DIR}/*/juce_*.cpp" "${JUCE_MODULES_DIR}/*/juce_*.mm")
set_source_files_properties(${_juce_module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

target_precompile_headers(MIVORA PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${_mivora_pch}>")
target_precompile_headers(MivoraTests PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${_mivora_pch}>" "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>")
