# A sanitizer build instruments everything it compiles, JUCE included, so findings carry whole
# stacks. `make test` runs the tests once more in such a build (Debug, in build-asan/).
set(MIVORA_SANITIZERS "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(MIVORA_SANITIZERS)
    add_compile_options(-fsanitize=${MIVORA_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${MIVORA_SANITIZERS})
endif()
