# The pictures are drawn by our own program (tools/pictures) and committed under resources/;
# the build embeds the committed PNG files. `make pictures` draws them again.
set(MIVORA_PICTURES
    dino_jungle_bg.png cat_background.png mocha_background.png crimson_background.png
    poppo_background.png paw_icon.png logo_mivora_silver.png logo_mivora_accent_mask.png)
list(TRANSFORM MIVORA_PICTURES PREPEND "${CMAKE_SOURCE_DIR}/resources/")

juce_add_binary_data(MivoraBinaryData SOURCES ${MIVORA_PICTURES})
target_link_libraries(MIVORA PRIVATE MivoraBinaryData)

juce_add_console_app(MivoraPictures PRODUCT_NAME "MivoraPictures")
set_target_properties(MivoraPictures PROPERTIES EXCLUDE_FROM_ALL TRUE)
target_sources(MivoraPictures PRIVATE "${CMAKE_SOURCE_DIR}/tools/pictures/DrawPictures.cpp")
target_compile_definitions(MivoraPictures PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0)
target_link_libraries(MivoraPictures PRIVATE
    juce::juce_graphics mivora_system_libs juce::juce_recommended_config_flags)

add_custom_target(pictures
    COMMAND MivoraPictures "${CMAKE_SOURCE_DIR}/resources"
    DEPENDS MivoraPictures
    COMMENT "Drawing the pictures into resources/")
