# JUCE 7.0.5's VST3 wrapper copies each input bus's channel map, a std::vector, on every
# audio block before handing the block to the processor: two heap allocations per block on
# the host's audio thread. Later JUCE versions take a reference there. The plug-in's wrapper
# is compiled against the same header with that one line changed; the header is derived
# from the installed JUCE at configure time, so no JUCE source is kept in this tree.
#
# groovesmith_fix_vst3_wrapper(<wrapper target>)
function(groovesmith_fix_vst3_wrapper target)
    set(relative juce_audio_processors/format_types/juce_VST3Common.h)
    set(original "${JUCE_MODULES_DIR}/${relative}")
    set(fixed "${CMAKE_BINARY_DIR}/juce-fixes/${relative}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    file(READ "${original}" text)
    set(copying "            const auto mapping = map[busIndex];\n")
    string(FIND "${text}" "${copying}" at)

    if(at EQUAL -1)
        # A JUCE without the copy needs no fix.
        message(STATUS "JUCE's VST3 wrapper: no per-block copy of the channel maps to fix")
        return()
    endif()

    string(REPLACE "${copying}" "            const auto& mapping = map[busIndex];\n" text "${text}")

    set(previous "")
    if(EXISTS "${fixed}")
        file(READ "${fixed}" previous)
    endif()
    # Rewritten only when it changes, so a reconfigure does not rebuild the wrapper.
    if(NOT previous STREQUAL text)
        file(WRITE "${fixed}" "${text}")
    endif()

    # Found before the installed JUCE by the wrapper's #include <juce_audio_processors/...>.
    target_include_directories(${target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/juce-fixes")
endfunction()
