# tabulix_add_array(<target> <input> [FORM array|string] [WIDTH 1|2|4] [NAME <name>] [CONST]
#                   [LINE_ENDS lf|crlf] [CHAR] [ZERO_TERMINATED] [ALIGN <n>])
#
# Embeds <input> (relative to the calling folder's sources) in <target>: at build time tabulix-convert
# writes <name>.c (<name>.cpp where <target>'s folder compiles no C), the array's source, and <name>.h,
# its declaration with the element count, into a folder of the build tree that goes on <target>'s
# include path, so `#include "<name>.h"` works. Both are made again whenever <input> or the converter
# changes, or one of them is missing; one whose text stays the same keeps its time, so that with Ninja,
# Ninja Multi-Config and Makefiles alike only what the change touches is compiled again. NAME defaults
# to <input>'s file name made into a C identifier (as string(MAKE_C_IDENTIFIER) does); two inputs of one
# file name in one target need a NAME each but one.
#
# The defaults suit a build rather than the window: WIDTH 1 (sizeof the array is the file's size) and
# LINE_ENDS lf (no CR in generated text); the command line's own defaults stay width 4 and CR LF. FORM
# string writes the bytes as one string literal, which compilers read many times faster than the array
# (for inputs of megabytes); the array then has the file's size + 1 elements, the literal's zero last,
# and WIDTH can only be 1. MSVC refuses string literals over 64 KiB: keep FORM array for it. CONST
# declares the array const. CHAR makes the elements char, ZERO_TERMINATED puts one zero byte after the
# bytes (in sizeof, not in <NAME>_SIZE), for a text read as a string; both are of width 1, which they
# imply (the string form's literal ends in its zero already). ALIGN aligns the array to <n> bytes, a
# power of two no less than the width. The array has C linkage, so C and C++ files use it alike. The folder is on
# the include path of <target> and of what links it (inside this build), ahead of the system's: a NAME
# such as "time" would hide <time.h>.
#
# Works with the installed package (find_package(Tabulix CONFIG)) and with this source tree added by
# add_subdirectory() or FetchContent, also to a project that cross-compiles (the converter is then one
# of the build machine's).

# CHAR, ZERO_TERMINATED and ALIGN of the caller's arguments as the converter's options, in
# array_options; the width 1 that CHAR and ZERO_TERMINATED imply, in arg_WIDTH where none is given.
macro(_tabulix_array_options)
    set(array_options)
    foreach(option CHAR ZERO_TERMINATED)
        if(arg_${option})
            if(DEFINED arg_WIDTH AND NOT arg_WIDTH STREQUAL "1")
                message(FATAL_ERROR "tabulix_add_array: ${option} is for WIDTH 1, not ${arg_WIDTH}")
            endif()
            set(arg_WIDTH 1)
        endif()
    endforeach()
    if(arg_CHAR)
        list(APPEND array_options --char)
    endif()
    if(arg_ZERO_TERMINATED)
        list(APPEND array_options --zero-terminated)
    endif()
    if(DEFINED arg_ALIGN)
        if(NOT arg_ALIGN MATCHES "^[1-9][0-9]*$")
            message(FATAL_ERROR "tabulix_add_array: ALIGN must be a power of two, not \"${arg_ALIGN}\"")
        endif()
        math(EXPR other_bits "${arg_ALIGN} & (${arg_ALIGN} - 1)")
        if(NOT other_bits EQUAL 0)
            message(FATAL_ERROR "tabulix_add_array: ALIGN must be a power of two, not \"${arg_ALIGN}\"")
        endif()
        list(APPEND array_options --align ${arg_ALIGN})
    endif()
endmacro()

