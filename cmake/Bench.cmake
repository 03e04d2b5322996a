# The benchmark is run by hand; it prints figures and is not a test.
file(GLOB MIVORA_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
add_executable(MivoraBench ${MIVORA_BENCH_SOURCES})
mivora_link_shared_code(MivoraBench)
