# A sanitizer build instruments everything it compiles, JUCE included, so findings carry whole
# stacks. `make test` runs the tests once more in such builds (build-asan/, build-tsan/).
set(MIVORA_SANITIZERS "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(MIVORA_SANITIZERS)
    add_compile_options(-fsanitize=${MIVORA_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${MIVORA_SANITIZERS})

    # A sanitized Debug build keeps Debug's checks (the framework's assertions and leak detector,
    # assert()) but is optimised lightly, as the sanitizers' own guides advise: at -O0 the sound
    # tests run several times slower and find nothing more. Line tables are all a report's stack
    # needs, and full debug information would double the build's size and link time. The framework
    # asks for -O0 and -g in Debug; these come after its flags, so they win.
    function(_mivora_sanitized_debug_flags)
        target_compile_options(juce_recommended_config_flags INTERFACE $<$<CONFIG:Debug>:-O1 -g1>
                                                                       $<$<CONFIG:RelWithDebInfo>:-g1>)
    endfunction()
    cmake_language(DEFER CALL _mivora_sanitized_debug_flags)
endif()
