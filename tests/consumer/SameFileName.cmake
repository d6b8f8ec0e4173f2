# A target that embeds two inputs of one file name from different folders: configuring stops with a
# message that names both and says that NAME tells them apart, and a NAME for one of them mends it.
#   cmake -DTABULIX_SOURCE_DIR=... -DWORK=<empty folder> -DGENERATOR=... -P SameFileName.cmake
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/a/logo.png" "a")
file(WRITE "${WORK}/src/b/logo.png" "b")
file(WRITE "${WORK}/src/main.c" "int main(void) { return 0; }\n")
function(configure second_call)
    file(WRITE "${WORK}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(same_file_name LANGUAGES C)
add_subdirectory([[${TABULIX_SOURCE_DIR}]] tabulix EXCLUDE_FROM_ALL)
add_executable(app main.c)
tabulix_add_array(app a/logo.png)
${second_call}
")
    file(REMOVE_RECURSE "${WORK}/build")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(status ${status} PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
endfunction()

configure("tabulix_add_array(app b/logo.png)")
string(REGEX REPLACE "[ \n]+" " " message "${out}")
if(status EQUAL 0 OR NOT message MATCHES "/a/logo.png\" and \"[^\"]*/b/logo.png\"" OR
   NOT message MATCHES "NAME of its own" OR message MATCHES "custom rule")
    message(FATAL_ERROR "two inputs named logo.png (status ${status}):\n${out}")
endif()

configure("tabulix_add_array(app b/logo.png NAME logo_b)")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "a NAME for the second input did not mend it:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
