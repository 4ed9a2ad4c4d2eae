# The JUCE modules, compiled once into one static library that the plug-in,
# the command line, the tests and the benchmarks all link.

add_library(groovesmith_juce STATIC)

target_link_libraries(groovesmith_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        groovesmith_codecs)

target_compile_definitions(groovesmith_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_XRANDR=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_PLUGINHOST_VST3=1
    INTERFACE
        $<TARGET_PROPERTY:groovesmith_juce,COMPILE_DEFINITIONS>)

target_include_directories(groovesmith_juce
    INTERFACE $<TARGET_PROPERTY:groovesmith_juce,INCLUDE_DIRECTORIES>)

set_target_properties(groovesmith_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The sound-card modules, only for the standalone application: compiled from their own sources
# against the library above, so nothing else links ALSA or compiles JUCE twice.
add_library(groovesmith_juce_devices STATIC
    ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    ${JUCE_MODULES_DIR}/juce_audio_utils/juce_audio_utils.cpp)
find_package(ALSA REQUIRED)
target_link_libraries(groovesmith_juce_devices PUBLIC groovesmith_juce ALSA::ALSA)
target_compile_definitions(groovesmith_juce_devices PUBLIC
    JUCE_MODULE_AVAILABLE_juce_audio_devices=1
    JUCE_MODULE_AVAILABLE_juce_audio_utils=1)
set_target_properties(groovesmith_juce_devices PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)

# JUCE is most of a cold build, and little of it runs where speed matters. The modules the engine
# leans on (audio buffers and the file readers) are compiled as Debian compiles its packages, at
# -O2; the rest of the core at -O1. The window's widgets, the plug-in interface classes and the
# sound card are compiled at -O0: they lay out, route and call into the drawing module and our
# own code, which do the work and keep -O3 (the window's paint measures the same either way).
# The format wrappers, on the audio thread's path, stay at -O1 (cmake/Plugin.cmake).
foreach(module IN ITEMS juce_audio_basics juce_audio_formats)
    set_source_files_properties(${JUCE_MODULES_DIR}/${module}/${module}.cpp
        PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
endforeach()
foreach(module IN ITEMS juce_core juce_events juce_data_structures)
    set_source_files_properties(${JUCE_MODULES_DIR}/${module}/${module}.cpp
        PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O1>)
endforeach()
foreach(module IN ITEMS juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_devices juce_audio_utils)
    set_source_files_properties(${JUCE_MODULES_DIR}/${module}/${module}.cpp
        PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O0>)
endforeach()
