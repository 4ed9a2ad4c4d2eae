# The processor and editor as one library (so tests drive exactly what the
# host loads), and the VST3 plug-in built from it.

file(GLOB processor_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/processor/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp)
list(FILTER processor_sources EXCLUDE REGEX "/PluginEntry\\.cpp$")

# FFTW runs the live spectrogram's transform (processor/SpectrumTransform).
pkg_check_modules(FFTW REQUIRED IMPORTED_TARGET fftw3f)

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
target_link_libraries(groovesmith_processor PUBLIC groovesmith_engine groovesmith_editor_resources PRIVATE PkgConfig::FFTW)
target_compile_definitions(groovesmith_processor PUBLIC
    GROOVESMITH_VERSION="${PROJECT_VERSION}")

juce_add_plugin(Groovesmith
    PRODUCT_NAME "Groovesmith"
    COMPANY_NAME "Korvane"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Korv
    PLUGIN_CODE Grvs
    FORMATS VST3
    VST3_CATEGORIES Fx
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
    JUCE_DISPLAY_SPLASH_SCREEN=0)

# The VST3 wrapper must stay off the heap on the audio thread as the processor does.
include(${CMAKE_SOURCE_DIR}/cmake/JuceVst3WrapperFix.cmake)
groovesmith_fix_vst3_wrapper(Groovesmith_VST3)
