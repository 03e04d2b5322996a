# The interface reaches the processor only through its context: no file under src/ui includes
# the processor's header. A test, so a stray include fails `make test`; a second test feeds the
# check a folder with such an include and expects it to fail.
set(_check "${CMAKE_SOURCE_DIR}/cmake/CheckUiIncludes.cmake")
add_test(NAME UiDoesNotIncludeTheProcessor
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${CMAKE_SOURCE_DIR}" -P "${_check}")

set(_stray "${CMAKE_BINARY_DIR}/ui-include-check")
file(WRITE "${_stray}/src/ui/views/Stray.cpp" "#include \"ui/views/Stray.h\"\n#  include \"processor/MivoraAudioProcessor.h\"\n")
add_test(NAME UiIncludeCheckCatchesTheProcessorHeader
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${_stray}" -P "${_check}")
# It must fail for the stray line itself, not for any reason a script can fail.
set_tests_properties(UiIncludeCheckCatchesTheProcessorHeader PROPERTIES
    PASS_REGULAR_EXPRESSION "src/ui/views/Stray.cpp:2: #  include .processor/MivoraAudioProcessor.h.")

# Every layer includes only from the layers below it (the table is in CheckIncludeLayers.cmake); a
# second test feeds the check a DSP block reaching up into a stage and a toolkit widget into a view.
set(_layers "${CMAKE_SOURCE_DIR}/cmake/CheckIncludeLayers.cmake")
add_test(NAME IncludesFollowTheLayers
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${CMAKE_SOURCE_DIR}" -P "${_layers}")
set(_upward "${CMAKE_BINARY_DIR}/include-layer-check")
file(WRITE "${_upward}/src/dsp/blocks/Stray.h" "#pragma once\n#include \"chain/SwitchFade.h\"\n")
file(WRITE "${_upward}/src/ui/toolkit/Stray.h" "#pragma once\n#include \"ui/views/MainView.h\"\n")
add_test(NAME IncludeLayerCheckCatchesAnUpwardInclude
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${_upward}" -P "${_layers}")
# Both strays must be named: each rule is checked, not only one of them.
set_tests_properties(IncludeLayerCheckCatchesAnUpwardInclude PROPERTIES
    PASS_REGULAR_EXPRESSION
    "src/dsp/blocks/Stray.h:2: #include .chain/SwitchFade.h..*src/ui/toolkit/Stray.h:2: #include .ui/views/MainView.h.")
