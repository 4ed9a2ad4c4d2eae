# What the command line is built from besides its front end (cli/): the offline song player,
# the arrangement picture, the drum preview and the demo song, each a static library of its own.
# They know nothing of the command line; cli/ links them all.

# groovesmith_tool_library(name DIR dir DEPENDS lib...)
function(groovesmith_tool_library name)
    cmake_parse_arguments(arg "" "DIR" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${arg_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
    target_link_libraries(${name} PUBLIC ${arg_DEPENDS})
endfunction()

# Plays a song file through a fresh processor as a host would (player/).
groovesmith_tool_library(groovesmith_player DIR player DEPENDS groovesmith_processor)
# Draws the arrangement as a PNG (picture/).
groovesmith_tool_library(groovesmith_picture DIR picture DEPENDS groovesmith_patterns)
groovesmith_unity(groovesmith_picture)
# Mixes the drums, rendered through a soundfont, under their song (preview/).
groovesmith_tool_library(groovesmith_preview DIR preview DEPENDS groovesmith_player)
groovesmith_precompile_as(groovesmith_player groovesmith_processor)
groovesmith_precompile_as(groovesmith_preview groovesmith_processor)
# Synthesises the demo song (demo/).
groovesmith_tool_library(groovesmith_demo DIR demo DEPENDS groovesmith_juce)

# The drum preview renders through the system's FluidSynth, which it loads only when a preview
# is asked for (preview/DrumPreview.cpp says why): it declares the functions it takes itself
# (preview/FluidSynthApi.h), so building needs neither FluidSynth's library nor its headers.
target_link_libraries(groovesmith_preview PRIVATE ${CMAKE_DL_LIBS})
