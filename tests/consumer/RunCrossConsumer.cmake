# Builds a project that cross-compiles and adds TABULIX's source tree: the AVR firmware (firmware/),
# whose build checks the array's size and bytes, or the consumer project (CMakeLists.txt here) for
# Windows with mingw-w64, its programs run under wine where WINE_RUN is given. Nothing of TABULIX is
# built for the target; the converter is the build machine's, built from the tree (or the one
# TABULIX_CONVERT_EXECUTABLE names: for AVR with -DOVERRIDE=ON), and tabulix_check_array's test runs it.
#   cmake -DCROSS=avr|windows -DVIA=subdirectory|fetchcontent -DTABULIX_SOURCE_DIR=... -DWORK=<empty folder>
#         -DGENERATOR=... -DCONVERTER=<this build's tabulix-convert> [-DOVERRIDE=ON] [-DWINE_RUN=<wine-run>]
#         -P RunCrossConsumer.cmake
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()
# The converter's build for the build machine runs inside the consumer's: it gets a few jobs, not one
# per core.
set(ENV{CMAKE_BUILD_PARALLEL_LEVEL} 2)

if(CROSS STREQUAL "avr")
    set(compiler avr-gcc)
else()
    set(compiler x86_64-w64-mingw32-gcc-posix)
endif()
find_program(compiler_path ${compiler})
if(NOT compiler_path)
    message("skipped: ${compiler} is not installed")
    return()
endif()
if(WINE_RUN)
    find_program(wine wine)
    if(NOT wine)
        set(WINE_RUN)
    endif()
endif()

file(REMOVE_RECURSE "${WORK}")
if(CROSS STREQUAL "avr")
    file(COPY "${CMAKE_CURRENT_LIST_DIR}/firmware/" DESTINATION "${WORK}/src")
    set(toolchain "${WORK}/src/avr.cmake")
else()
    file(COPY "${CMAKE_CURRENT_LIST_DIR}/" DESTINATION "${WORK}/src" PATTERN "*.cmake" EXCLUDE
         PATTERN firmware EXCLUDE)
    set(toolchain "${TABULIX_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake")
endif()
file(COPY "${CMAKE_CURRENT_LIST_DIR}/asset.txt" "${CMAKE_CURRENT_LIST_DIR}/asset.C" "${CMAKE_CURRENT_LIST_DIR}/asset.h"
     DESTINATION "${WORK}/src")
