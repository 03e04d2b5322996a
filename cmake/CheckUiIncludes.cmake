# Run by CTest: cmake -DROOT=<source folder> -P CheckUiIncludes.cmake
# Fails, naming file and line, when a file under src/ui includes processor/MivoraAudioProcessor.h.
cmake_minimum_required(VERSION 3.22)

file(GLOB_RECURSE ui_files LIST_DIRECTORIES false "${ROOT}/src/ui/*")
set(found "")
foreach(file IN LISTS ui_files)
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    file(STRINGS "${file}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?MivoraAudioProcessor\\.h[\">]")
            string(APPEND found "  ${relative}:${number}: ${line}\n")
        endif()
    endforeach()
endforeach()

if(found)
    message(FATAL_ERROR "The interface must not include the processor's header:\n${found}")
endif()
