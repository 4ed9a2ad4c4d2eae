# The engine: analysis, patterns, MIDI and the pipeline that runs them in turn. It depends only on juce_core,
# juce_audio_basics and juce_audio_formats, and knows nothing of the processor
# or the editor. Each subsystem is its own static library over one shared set
# of compile rules.

# Results must not depend on the compiler's choices: no fused multiply-add
# contraction, no fast-math, IEEE semantics everywhere in the engine. Maths
# functions need not set errno (nothing reads it), which changes no value but lets
# a loop of square roots run in vector registers.
set(GROOVESMITH_ENGINE_FLAGS -ffp-contract=off -fno-fast-math -fno-math-errno -Wall -Wextra)

# groovesmith_engine_library(name DIRS dir... DEPENDS lib...)
function(groovesmith_engine_library name)
    cmake_parse_arguments(arg "" "" "DIRS;DEPENDS" ${ARGN})
    set(globs)
    foreach(dir IN LISTS arg_DIRS)
        list(APPEND globs ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    if(sources)
        add_library(${name} STATIC ${sources})
        target_compile_options(${name} PRIVATE ${GROOVESMITH_ENGINE_FLAGS})
        if(name STREQUAL groovesmith_analysis)
            groovesmith_precompile(${name} ENGINE)
        else()
            groovesmith_precompile_as(${name} groovesmith_analysis)
        endif()
        groovesmith_unity(${name})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} ${scope} groovesmith_juce ${arg_DEPENDS})
endfunction()

groovesmith_engine_library(groovesmith_analysis DIRS analysis analysis/core analysis/beats analysis/sections analysis/groove)
groovesmith_engine_library(groovesmith_patterns DIRS patterns DEPENDS groovesmith_analysis)
groovesmith_engine_library(groovesmith_midi DIRS midi DEPENDS groovesmith_patterns)
# The front door: analysis, generation and the MIDI file for one capture.
groovesmith_engine_library(groovesmith_pipeline DIRS engine DEPENDS groovesmith_midi)

# Everything the engine offers, for the processor, the command line and the tests.
add_library(groovesmith_engine INTERFACE)
target_link_libraries(groovesmith_engine INTERFACE groovesmith_pipeline)
