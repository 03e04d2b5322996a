# Run by CTest: cmake -DROOT=<source folder> -P CheckIncludeLayers.cmake
# The code is layered and includes run one way only: each folder below may include our headers
# only from the folders listed beside it (its own included). Fails, naming file and line, on an
# include from anywhere else, such as a DSP module reaching up into a stage or a toolkit widget
# into a view.
cmake_minimum_required(VERSION 3.22)

# folder | the include prefixes it may use, separated by commas
set(layers
    "src/core|core/"
    "src/dsp/blocks|dsp/blocks/"
    "src/dsp/dynamics|dsp/blocks/,dsp/dynamics/"
    "src/dsp/filters|dsp/blocks/,dsp/filters/"
    "src/dsp/pitch|dsp/blocks/,dsp/pitch/"
    "src/dsp/space|dsp/blocks/,dsp/space/"
    "src/dsp/texture|dsp/blocks/,dsp/texture/"
    "src/dsp/motion|dsp/blocks/,dsp/pitch/,dsp/motion/"
    "src/dsp/instrument|core/,dsp/"
    "src/soundboard|core/,dsp/blocks/,soundboard/"
    "src/presets|core/,presets/"
    "src/chain|core/,dsp/,soundboard/,chain/"
    "src/learn|core/,soundboard/,learn/"
    "src/ui/toolkit|core/,learn/,soundboard/,ui/toolkit/"
    "src/ui/views|core/,learn/,presets/,soundboard/,processor/EditorContext.h,ui/")

set(found "")
foreach(layer IN LISTS layers)
    string(REPLACE "|" ";" parts "${layer}")
    list(GET parts 0 folder)
    list(GET parts 1 prefixes)
    string(REPLACE "," ";" allowed "${prefixes}")
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH relative "${ROOT}" "${file}")
        file(STRINGS "${file}" lines)
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            # Only our own headers: quoted, with a folder.
            if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+/[^\"]*)\"")
                set(included "${CMAKE_MATCH_1}")
                set(ok FALSE)
                foreach(prefix IN LISTS allowed)
                    string(FIND "${included}" "${prefix}" at)
                    if(at EQUAL 0)
                        set(ok TRUE)
                    endif()
                endforeach()
                if(NOT ok)
                    string(APPEND found "  ${relative}:${number}: ${line}\n")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(found)
    message(FATAL_ERROR "Includes against the layers:\n${found}")
endif()
