# Every source of ours includes JUCE's module headers, and parsing them is most of what
# compiling one costs (about 8 of 10 seconds for a window source): they are parsed once into a
# precompiled header, which libraries compiled with the same flags share.

set(GROOVESMITH_ENGINE_HEADERS
    <juce_core/juce_core.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>)

set(GROOVESMITH_WINDOW_HEADERS
    ${GROOVESMITH_ENGINE_HEADERS}
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_basics/juce_gui_basics.h>)

# groovesmith_precompile(<target> ENGINE|WINDOW): the target's own precompiled header.
function(groovesmith_precompile target kind)
    target_precompile_headers(${target} PRIVATE ${GROOVESMITH_${kind}_HEADERS})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Winvalid-pch>)
endfunction()

# groovesmith_precompile_as(<target> <other>): the other target's, compiled with the same flags.
function(groovesmith_precompile_as target other)
    target_precompile_headers(${target} REUSE_FROM ${other})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Winvalid-pch>)
endfunction()

# groovesmith_unity(<target>): the target's sources compiled a batch at a time, so what they
# share (JUCE's inline functions and templates) is compiled once per batch, not per source.
function(groovesmith_unity target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 9)
endfunction()