set(options -DTABULIX_VIA=${VIA} -DTABULIX_SOURCE_DIR=${TABULIX_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Debug)
# With FetchContent the toolchain file comes from the environment, as when a user exports it: the
# build machine's build of the converter must not take it.
if(VIA STREQUAL "fetchcontent")
    set(ENV{CMAKE_TOOLCHAIN_FILE} "${toolchain}")
else()
    list(APPEND options --toolchain "${toolchain}")
endif()
# For Windows statically linked, so that the programs run under wine without the cross compiler's DLLs.
if(CROSS STREQUAL "windows")
    list(APPEND options -DCMAKE_EXE_LINKER_FLAGS=-static)
endif()
file(WRITE "${WORK}/src/data.bin" "first contents\n")

# Everything this tree built in the consumer's build folder, but for the build machine's converter.
function(check_nothing_for_target build)
    file(GLOB_RECURSE built RELATIVE "${build}" "${build}/*.o" "${build}/*.obj" "${build}/*.a" "${build}/*.exe"
         "${build}/*.elf")
    list(FILTER built INCLUDE REGEX "^(tabulix|_deps/tabulix-build)/")
    list(FILTER built EXCLUDE REGEX "^(tabulix|_deps/tabulix-build)/host/")
    if(built)
        message(FATAL_ERROR "TABULIX built for the target:\n${built}")
    endif()
endfunction()

run(${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}" ${options})
run(${CMAKE_COMMAND} --build "${WORK}/build")
check_nothing_for_target("${WORK}/build")
if(VIA STREQUAL "subdirectory")
    set(host_converter "${WORK}/build/tabulix/host/bin/tabulix-convert")
else()
    set(host_converter "${WORK}/build/_deps/tabulix-build/host/bin/tabulix-convert")
endif()
run(${host_converter} --version)

if(CROSS STREQUAL "avr")
    # The build's own checks passed; they fail where the firmware does not hold the file.
    set(firmware "${WORK}/build/firmware")
    file(WRITE "${WORK}/other.bin" "first contentS\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DNM=avr-nm -DOBJCOPY=avr-objcopy -DFIRMWARE=${firmware}
                            -DARRAY=data_bin -DINPUT=${WORK}/other.bin -P "${WORK}/src/CheckImage.cmake"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0 OR NOT out MATCHES "holds")
        message(FATAL_ERROR "the firmware's check passed for another file (${status}):\n${out}")
    endif()
    # Another size: the array is made again and the firmware checked again.
    file(WRITE "${WORK}/src/data.bin" "the second contents, longer than the first\n")
    run(${CMAKE_COMMAND} --build "${WORK}/build")
    if(NOT last_output MATCHES "Embedding data.bin" OR NOT last_output MATCHES "Checking the array")
        message(FATAL_ERROR "a changed input was not embedded and checked again:\n${last_output}")
    endif()
else()
    foreach(program check_c check_cxx)
        file(READ "${WORK}/build/${program}.exe" magic LIMIT 2 HEX)
        if(NOT magic STREQUAL "4d5a")  # MZ
            message(FATAL_ERROR "${program}.exe is no Windows program")
        endif()
        if(WINE_RUN)
            run(${WINE_RUN} "${WORK}/wine-prefix" "${WORK}/build/${program}.exe" "${WORK}/src/data.bin")
        endif()
    endforeach()
    if(WINE_RUN)
        run(${WINE_RUN} "${WORK}/wine-prefix" --end)
    endif()
endif()

# tabulix_check_array's test: passes, then tells the changed file.
run(${CMAKE_CTEST_COMMAND} --test-dir "${WORK}/build" -C Debug -R "^asset_")
file(APPEND "${WORK}/src/asset.txt" "x")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${WORK}/build" -C Debug -R "^asset_" --output-on-failure
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out MATCHES "asset.C:5: (element 24 is 0x000A, [^\n]*asset.txt gives 0x780A|the array ends at byte 49; [^\n]*asset.txt goes on)")
    message(FATAL_ERROR "the check passed after the file changed (${status}):\n${out}")
endif()

if(OVERRIDE)
    # A converter named instead: nothing is built for the build machine either.
    run(${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/named" -G "${GENERATOR}" ${options}
        -DTABULIX_CONVERT_EXECUTABLE=${CONVERTER})
    run(${CMAKE_COMMAND} --build "${WORK}/named")
    if(NOT last_output MATCHES "Embedding data.bin" OR last_output MATCHES "host_converter")
        message(FATAL_ERROR "the named converter was not the one used:\n${last_output}")
    endif()
    check_nothing_for_target("${WORK}/named")
    file(GLOB_RECURSE built "${WORK}/named/*/host/*")
    if(built)
        message(FATAL_ERROR "a converter was built although one was named:\n${built}")
    endif()
    # One that does not run here stops the configuration, naming it.
    file(REMOVE_RECURSE "${WORK}/named")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/named" -G "${GENERATOR}" ${options}
                            -DTABULIX_CONVERT_EXECUTABLE=${WORK}/src/data.bin
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \n]+" " " message "${out}")
    if(status EQUAL 0 OR NOT message MATCHES "TABULIX_CONVERT_EXECUTABLE: \"[^\"]*/data.bin\" does not run here")
        message(FATAL_ERROR "a converter that does not run was taken (${status}):\n${out}")
    endif()
endif()
file(REMOVE_RECURSE "${WORK}")
