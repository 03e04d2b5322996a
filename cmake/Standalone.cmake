# The standalone application has an entry point of its own (src/standalone/), which checks the
# display before the framework's application starts. It is not part of the shared code: the
# plug-in, the tests and the benchmark have no use for it.
pkg_check_modules(MIVORA_XLIB REQUIRED IMPORTED_TARGET x11)
target_sources(MIVORA_Standalone PRIVATE "${CMAKE_SOURCE_DIR}/src/standalone/Main.cpp")
target_compile_definitions(MIVORA_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
target_link_libraries(MIVORA_Standalone PRIVATE PkgConfig::MIVORA_XLIB)
