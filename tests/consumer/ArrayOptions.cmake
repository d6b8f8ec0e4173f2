# tabulix_add_array's CHAR, ZERO_TERMINATED and ALIGN where they make no sense: configuring stops with a
# message that says why. STATIC is no option of it (a static array is for text included into one file,
# not for a source compiled beside its header).
#   cmake -DTABULIX_SOURCE_DIR=... -DWORK=<empty folder> -DGENERATOR=... -P ArrayOptions.cmake
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/logo.png" "a")
file(WRITE "${WORK}/src/main.c" "int main(void) { return 0; }\n")
foreach(refused IN ITEMS
        "CHAR WIDTH 2@CHAR is for WIDTH 1, not 2"
        "WIDTH 4 ZERO_TERMINATED@ZERO_TERMINATED is for WIDTH 1, not 4"
        "ALIGN 24@ALIGN must be a power of two, not \"24\""
        "ALIGN 2 WIDTH 4@ALIGN 2 is less than the WIDTH 4"
        "STATIC@unexpected or incomplete arguments: STATIC")
    string(REPLACE "@" ";" refused "${refused}")
    list(GET refused 0 arguments)
    list(GET refused 1 why)
    file(WRITE "${WORK}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(array_options LANGUAGES C)
add_subdirectory([[${TABULIX_SOURCE_DIR}]] tabulix EXCLUDE_FROM_ALL)
add_executable(app main.c)
tabulix_add_array(app logo.png ${arguments})
")
    file(REMOVE_RECURSE "${WORK}/build")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \n]+" " " message "${out}")
    string(FIND "${message}" "tabulix_add_array: ${why}" at)
    if(status EQUAL 0 OR at EQUAL -1)
        message(FATAL_ERROR "tabulix_add_array(app logo.png ${arguments}) (status ${status}):\n${out}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
