# Added to a project that cross-compiles, this tree builds nothing for the target: the converter runs
# while the project builds, so Tabulix::tabulix-convert, which tabulix_add_array() and
# tabulix_check_array() call, must be a program of the build machine. By default it is this tree's own
# converter, configured and built again with the build machine's compilers (an ExternalProject in
# <this tree's build folder>/host, Release, the converter alone) at build time, before any array is
# made: it is always the version of these sources, and it needs only what a native build of the
# converter needs. A converter found on the path is not taken, as it may be of another version than
# these functions expect. TABULIX_CONVERT_EXECUTABLE names a converter to use instead, where the build
# machine cannot build one (a prebuilt or installed tabulix-convert); TABULIX_HOST_CMAKE_ARGS adds
# settings to the host build (-DCMAKE_CXX_COMPILER=g++-12, a CMAKE_PREFIX_PATH for CLI11).
set(TABULIX_CONVERT_EXECUTABLE "" CACHE FILEPATH
    "A tabulix-convert of the build machine to use instead of building one (cross builds only)")
set(TABULIX_HOST_CMAKE_ARGS "" CACHE STRING
    "Settings for the build machine's build of the converter in a cross build (a list of -D options)")

foreach(option TABULIX_GUI TABULIX_TESTS TABULIX_BENCH TABULIX_INSTALL TABULIX_FUZZ)
    if(${option})
        message(WARNING "${option} is ignored: added to a project that cross-compiles, TABULIX builds its "
                        "converter for the build machine only")
    endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/TabulixAddArray.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/TabulixCheckArray.cmake")

add_executable(Tabulix::tabulix-convert IMPORTED GLOBAL)
if(TABULIX_CONVERT_EXECUTABLE)
    # Tried now: the target's converter (a Windows .exe, say) or a missing file would otherwise only fail
    # when the first array is made.
    execute_process(COMMAND "${TABULIX_CONVERT_EXECUTABLE}" --version
                    RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE version)
    if(NOT status EQUAL 0 OR NOT version MATCHES "^tabulix-convert \\(TABULIX\\) ([0-9.]+)")
        message(FATAL_ERROR "TABULIX_CONVERT_EXECUTABLE: \"${TABULIX_CONVERT_EXECUTABLE}\" does not run "
                            "here as tabulix-convert (status ${status}): ${version}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        message(WARNING "TABULIX_CONVERT_EXECUTABLE is tabulix-convert ${CMAKE_MATCH_1}, these sources "
                        "are ${PROJECT_VERSION}")
    endif()
    set_target_properties(Tabulix::tabulix-convert PROPERTIES IMPORTED_LOCATION "${TABULIX_CONVERT_EXECUTABLE}")
    return()
endif()

include(ExternalProject)
set(host_folder "${CMAKE_CURRENT_BINARY_DIR}/host")
set(host_converter "${host_folder}/bin/tabulix-convert")
if(CMAKE_HOST_WIN32)
    string(APPEND host_converter .exe)
endif()
# Under make the host build takes its share of the jobs of the make that runs it.
if(CMAKE_GENERATOR MATCHES "Unix Makefiles")
    set(build_command "$(MAKE)" tabulix-convert)
else()
    set(build_command "${CMAKE_COMMAND}" --build <BINARY_DIR> --target tabulix-convert --config Release)
endif()
# The environment's toolchain file and compiler settings, if any, are the target's.
ExternalProject_Add(tabulix_host_converter
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    PREFIX "${host_folder}"
    BINARY_DIR "${host_folder}/build"
    CONFIGURE_COMMAND
        "${CMAKE_COMMAND}" -E env --unset=CMAKE_TOOLCHAIN_FILE --unset=CC --unset=CXX --unset=CFLAGS
        --unset=CXXFLAGS --unset=LDFLAGS
        "${CMAKE_COMMAND}" -G "${CMAKE_GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}" -S <SOURCE_DIR>
        -B <BINARY_DIR>
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CONFIGURATION_TYPES=Release
        "-DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE=${host_folder}/bin"
        -DTABULIX_GUI=OFF -DTABULIX_TESTS=OFF -DTABULIX_BENCH=OFF -DTABULIX_INSTALL=OFF
        ${TABULIX_HOST_CMAKE_ARGS}
    BUILD_COMMAND ${build_command}
    # The converter's own build knows when its sources changed; the program keeps its time otherwise.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${host_converter}"
    INSTALL_COMMAND ""
    TEST_COMMAND "")
set_target_properties(Tabulix::tabulix-convert PROPERTIES IMPORTED_LOCATION "${host_converter}")
# Followed in the imported target's place by every target that embeds an array.
add_dependencies(Tabulix::tabulix-convert tabulix_host_converter)