function(tabulix_add_array target input)
    cmake_parse_arguments(PARSE_ARGV 2 arg "CONST;CHAR;ZERO_TERMINATED" "WIDTH;NAME;LINE_ENDS;FORM;ALIGN" "")
    if(arg_UNPARSED_ARGUMENTS OR arg_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "tabulix_add_array: unexpected or incomplete arguments: "
                            "${arg_UNPARSED_ARGUMENTS}${arg_KEYWORDS_MISSING_VALUES}")
    endif()
    if(NOT TARGET "${target}")
        message(FATAL_ERROR "tabulix_add_array: \"${target}\" is not a target")
    endif()
    set(form_option)
    if(DEFINED arg_FORM)
        if(NOT arg_FORM MATCHES "^(array|string)$")
            message(FATAL_ERROR "tabulix_add_array: FORM must be array or string, not \"${arg_FORM}\"")
        endif()
        if(arg_FORM STREQUAL "string")
            if(DEFINED arg_WIDTH AND NOT arg_WIDTH STREQUAL "1")
                message(FATAL_ERROR "tabulix_add_array: FORM string holds one byte to an element; "
                                    "WIDTH must be 1, not \"${arg_WIDTH}\"")
            endif()
            set(form_option --form string)
        endif()
    endif()
    _tabulix_array_options()
    if(NOT DEFINED arg_WIDTH)
        set(arg_WIDTH 1)
    elseif(NOT arg_WIDTH MATCHES "^[124]$")
        message(FATAL_ERROR "tabulix_add_array: WIDTH must be 1, 2 or 4, not \"${arg_WIDTH}\"")
    endif()
    if(DEFINED arg_ALIGN AND arg_ALIGN LESS arg_WIDTH)
        message(FATAL_ERROR "tabulix_add_array: ALIGN ${arg_ALIGN} is less than the WIDTH ${arg_WIDTH}")
    endif()
    if(NOT DEFINED arg_LINE_ENDS)
        set(arg_LINE_ENDS lf)
    elseif(NOT arg_LINE_ENDS MATCHES "^(crlf|lf)$")
        message(FATAL_ERROR "tabulix_add_array: LINE_ENDS must be crlf or lf, not \"${arg_LINE_ENDS}\"")
    endif()
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
               OUTPUT_VARIABLE input_path)
    if(NOT DEFINED arg_NAME)
        cmake_path(GET input_path FILENAME file_name)
        string(MAKE_C_IDENTIFIER "${file_name}" arg_NAME)
    elseif(NOT arg_NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "tabulix_add_array: NAME \"${arg_NAME}\" is not a C identifier")
    endif()

    # The source's language must be one the target's own folder compiles: C where enabled there, else
    # C++. The globally enabled languages are no guide, as a project that adds this tree enables C in
    # this tree's folder only.
    get_target_property(target_folder "${target}" SOURCE_DIR)
    get_directory_property(c_rule DIRECTORY "${target_folder}" DEFINITION CMAKE_C_COMPILE_OBJECT)
    get_directory_property(cxx_rule DIRECTORY "${target_folder}" DEFINITION CMAKE_CXX_COMPILE_OBJECT)
    if(c_rule)
        set(extension c)
    elseif(cxx_rule)
        set(extension cpp)
    else()
        message(FATAL_ERROR "tabulix_add_array: the folder of \"${target}\" enables neither C nor C++")
    endif()

    # Two inputs of one file name would make the same files; say so before CMake's own error does.
    get_property(made TARGET "${target}" PROPERTY TABULIX_ARRAY_INPUTS_${arg_NAME})
    if(made)
        message(FATAL_ERROR "tabulix_add_array: \"${made}\" and \"${input_path}\" would both be the "
                            "array ${arg_NAME} of \"${target}\"; give one of them a NAME of its own")
    endif()
    set_property(TARGET "${target}" PROPERTY TABULIX_ARRAY_INPUTS_${arg_NAME} "${input_path}")

    # One folder per target, so two targets may embed arrays of the same name.
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/tabulix_arrays/${target}")
    set(source "${folder}/${arg_NAME}.${extension}")
    set(header "${folder}/${arg_NAME}.h")
    set(const_option)
    if(arg_CONST)
        set(const_option --const)
    endif()
    file(MAKE_DIRECTORY "${folder}")
    # The converter leaves a file whose new text equals its old as it is, time included, so that an
    # input's change recompiles the array's source alone (the header's users too where the size
    # changed). So the two files are byproducts: what the rule makes is a stamp of the run. As outputs,
    # Makefiles would touch the second after every run and rerun the converter on every build after
    # one that changed nothing.
    set(stamp "${folder}/${arg_NAME}.stamp")
    add_custom_command(
        OUTPUT "${stamp}"
        BYPRODUCTS "${source}" "${header}"
        COMMAND Tabulix::tabulix-convert ${form_option} --width ${arg_WIDTH} --name ${arg_NAME} ${const_option}
                ${array_options}
                --line-ends ${arg_LINE_ENDS}
                --header "${header}" "${input_path}" "${source}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS "${input_path}" Tabulix::tabulix-convert
        COMMENT "Embedding ${input} as ${arg_NAME}"
        VERBATIM)
    target_sources("${target}" PRIVATE "${source}" "${header}" "${stamp}")
    # Makefiles have no rule for a byproduct, so one deleted by hand would stay missing while its stamp
    # is current (Ninja makes it again by itself). A step of the target's own, run before the target
    # builds, deletes the stamp of each array whose source or header is missing.
    if(CMAKE_GENERATOR MATCHES "Makefiles|WMake")
        set_property(TARGET "${target}" APPEND PROPERTY TABULIX_ARRAY_FILES "${stamp}" "${source}" "${header}")
        if(NOT TARGET "tabulix_arrays_of_${target}")
            set(script "${folder}/StampsOfMissingFiles.cmake")
            file(CONFIGURE OUTPUT "${script}" CONTENT [[
# FILES: each array's stamp, source and header, three by three.
while(FILES)
    list(POP_FRONT FILES stamp source header)
    if(NOT EXISTS "${source}" OR NOT EXISTS "${header}")
        file(REMOVE "${stamp}")
    endif()
endwhile()
]] @ONLY)
            add_custom_target("tabulix_arrays_of_${target}"
                COMMAND "${CMAKE_COMMAND}" "-DFILES=$<TARGET_PROPERTY:${target},TABULIX_ARRAY_FILES>" -P "${script}"
                VERBATIM)
            add_dependencies("${target}" "tabulix_arrays_of_${target}")
        endif()
    endif()
    target_include_directories("${target}" PUBLIC "$<BUILD_INTERFACE:${folder}>")
endfunction()
