# The VST3 and LV2 plug-ins are compiled from a copy of JUCE's plug-in client module, made here in
# the build tree, with one line patched for each. The system's JUCE is never edited.
#
# VST3, why: in JUCE 7.0.5 ClientBufferMapperData::setUpInputChannels copies each input bus
# mapping (`const auto mapping = map[busIndex];`), and a mapping holds a std::vector, so every
# process call allocates and frees on the audio thread, once per active input bus. Later JUCE
# versions take the mapping by reference, as the patch does.
#
# LV2, why: JUCE 7.0.5's LV2 client describes the ports of every input bus alike, so the side-chain
# bus's ports read as two more optional main inputs and hosts (Ardour among them) offer no
# side-chain routing to them. The patch gives the input ports of every bus after the first the LV2
# core's lv2:isSideChain port property, beside the lv2:connectionOptional the client writes for a
# bus that is off by default (side-chain ports should be optional, the core says).
#
# When they can go: once the system's JUCE no longer holds a patched line, configuring says so and
# that format is built from the system's module again; once neither does, delete this file and
# its include in Plugin.cmake.

set(GROOVESMITH_PATCHED_JUCE "${CMAKE_BINARY_DIR}/patched_juce_modules")

# The client module's files a patch rewrites: the copy leaves them out, so copying it again never
# puts back the unpatched file (and configuring again rebuilds nothing).
set(GROOVESMITH_PATCHED_CLIENT_FILES LV2/juce_LV2_Client.cpp)

# groovesmith_patch_plugin_client(<plug-in target> <wrapper target>)
# <wrapper target> is juce_audio_plugin_client_VST3 or juce_audio_plugin_client_LV2.
function(groovesmith_patch_plugin_client plugin_target wrapper_target)
    if(wrapper_target STREQUAL "juce_audio_plugin_client_VST3")
        set(file juce_audio_processors/format_types/juce_VST3Common.h)
        set(original "const auto mapping = map[busIndex];")
        set(patched "const auto& mapping = map[busIndex];")
        set(gone_message "JUCE's VST3 wrapper no longer copies bus mappings")
    elseif(wrapper_target STREQUAL "juce_audio_plugin_client_LV2")
        set(file juce_audio_plugin_client/LV2/juce_LV2_Client.cpp)
        set(original [[
                        if (optionalBus)
                            os << "\t\tlv2:portProperty lv2:connectionOptional ;\n";
]])
        set(patched [[
                        if (optionalBus)
                            os << "\t\tlv2:portProperty lv2:connectionOptional ;\n";

                        if (isInput && busIndex > 0)
                            os << "\t\tlv2:portProperty lv2:isSideChain ;\n";
]])
        set(gone_message "JUCE's LV2 client no longer writes optional bus ports as it did")
    else()
        message(FATAL_ERROR "No patch for ${wrapper_target}")
    endif()

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${file}")
    file(READ "${JUCE_MODULES_DIR}/${file}" text)
    string(FIND "${text}" "${original}" at)
    if(at EQUAL -1)
        message(STATUS "${gone_message}: its patch in cmake/PatchedPluginClient.cmake can go")
        return()
    endif()

    set(excluded)
    foreach(client_file IN LISTS GROOVESMITH_PATCHED_CLIENT_FILES)
        list(APPEND excluded PATTERN "${client_file}" EXCLUDE)
    endforeach()
    file(COPY "${JUCE_MODULES_DIR}/juce_audio_plugin_client" DESTINATION "${GROOVESMITH_PATCHED_JUCE}" ${excluded})

    string(REPLACE "${original}" "${patched}" text "${text}")
    file(WRITE "${GROOVESMITH_PATCHED_JUCE}/${file}.new" "${text}")
    # Only a changed file is rewritten, so configuring again rebuilds nothing.
    file(COPY_FILE "${GROOVESMITH_PATCHED_JUCE}/${file}.new" "${GROOVESMITH_PATCHED_JUCE}/${file}" ONLY_IF_DIFFERENT)
    file(REMOVE "${GROOVESMITH_PATCHED_JUCE}/${file}.new")

    # The wrapper's sources come from the copy, and its includes find the copy first: the client
    # module's own files and the patched ones, while every other JUCE header (juce_VST3Common.h
    # has no includes of its own) still comes from the system.
    get_target_property(sources ${wrapper_target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/" "${GROOVESMITH_PATCHED_JUCE}/")
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${sources}")
    target_include_directories(${plugin_target} BEFORE PRIVATE "${GROOVESMITH_PATCHED_JUCE}")
endfunction()
