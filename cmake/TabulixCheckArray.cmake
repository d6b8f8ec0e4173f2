# tabulix_check_array(<test-name> <input> <source> [HEADER <header> | SIZE <bytes>])
#
# Adds the CTest test <test-name>, which fails when the array text <source> no longer holds the bytes of
# <input> (both relative to the calling folder's sources): for a project that commits the arrays it
# embeds and wants to know when one has fallen behind its file. The test runs
# `tabulix-convert --check <input> <source>`; on a difference its output names the line and element
# where they first differ, or where one of them ends. The project must call enable_testing().
#
# At widths 2 and 4 the text alone does not tell how many bytes of its last element are the file's: a
# file that has lost or gained a zero byte at its end may still pass. Given the size, the test compares
# the length too: SIZE gives it, or HEADER names the header `tabulix-convert --header` wrote with the
# source, whose NAME_SIZE is read as CMake configures (again whenever the header changes).
#
# Works with the installed package (find_package(Tabulix CONFIG)) and with this source tree added by
# add_subdirectory() or FetchContent.
function(tabulix_check_array test_name input source)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "HEADER;SIZE" "")
    if(arg_UNPARSED_ARGUMENTS OR arg_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "tabulix_check_array: unexpected or incomplete arguments: "
                            "${arg_UNPARSED_ARGUMENTS}${arg_KEYWORDS_MISSING_VALUES}")
    endif()
    if(DEFINED arg_HEADER AND DEFINED arg_SIZE)
        message(FATAL_ERROR "tabulix_check_array: give HEADER or SIZE, not both")
    endif()
    foreach(file input source)
        cmake_path(ABSOLUTE_PATH ${file} BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
                   OUTPUT_VARIABLE ${file}_path)
    endforeach()
    if(DEFINED arg_HEADER)
        cmake_path(ABSOLUTE_PATH arg_HEADER BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
                   OUTPUT_VARIABLE header_path)
        set(size_define "^#define [A-Za-z_][A-Za-z0-9_]*_SIZE ([0-9]+)")
        file(STRINGS "${header_path}" size_line REGEX "${size_define}")
        if(NOT size_line MATCHES "${size_define}")
            message(FATAL_ERROR "tabulix_check_array: \"${header_path}\" defines no NAME_SIZE as "
                                "tabulix-convert --header writes it")
        endif()
        set(arg_SIZE ${CMAKE_MATCH_1})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header_path}")
    elseif(DEFINED arg_SIZE AND NOT arg_SIZE MATCHES "^[0-9]+$")
        message(FATAL_ERROR "tabulix_check_array: SIZE must be a number of bytes, not \"${arg_SIZE}\"")
    endif()
    set(size_option)
    if(DEFINED arg_SIZE)
        set(size_option --size ${arg_SIZE})
    endif()
    add_test(NAME "${test_name}"
             COMMAND "$<TARGET_FILE:Tabulix::tabulix-convert>" --check ${size_option} "${input_path}"
                     "${source_path}")
endfunction()
