# Our own sources build with warnings as errors. JUCE's module sources compile in the same
# targets with the framework's own flags, so the options go on our files, not on the targets.
option(MIVORA_WARNINGS_AS_ERRORS "Treat warnings in our own sources as errors" ON)

file(GLOB_RECURSE MIVORA_OWN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/*.cpp"
    "${CMAKE_SOURCE_DIR}/tests/*.cpp"
    "${CMAKE_SOURCE_DIR}/bench/*.cpp")

set(MIVORA_OWN_WARNING_FLAGS -Wall -Wextra)
if(MIVORA_WARNINGS_AS_ERRORS)
    list(APPEND MIVORA_OWN_WARNING_FLAGS -Werror)
endif()

set_source_files_properties(${MIVORA_OWN_SOURCES} PROPERTIES COMPILE_OPTIONS "${MIVORA_OWN_WARNING_FLAGS}")
