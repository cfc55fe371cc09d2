# The format check fails on a file clang-format-14 would change and names it, and passes a file
# formatted as the tree's .clang-format says, in a scratch folder holding a copy of that file.
# Usage: cmake -DSOURCE_DIR=<project> -DCOPY_DIR=<scratch folder> -DCLANG_FORMAT=<clang-format-14>
#        -P source_format_refusal.cmake
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE ${COPY_DIR})
file(MAKE_DIRECTORY ${COPY_DIR}/engine)
file(COPY ${SOURCE_DIR}/.clang-format DESTINATION ${COPY_DIR})
file(WRITE ${COPY_DIR}/engine/formatted.cpp "int answer() {\n    return 42;\n}\n")
file(WRITE ${COPY_DIR}/engine/unformatted.cpp "int  answer( ) {return 42;}\n")

function(check files outcome)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${COPY_DIR} -DCLANG_FORMAT=${CLANG_FORMAT}
        "-DFILES=${files}" -P ${CMAKE_CURRENT_LIST_DIR}/source_format.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        set(${outcome} pass PARENT_SCOPE)
    else()
        set(${outcome} "${output}" PARENT_SCOPE)
    endif()
endfunction()

set(failures 0)
check("engine/formatted.cpp" outcome)
if(NOT outcome STREQUAL "pass")
    message("A formatted file is refused:\n${outcome}")
    math(EXPR failures "${failures} + 1")
endif()
check("engine/formatted.cpp;engine/unformatted.cpp" outcome)
if(outcome STREQUAL "pass" OR NOT outcome MATCHES "\n +engine/unformatted.cpp"
   OR outcome MATCHES "engine/formatted.cpp:")
    message("An unformatted file, beside a formatted one, is not the one named:\n${outcome}")
    math(EXPR failures "${failures} + 1")
endif()

file(REMOVE_RECURSE ${COPY_DIR})
if(failures GREATER 0)
    message(FATAL_ERROR "The format check went wrong")
endif()
