# Builds the consumer project against TABULIX, runs its checks, changes the embedded file and checks
# that a rebuild picks the change up, compiling nothing but the arrays where the size stays, that the
# line ends are those asked for, and that a build with nothing changed does nothing. Its CTest tests of a committed array text pass, then fail once the
# text's file changes; the one given the header's size also when the file has only gained a zero byte.
# With the source tree added, the consumer's `cmake --install` installs nothing of TABULIX's.
#   cmake -DVIA=package|subdirectory|fetchcontent [-DCXX_ONLY=ON] -DTABULIX_SOURCE_DIR=...
#         -DTABULIX_BUILD_DIR=... -DVERSION=<the package's> -DWORK=<empty folder> -DGENERATOR=...
#         -DCONVERTER=<this build's tabulix-convert>
#         -P RunConsumer.cmake
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/" DESTINATION "${WORK}/src" PATTERN RunConsumer.cmake EXCLUDE)
set(options -DTABULIX_VIA=${VIA} -DTABULIX_SOURCE_DIR=${TABULIX_SOURCE_DIR})
set(checks check_cxx)
if(CXX_ONLY)
    list(APPEND options -DCONSUMER_LANGUAGES=CXX)
else()
    list(APPEND checks check_c)
endif()
if(VIA STREQUAL "package")
    run(${CMAKE_COMMAND} --install "${TABULIX_BUILD_DIR}" --prefix "${WORK}/prefix" --component convert)
    list(APPEND options "-DCMAKE_PREFIX_PATH=${WORK}/prefix" -DTABULIX_WANTED_VERSION=${VERSION})
endif()

function(build_and_check)
    run(${CMAKE_COMMAND} --build "${WORK}/build")
    set(last_output "${last_output}" PARENT_SCOPE)
    foreach(check IN LISTS checks)
        # A multi-configuration generator puts programs in a folder per configuration.
        set(program "${WORK}/build/${check}")
        if(NOT EXISTS "${program}")
            set(program "${WORK}/build/Debug/${check}")
        endif()
        run("${program}" "${WORK}/src/data.bin")
    endforeach()
endfunction()

# The consumer's objects and generated files, each with its time.
function(times out)
    file(GLOB_RECURSE files "${WORK}/build/CMakeFiles/check_*.dir/*.o" "${WORK}/build/tabulix_arrays/*")
    set(result)
    foreach(file IN LISTS files)
        file(TIMESTAMP "${file}" time "%s.%f")
        list(APPEND result "${file}@${time}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Odd sizes, so the last 2-byte element is half filled.
file(WRITE "${WORK}/src/data.bin" "first contents\n")
run(${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}" ${options})
build_and_check()

# New bytes of the same size: each array of the file is made again once, and only their sources and
# objects change; the headers, which hold only the size, keep their times, and the files that include
# them are not compiled again, nor the array of another file.
times(before)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)  # file times a coarse file system could tell
file(WRITE "${WORK}/src/data.bin" "other contents\n")
build_and_check()
string(REGEX MATCHALL "Embedding data.bin as" embedded "${last_output}")
list(LENGTH embedded runs)
# One array of the file for each program, and check_cxx's string form besides.
list(LENGTH checks arrays)
math(EXPR arrays "${arrays} + 1")
if(NOT runs EQUAL arrays)
    message(FATAL_ERROR "${arrays} arrays were made ${runs} times:\n${last_output}")
endif()
times(after)
foreach(entry IN LISTS before)
    string(REGEX REPLACE "@[^@]*$" "" file "${entry}")
    list(FIND after "${entry}" same)
    if(file MATCHES "tabulix_arrays/.*/(blob|data_bin|data_text)[.](c|cpp|stamp)([.]o)?$")
        if(NOT same EQUAL -1)
            message(FATAL_ERROR "${file} was not made again")
        endif()
    elseif(same EQUAL -1)
        message(FATAL_ERROR "${file} changed with the array's bytes only:\n${last_output}")
    endif()
endforeach()
run(${CMAKE_COMMAND} --build "${WORK}/build")
if(last_output MATCHES "Embedding")
    message(FATAL_ERROR "a build after one that made the arrays made them again:\n${last_output}")
endif()

# A generated source or header deleted by hand is made again by the next build, the input unchanged.
foreach(deleted blob.c* blob.h)
    file(GLOB files "${WORK}/build/tabulix_arrays/check_cxx/${deleted}")
    file(REMOVE ${files})
    build_and_check()
    if(NOT EXISTS "${files}" OR NOT last_output MATCHES "Embedding data.bin as blob")
        message(FATAL_ERROR "${files}, deleted, was not made again:\n${last_output}")
    endif()
endforeach()

# The committed array text matches its file, until the file changes.
run(${CMAKE_CTEST_COMMAND} --test-dir "${WORK}/build" -C Debug)
file(APPEND "${WORK}/src/asset.txt" "x")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${WORK}/build" -C Debug --output-on-failure
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out MATCHES "asset.C:5: element 24 is 0x000A, [^\n]*asset.txt gives 0x780A" OR
   NOT out MATCHES "asset_string.C:5: the array ends at byte 49; [^\n]*asset.txt goes on")
    message(FATAL_ERROR "the check passed after the file changed (${status}):\n${out}")
endif()
# The file as the text holds it, its last element's zero padding included: one zero byte more, which only
# the check that knows the size tells.
run(${CONVERTER} --extract "${WORK}/src/asset.C" "${WORK}/src/asset.txt")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${WORK}/build" -C Debug --output-on-failure
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out MATCHES "asset.C:5: the array ends at byte 49; [^\n]*asset.txt goes on" OR
   NOT out MATCHES "asset_matches [.]+ *Passed")
    message(FATAL_ERROR "a zero byte more was not told by the size alone (${status}):\n${out}")
endif()
file(WRITE "${WORK}/src/data.bin" "the second contents, longer than the first\n")
build_and_check()

# The line ends asked for: the default LF for blob and data_text, CR LF for data_bin.
file(GLOB generated "${WORK}/build/tabulix_arrays/*/*")
list(FILTER generated INCLUDE REGEX "[.](c|cpp|h)$")
foreach(file IN LISTS generated)
    # As hexadecimal: file(READ) as text drops CRs.
    file(READ "${file}" hex HEX)
    string(REGEX MATCH "^(..)*0d" cr "${hex}")
    if(file MATCHES "/(blob|data_text)\\." AND cr)
        message(FATAL_ERROR "${file} has CR LF line ends, not LF")
    elseif(file MATCHES "/data_bin\\." AND NOT cr)
        message(FATAL_ERROR "${file} has LF line ends, not CR LF")
    endif()
endforeach()
list(LENGTH generated made)
if(NOT made GREATER_EQUAL 2)
    message(FATAL_ERROR "no generated files found: ${generated}")
endif()

run(${CMAKE_COMMAND} --build "${WORK}/build" --verbose)
if(last_output MATCHES "Embedding|tabulix-convert --width")
    message(FATAL_ERROR "a build with nothing changed converted again:\n${last_output}")
endif()
if(NOT VIA STREQUAL "package")
    run(${CMAKE_COMMAND} --install "${WORK}/build" --prefix "${WORK}/installed")
    file(GLOB_RECURSE installed "${WORK}/installed/*")
    if(installed)
        message(FATAL_ERROR "the consumer's install also installed:\n${installed}")
    endif()
endif()
file(REMOVE_RECURSE "${WORK}")
