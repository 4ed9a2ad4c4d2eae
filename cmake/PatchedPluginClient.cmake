# The VST3 plug-in is compiled from a copy of JUCE's plug-in client module, made here in the
# build tree, with one line of juce_VST3Common.h patched. The system's JUCE is never edited.
#
# Why: in JUCE 7.0.5 ClientBufferMapperData::setUpInputChannels copies each input bus mapping
# (`const auto mapping = map[busIndex];`), and a mapping holds a std::vector, so every process
# call allocates and frees on the audio thread, once per active input bus. Later JUCE versions
# take the mapping by reference, as the patch does.
#
# When it can go: once the system's juce_VST3Common.h no longer holds that line, configuring
# says so and the plug-in is built from the system's module again; then delete this file and
# its include in Plugin.cmake.

# groovesmith_patch_plugin_client(<plug-in target> <wrapper target>)
function(groovesmith_patch_plugin_client plugin_target wrapper_target)
    set(header juce_audio_processors/format_types/juce_VST3Common.h)
    set(copying_line "const auto mapping = map[busIndex];")
    set(referring_line "const auto& mapping = map[busIndex];")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${header}")
    file(READ "${JUCE_MODULES_DIR}/${header}" text)
    string(FIND "${text}" "${copying_line}" at)

    if(at EQUAL -1)
        message(STATUS "JUCE's VST3 wrapper no longer copies bus mappings: cmake/PatchedPluginClient.cmake can go")
        return()
    endif()

    set(patched "${CMAKE_BINARY_DIR}/patched_juce_modules")
    file(COPY "${JUCE_MODULES_DIR}/juce_audio_plugin_client" DESTINATION "${patched}")

    string(REPLACE "${copying_line}" "${referring_line}" text "${text}")
    file(WRITE "${patched}/${header}.new" "${text}")
    # Only a changed header is rewritten, so configuring again rebuilds nothing.
    file(COPY_FILE "${patched}/${header}.new" "${patched}/${header}" ONLY_IF_DIFFERENT)
    file(REMOVE "${patched}/${header}.new")

    # The wrapper's sources come from the copy, and its includes find the copy first: the client
    # module's own headers and the patched juce_VST3Common.h, while every other JUCE header
    # (juce_VST3Common.h has no includes of its own) still comes from the system.
    get_target_property(sources ${wrapper_target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/" "${patched}/")
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${sources}")
    target_include_directories(${plugin_target} BEFORE PRIVATE "${patched}")
endfunction()
