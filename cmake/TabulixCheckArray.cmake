# tabulix_check_array(<test-name> <input> <source>)
#
# Adds the CTest test <test-name>, which fails when the array text <source> no longer holds the bytes of
# <input> (both relative to the calling folder's sources): for a project that commits the arrays it
# embeds and wants to know when one has fallen behind its file. The test runs
# `tabulix-convert --check <input> <source>`; on a difference its output names the line and element
# where they first differ. The project must call enable_testing().
#
# Works with the installed package (find_package(Tabulix CONFIG)) and with this source tree added by
# add_subdirectory() or FetchContent.
function(tabulix_check_array test_name input source)
    if(ARGN)
        message(FATAL_ERROR "tabulix_check_array: unexpected arguments: ${ARGN}")
    endif()
    foreach(file input source)
        cmake_path(ABSOLUTE_PATH ${file} BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
                   OUTPUT_VARIABLE ${file}_path)
    endforeach()
    add_test(NAME "${test_name}"
             COMMAND "$<TARGET_FILE:Tabulix::tabulix-convert>" --check "${input_path}" "${source_path}")
endfunction()
