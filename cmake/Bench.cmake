# The benchmark is run by hand; it prints figures and is not a test. The peer plug-ins it
# measures beside the processor are opened at run time, so building it needs nothing extra.
file(GLOB MIVORA_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp" "${CMAKE_SOURCE_DIR}/bench/*.h")
add_executable(MivoraBench ${MIVORA_BENCH_SOURCES})
mivora_link_shared_code(MivoraBench)
# The editor-at-rest figure opens the editor on a display.
target_link_libraries(MivoraBench PRIVATE PkgConfig::MIVORA_X11)
# It also measures the processor through the built VST3, loaded as a host loads it.
add_dependencies(MivoraBench MIVORA_VST3)
target_compile_definitions(MivoraBench PRIVATE
    MIVORA_VST3_PATH="$<TARGET_FILE_DIR:MIVORA_VST3>/../../../MIVORA.vst3")

# The tests check the render and compare mode (and the peer host when its plug-ins are
# installed), so they compile the bench's sources without its main.
set(MIVORA_BENCH_LIBRARY_SOURCES ${MIVORA_BENCH_SOURCES})
list(FILTER MIVORA_BENCH_LIBRARY_SOURCES EXCLUDE REGEX "/MivoraBench\\.cpp$")
target_sources(MivoraTests PRIVATE ${MIVORA_BENCH_LIBRARY_SOURCES})
target_include_directories(MivoraTests PRIVATE "${CMAKE_SOURCE_DIR}/bench")

# They also run the built benchmark, to check what it makes of its command line.
add_dependencies(MivoraTests MivoraBench)
target_compile_definitions(MivoraTests PRIVATE MIVORA_BENCH_PATH="$<TARGET_FILE:MivoraBench>")
