# A desktop without FFTW or the codec packages must still load the plug-in: a host skips a
# module it cannot load without a word. So FFTW, FLAC and vorbis are linked in from Debian's
# static archives, which are position-independent; Debian's libogg, libpng and libjpeg archives
# are not (they cannot go into a shared object), so those three libraries ship inside each
# bundle beside the binary, found through its $ORIGIN run path. zlib stays shared: every desktop
# has it. The licences of all of them ship in the release archive (scripts/package.sh).

# groovesmith_static_libraries(<target> <pkg-config module>... ARCHIVES <name>...)
# An interface target with the modules' include folders and the archives lib<name>.a, in link order.
function(groovesmith_static_libraries target)
    cmake_parse_arguments(arg "" "" "ARCHIVES" ${ARGN})
    pkg_check_modules(${target}_pkg REQUIRED ${arg_UNPARSED_ARGUMENTS})

    set(archives)
    foreach(name IN LISTS arg_ARCHIVES)
        find_library(GROOVESMITH_ARCHIVE_${name} NAMES lib${name}.a REQUIRED)
        list(APPEND archives ${GROOVESMITH_ARCHIVE_${name}})
    endforeach()

    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${${target}_pkg_INCLUDE_DIRS})
    target_link_libraries(${target} INTERFACE ${archives} m)
endfunction()

find_package(ZLIB REQUIRED)

# Each archive comes before the ones it uses: FLAC and vorbis use ogg.
groovesmith_static_libraries(groovesmith_codecs flac vorbis vorbisenc vorbisfile ogg libpng libjpeg
    ARCHIVES FLAC vorbisenc vorbisfile vorbis)
# The three whose archives are not position-independent link shared (and ship in the bundles).
target_link_libraries(groovesmith_codecs INTERFACE ogg png16 jpeg ZLIB::ZLIB)

groovesmith_static_libraries(groovesmith_fftw fftw3f ARCHIVES fftw3f)

# The shared libraries each shipped binary carries beside it, by file name as the binary needs it.
set(GROOVESMITH_SHIPPED_LIBRARIES libogg.so.0 libpng16.so.16 libjpeg.so.62)

# groovesmith_ship_libraries(<target>)
# Gives the binary the run path $ORIGIN (in the build folder too, so tests load what ships) and
# copies the shipped libraries beside it after every link.
function(groovesmith_ship_libraries target)
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
    foreach(name IN LISTS GROOVESMITH_SHIPPED_LIBRARIES)
        find_library(GROOVESMITH_SHIPPED_${name} NAMES ${name} REQUIRED)
        get_filename_component(real "${GROOVESMITH_SHIPPED_${name}}" REALPATH)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${real}" "$<TARGET_FILE_DIR:${target}>/${name}"
            VERBATIM)
    endforeach()
endfunction()
