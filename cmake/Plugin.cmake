# The processor and editor as one library (so tests drive exactly what the
# host loads), and the VST3 and LV2 plug-ins and the standalone application built from it.

file(GLOB processor_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/processor/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp)
list(FILTER processor_sources EXCLUDE REGEX "/PluginEntry\\.cpp$")

# FFTW runs the live spectrogram's transform (processor/SpectrumTransform); it is linked in
# statically (cmake/StaticLibraries.cmake).

# The window's images and typefaces, compiled in as BinaryData (editor/resources).
file(GLOB editor_resources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/editor/resources/*.png
    ${CMAKE_SOURCE_DIR}/editor/resources/*.otf)
juce_add_binary_data(groovesmith_editor_resources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${editor_resources})
set_target_properties(groovesmith_editor_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(groovesmith_processor STATIC ${processor_sources})
target_include_directories(groovesmith_processor PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(groovesmith_processor PRIVATE -Wall -Wextra)
groovesmith_precompile(groovesmith_processor WINDOW)
groovesmith_unity(groovesmith_processor)
target_link_libraries(groovesmith_processor PUBLIC groovesmith_engine groovesmith_editor_resources PRIVATE groovesmith_fftw)
target_compile_definitions(groovesmith_processor PUBLIC
    GROOVESMITH_VERSION="${PROJECT_VERSION}")

# Hosts keep the LV2 URI in their sessions: it must never change.
set(GROOVESMITH_LV2_URI "https://korvane.com/plugins/groovesmith")

juce_add_plugin(Groovesmith
    PRODUCT_NAME "Groovesmith"
    COMPANY_NAME "Korvane"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Korv
    PLUGIN_CODE Grvs
    FORMATS VST3 LV2 Standalone
    VST3_CATEGORIES Fx
    LV2URI ${GROOVESMITH_LV2_URI}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(Groovesmith PRIVATE ${CMAKE_SOURCE_DIR}/processor/PluginEntry.cpp)
target_link_libraries(Groovesmith PRIVATE groovesmith_processor)
target_compile_definitions(Groovesmith PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    # Debian's plug-in client falls back to the product name as the URI wherever the generated
    # LV2 header is not yet included; defining it for every wrapper keeps one URI throughout.
    JucePlugin_LV2URI="${GROOVESMITH_LV2_URI}")

# JUCE 7.0.5's VST3 wrapper allocates on the audio thread, and its LV2 client does not mark the
# side-chain's ports as such; see the file for the patches.
include(${CMAKE_CURRENT_LIST_DIR}/PatchedPluginClient.cmake)
groovesmith_patch_plugin_client(Groovesmith_VST3 juce_audio_plugin_client_VST3)
groovesmith_patch_plugin_client(Groovesmith_LV2 juce_audio_plugin_client_LV2)

# JUCE's format wrappers only pass calls and buffers on, but every audio block goes through them:
# they are compiled at -O1 (cmake/JuceModules.cmake says why most of JUCE is not at -O3),
# patched copies and originals alike.
foreach(folder IN ITEMS "${JUCE_MODULES_DIR}" "${GROOVESMITH_PATCHED_JUCE}")
    foreach(format IN ITEMS VST3 LV2 Standalone utils)
        set_source_files_properties("${folder}/juce_audio_plugin_client/juce_audio_plugin_client_${format}.cpp"
            PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O1>)
    endforeach()
endforeach()

# The standalone application listens to the sound card through the device modules. Its window,
# transport and tempo bar (standalone/) are a library of their own, which the standalone tests
# drive as the application does; the application class alone is compiled into the program.
file(GLOB standalone_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/standalone/*.cpp)
list(FILTER standalone_sources EXCLUDE REGEX "/StandaloneApp\\.cpp$")
# JUCE's holder makes the plug-in through its factory: the library carries one, as the plug-in's
# shared code does, since the linker reads that before it knows the holder needs it.
add_library(groovesmith_standalone STATIC ${standalone_sources} ${CMAKE_SOURCE_DIR}/processor/PluginEntry.cpp)
target_compile_options(groovesmith_standalone PRIVATE -Wall -Wextra)
# One batch of sources: parsing JUCE once in it costs less than a precompiled header would.
groovesmith_unity(groovesmith_standalone)
target_link_libraries(groovesmith_standalone PUBLIC groovesmith_processor groovesmith_juce_devices)
# JUCE's standalone header reads this wrapper flag: the library sees it as the application does.
target_compile_definitions(groovesmith_standalone PUBLIC JucePlugin_Build_Standalone=1)

target_link_libraries(Groovesmith_Standalone PRIVATE groovesmith_standalone)
target_sources(Groovesmith_Standalone PRIVATE ${CMAKE_SOURCE_DIR}/standalone/StandaloneApp.cpp)
target_compile_definitions(Groovesmith_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

foreach(format IN ITEMS VST3 LV2 Standalone)
    groovesmith_ship_libraries(Groovesmith_${format})
endforeach()
