# The CMake package of the converter: tabulix_add_array() and tabulix_check_array() for this build and for projects that add this
# tree with add_subdirectory() or FetchContent, and the files find_package(Tabulix CONFIG) reads after
# `cmake --install`. The converter is an executable only, so the package lives in the arch-independent
# share folder. With TABULIX_INSTALL off nothing is installed.
include(CMakePackageConfigHelpers)
include("${CMAKE_CURRENT_LIST_DIR}/TabulixAddArray.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/TabulixCheckArray.cmake")

if(NOT TABULIX_INSTALL)
    return()
endif()
set(TABULIX_PACKAGE_DESTINATION "${CMAKE_INSTALL_DATADIR}/cmake/Tabulix")
configure_file("${CMAKE_CURRENT_LIST_DIR}/TabulixConfig.cmake.in" "${CMAKE_CURRENT_BINARY_DIR}/TabulixConfig.cmake"
    @ONLY)
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/TabulixConfigVersion.cmake"
    VERSION ${tabulix_VERSION}
    COMPATIBILITY SameMinorVersion
    ARCH_INDEPENDENT)
install(EXPORT TabulixTargets
    NAMESPACE Tabulix::
    DESTINATION ${TABULIX_PACKAGE_DESTINATION}
    COMPONENT convert)
install(FILES
    "${CMAKE_CURRENT_BINARY_DIR}/TabulixConfig.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/TabulixAddArray.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/TabulixCheckArray.cmake"
    "${CMAKE_CURRENT_BINARY_DIR}/TabulixConfigVersion.cmake"
    DESTINATION ${TABULIX_PACKAGE_DESTINATION}
    COMPONENT convert)
