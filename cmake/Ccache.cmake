# A compiler cache speeds up rebuilds in fresh build folders; the build works without it.
# The base directory makes cached objects reusable between checkouts in different folders.
find_program(MIVORA_CCACHE ccache)
if(MIVORA_CCACHE)
    # The sloppiness lets files compiled against the precompiled framework headers be cached.
    set(_launcher env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "${MIVORA_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
