# What a build for Windows needs besides the toolchain file: one program file with no DLL beyond those
# Windows brings, CLI11 without the build machine's system headers, GoogleTest built by the cross
# compiler, and, when cross-built on Linux, the tests run under wine in a prefix of the build tree's own.

enable_language(RC)

# Statically linked: libstdc++, libgcc and winpthread would otherwise ship as DLLs beside the program.
add_link_options(-static)

# CLI11 is header-only. Debian's CMake package would add /usr/include as a system include folder, which
# puts glibc's headers before mingw-w64's; its headers are copied into a folder that holds them alone.
find_path(TABULIX_CLI11_INCLUDE_DIR CLI/CLI.hpp
    PATHS /usr/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "The folder that holds CLI11's CLI/ headers")
if(TABULIX_CLI11_INCLUDE_DIR AND NOT TARGET CLI11::CLI11)
    set(cli11_copy ${CMAKE_BINARY_DIR}/cli11/include)
    file(COPY ${TABULIX_CLI11_INCLUDE_DIR}/CLI DESTINATION ${cli11_copy})
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${cli11_copy})
endif()

if(TABULIX_TESTS)
    # Debian's googletest package ships the sources; built here by the cross compiler. Its threads are
    # Windows' own (the pthread emulation would be a second, needless layer).
    set(TABULIX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    add_subdirectory(${TABULIX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# Cross-built on Linux, the tests run under wine, in a prefix inside the build tree that the first run
# makes. Test discovery and the tests themselves go through it alike (cmake/wine-run: the prefix made
# and its server started under a lock, before any program, so that programs started at once never race
# to start one).
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(TABULIX_WINE wine)
    if(TABULIX_WINE)
        set(TABULIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run ${TABULIX_WINE_PREFIX})
        # Made now, once per build tree (about 5 s): test discovery runs each test program as it is
        # linked, with a few seconds' limit.
        execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --make COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()
# Every test of the Windows build needs these properties: under wine, the prefix is made and its server
# started and answering before the first test (wine.start), and ended once the tests are done (wine.end:
# a program left hanging would otherwise keep it up).
set(TABULIX_TEST_PROPERTIES)
if(TABULIX_TESTS AND TABULIX_WINE_PREFIX)
    # A test wine leaves hanging is ended after five minutes, the longest taking a tenth of that on a busy
    # machine: under load, a program's CreateProcessW has been seen to wait for ever for a child that never
    # started (twice in about ten full runs here). scripts/test runs a test that timed out once more; a test that
    # failed is never run again.
    set(TABULIX_TEST_PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
    add_test(NAME wine.start COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run ${TABULIX_WINE_PREFIX} --start)
    set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
    add_test(NAME wine.end COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run ${TABULIX_WINE_PREFIX} --end)
    set_tests_properties(wine.end PROPERTIES FIXTURES_CLEANUP wine)
endif()

# Gives a program file its version resource, from project(VERSION), and its application manifest:
# Windows 10 and 11 as the systems it is written for, paths longer than 260 characters where the system
# allows them, and no elevation. The window program adds its own settings (WINDOW_SETTINGS: XML inside
# <windowsSettings>), the assemblies it depends on (DEPENDENCIES: XML of <dependency> elements) and its
# icon (ICON: an .ico file, made at build time; the first icon is the one the shell shows for the file).
# No UTF-8 code page is asked for: the programs take every name and text as wide
# characters, and the system's own ANSI code page is the one the window's array names are written in
# (convert/files/windows/JobIdentifier.cpp), as that system's compilers read them.
function(tabulix_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;WINDOW_SETTINGS;DEPENDENCIES;ICON" "")
    set(TABULIX_RC_NAME ${target})
    set(TABULIX_RC_FILE_NAME ${target}.exe)
    set(TABULIX_RC_DESCRIPTION ${arg_DESCRIPTION})
    set(TABULIX_RC_WINDOW_SETTINGS ${arg_WINDOW_SETTINGS})
    set(TABULIX_RC_DEPENDENCIES ${arg_DEPENDENCIES})
    set(TABULIX_RC_ICON "")
    if(arg_ICON)
        set(TABULIX_RC_ICON "\n// The program's icon, the first in the file: the shell shows it for the program file.\n1 ICON \"${arg_ICON}\"\n")
    endif()
    set(version ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
    foreach(part PATCH TWEAK)
        if(PROJECT_VERSION_${part} STREQUAL "")
            list(APPEND version 0)
        else()
            list(APPEND version ${PROJECT_VERSION_${part}})
        endif()
    endforeach()
    list(JOIN version "," TABULIX_RC_VERSION_COMMAS)
    list(JOIN version "." TABULIX_RC_VERSION_DOTS)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
    set(TABULIX_RC_MANIFEST ${dir}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/Program.manifest.in ${TABULIX_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/Program.rc.in ${dir}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${dir}/${target}.rc)
    set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${TABULIX_RC_MANIFEST} ${arg_ICON})
endfunction()

# The zip for Windows users: one folder tabulix-VERSION-windows-x86_64 holding every program made with
# tabulix_windows_program(), stripped of its debug information and symbols (the build tree's own programs
# keep theirs, for the debugger and the tests), LICENSE.txt and a short README.txt, both with CR LF line
# ends as Windows' editors expect them. Target windows-zip writes it into the build tree as
# tabulix-VERSION-windows-x86_64.zip (scripts/package-windows).
set(TABULIX_WINDOWS_ZIP_FOLDER tabulix-${PROJECT_VERSION}-windows-x86_64)
set(TABULIX_WINDOWS_ZIP ${TABULIX_WINDOWS_ZIP_FOLDER}.zip)
# A program for users: its resources (arguments as for tabulix_windows_resources()), and a place in the zip.
function(tabulix_windows_program target)
    tabulix_windows_resources(${target} ${ARGN})
    set_property(GLOBAL APPEND PROPERTY TABULIX_WINDOWS_PROGRAMS ${target})
endfunction()
function(tabulix_windows_zip)
    if(NOT CMAKE_STRIP)
        message(FATAL_ERROR "The Windows zip needs the cross toolchain's strip (CMAKE_STRIP)")
    endif()
    set(stage ${CMAKE_BINARY_DIR}/windows-zip)
    set(folder ${stage}/${TABULIX_WINDOWS_ZIP_FOLDER})
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${folder}/LICENSE.txt NEWLINE_STYLE DOS)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${folder}/README.txt @ONLY NEWLINE_STYLE DOS)
    get_property(programs GLOBAL PROPERTY TABULIX_WINDOWS_PROGRAMS)
    set(files ${TABULIX_WINDOWS_ZIP_FOLDER}/LICENSE.txt ${TABULIX_WINDOWS_ZIP_FOLDER}/README.txt)
    set(copies)
    foreach(program IN LISTS programs)
        list(APPEND files ${TABULIX_WINDOWS_ZIP_FOLDER}/$<TARGET_FILE_NAME:${program}>)
        list(APPEND copies COMMAND ${CMAKE_STRIP} --strip-all -o ${folder}/$<TARGET_FILE_NAME:${program}>
                                   $<TARGET_FILE:${program}>)
    endforeach()
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${TABULIX_WINDOWS_ZIP}
        ${copies}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/${TABULIX_WINDOWS_ZIP}
        COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${TABULIX_WINDOWS_ZIP} --format=zip -- ${files}
        WORKING_DIRECTORY ${stage}
        DEPENDS ${programs} ${folder}/LICENSE.txt ${folder}/README.txt
        COMMENT "Writing ${TABULIX_WINDOWS_ZIP}"
        VERBATIM)
    add_custom_target(windows-zip DEPENDS ${CMAKE_BINARY_DIR}/${TABULIX_WINDOWS_ZIP})
endfunction()
# Once every folder has named its programs.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tabulix_windows_zip)

# What a program with windows gives tabulix_windows_resources(): it scales itself to each monitor's pixels
# per inch (per-monitor awareness, version 2 where the system has it), and it uses the current common
# controls (version 6: themed controls, buttons with a picture beside their text).
set(TABULIX_WINDOW_PROGRAM_SETTINGS "
      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
set(TABULIX_COMMON_CONTROLS_6 "  <dependency>
    <dependentAssembly>
      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"
                        processorArchitecture=\"amd64\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>
    </dependentAssembly>
  </dependency>
")
