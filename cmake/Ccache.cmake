# A compiler cache speeds up rebuilds in fresh build folders; the build works without it.
# The base directory makes cached objects reusable between checkouts in different folders.
find_program(MIVORA_CCACHE ccache)
if(MIVORA_CCACHE)
    set(_launcher env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${MIVORA_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
