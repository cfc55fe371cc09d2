# Every tracked C++ source is formatted as the tree's .clang-format says; fails naming each file
# (and line) that is not. Only clang-format 14, Debian 12's, is asked: other versions format some
# constructs otherwise, and the tree would never agree with two of them.
# Usage: cmake -DSOURCE_DIR=<project> -DCLANG_FORMAT=<clang-format-14> [-DFILES=<a;b>] -P source_format.cmake
# (FILES, paths relative to SOURCE_DIR, checks those files instead of the tracked ones.)
cmake_policy(VERSION 3.25)

if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
    message(FATAL_ERROR "clang-format-14 was not found: scripts/setup installs it")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "version 14\\.")
    message(FATAL_ERROR "${CLANG_FORMAT} is not clang-format 14: ${version}")
endif()

if(NOT DEFINED FILES)
    find_program(GIT git)
    if(GIT AND EXISTS ${SOURCE_DIR}/.git)
        execute_process(COMMAND ${GIT} ls-files -- "*.h" "*.cpp" WORKING_DIRECTORY ${SOURCE_DIR}
                        OUTPUT_VARIABLE tracked RESULT_VARIABLE listed)
        if(NOT listed EQUAL 0)
            message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
        endif()
        string(REGEX REPLACE "\n$" "" tracked "${tracked}")
        string(REPLACE "\n" ";" FILES "${tracked}")
    else()
        # A copy without its history (an unpacked archive): the sources of the program's folders.
        file(GLOB_RECURSE FILES RELATIVE ${SOURCE_DIR}
             ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
        list(FILTER FILES EXCLUDE REGEX "^(build|\\.git)/")
    endif()
endif()
list(LENGTH FILES count)
if(count EQUAL 0)
    message(FATAL_ERROR "No source files found in ${SOURCE_DIR}")
endif()

# --dry-run writes one "file:line:col: error: code should be clang-formatted" per difference.
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${FILES}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" differences "${report}")
    set(unformatted)
    foreach(difference ${differences})
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*$" "" file "${difference}")
        list(APPEND unformatted ${file})
    endforeach()
    list(REMOVE_DUPLICATES unformatted)
    message("${report}")
    list(JOIN unformatted "\n  " named)
    message(FATAL_ERROR "Not formatted as .clang-format says (clang-format-14 -i <file> formats one):\n  ${named}")
endif()
