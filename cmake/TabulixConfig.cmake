# The installed TABULIX package: the converter as Tabulix::tabulix-convert, and tabulix_add_array().
if(CMAKE_VERSION VERSION_LESS 3.20)
    set(Tabulix_FOUND FALSE)
    set(Tabulix_NOT_FOUND_MESSAGE "tabulix_add_array() needs CMake 3.20 or later")
    return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/TabulixTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/TabulixAddArray.cmake")
