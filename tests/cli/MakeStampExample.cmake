# The manual's Makefile example, as the manual gives it, in a small program's Makefile run by make: an
# input touched but not changed is converted once, not on every later make, and compiles nothing
# again; a changed one is converted once; a generated file deleted by hand is made again.
#   cmake -DMANUAL=<tabulix-convert.1.scd> -DCONVERTER=<tabulix-convert> -DWORK=<empty folder>
#         -P MakeStampExample.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(READ "${MANUAL}" manual)
if(NOT manual MATCHES "In a Makefile[^`]*```\n([^`]*)```")
    message(FATAL_ERROR "no Makefile example in ${MANUAL}")
endif()
set(example "${CMAKE_MATCH_1}")
file(WRITE "${WORK}/Makefile" "app: main.o logo.o
	$(CC) -o $@ main.o logo.o
main.o: logo.h
${example}")
file(WRITE "${WORK}/main.c" "#include \"logo.h\"
int main(void) { return sizeof logo == LOGO_SIZE && logo[0] == 'P' ? 0 : 1; }
")
file(WRITE "${WORK}/logo.png" "PNG and more")
# The converter make finds counts its runs.
file(WRITE "${WORK}/bin/tabulix-convert" "#!/bin/sh\necho run >> '${WORK}/runs'\nexec '${CONVERTER}' \"$@\"\n")
file(CHMOD "${WORK}/bin/tabulix-convert" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(make expected_runs)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
                            "PATH=${WORK}/bin:$ENV{PATH}" make
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(runs 0)
    if(EXISTS "${WORK}/runs")
        file(STRINGS "${WORK}/runs" lines)
        list(LENGTH lines runs)
    endif()
    if(NOT status EQUAL 0 OR NOT runs EQUAL expected_runs)
        message(FATAL_ERROR "make (${status}) ran the converter ${runs} times in all, not ${expected_runs}:\n${out}")
    endif()
    execute_process(COMMAND "${WORK}/app" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the program does not hold logo.png (${status})")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()
# Each file's time.
function(times out)
    set(result)
    foreach(file logo.c logo.h logo.o main.o app)
        file(TIMESTAMP "${WORK}/${file}" time "%s.%f")
        list(APPEND result "${file}@${time}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()
# The input's time after the stamp's, however coarse the file system's clock.
function(touch_input)
    if(NOT EXISTS "${WORK}/logo.stamp")
        message(FATAL_ERROR "make made no logo.stamp")
    endif()
    file(TIMESTAMP "${WORK}/logo.stamp" stamp_time "%s%f")
    while(TRUE)
        file(TOUCH "${WORK}/logo.png")
        file(TIMESTAMP "${WORK}/logo.png" input_time "%s%f")
        if(input_time GREATER stamp_time)
            break()
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.01)
    endwhile()
endfunction()

make(1)
times(made)
touch_input()
make(2)
make(2)
times(after_touch)
if(NOT after_touch STREQUAL made)
    message(FATAL_ERROR "a touched input changed files:\n${made}\n${after_touch}")
endif()
touch_input()
make(3)

file(WRITE "${WORK}/logo.png" "PNG, changed, longer")
touch_input()
make(4)
make(4)
set(runs 4)
foreach(file logo.h logo.c)
    file(REMOVE "${WORK}/${file}")
    math(EXPR runs "${runs} + 1")
    make(${runs})
    if(NOT EXISTS "${WORK}/${file}")
        message(FATAL_ERROR "${file}, deleted, was not made again:\n${last_output}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
