# The layer rules refuse what they are for: on a copy of the sources, each include planted below
# must make layer_rules.cmake fail naming the planted file and line, and the copy as it is (and the
# plantings that the rules allow) must pass.
# Usage: cmake -DSOURCE_DIR=<project> -DCOPY_DIR=<scratch folder> -DWIDGETS_HEADER_DIR=<...>
#        -DPRINT_SUPPORT_HEADER_DIR=<...> -P layer_rules_refusals.cmake
cmake_policy(VERSION 3.25)
set(failures 0)

file(REMOVE_RECURSE ${COPY_DIR})
foreach(folder engine ops prompt view overlay app cli bench tests fuzz)
    file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${COPY_DIR} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
endforeach()
# A header of the engine's private folder, which today's tree may not have yet.
file(WRITE ${COPY_DIR}/engine/detail/raw_context.h "#pragma once\n// The MuPDF context itself.\n")

# Runs the rules on the copy: `outcome` is "pass" or the text they failed with.
function(run_rules outcome)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${COPY_DIR}
        -DWIDGETS_HEADER_DIR=${WIDGETS_HEADER_DIR} -DPRINT_SUPPORT_HEADER_DIR=${PRINT_SUPPORT_HEADER_DIR}
        -P ${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        set(${outcome} pass PARENT_SCOPE)
    else()
        set(${outcome} "${output}" PARENT_SCOPE)
    endif()
endfunction()

run_rules(outcome)
if(NOT outcome STREQUAL "pass")
    message("The rules refuse the unchanged copy:\n${outcome}")
    math(EXPR failures "${failures} + 1")
endif()

# One case per planting, its fields apart by "|": the file (created when missing), the lines added
# at its end, then "pass" or what the report must say after "<file>:<line of the first added line>: ".
set(cases
    "engine/document.cpp|#include \"app/main_window.h\"|engine/ includes app/"
    "ops/watermark.cpp|#include \"view/pdf_viewer.h\"|ops/ includes view/"
    "view/planted.cpp|#include \"ops/dialogs/planted.h\"|view/ includes ops/dialogs/"
    "app/main_window.cpp|#include \"engine/detail/context.h\"|a private engine header outside engine/"
    "app/planted.cpp|#include \"engine/detail/raw_context.h\"|a private engine header outside engine/"
    "cli/planted.cpp|#include \"../engine/detail/raw_context.h\"|a private engine header outside engine/"
    "engine/planted.cpp|#include \"engine/detail/raw_context.h\"|pass"
    "tests/test_planted.cpp|#include \"engine/detail/raw_context.h\"|#include \"engine/document.h\"|pass"
    "tests/test_planted.cpp|#include \"engine/detail/raw_context.h\"|#include \"app/main_window.h\"|a private engine header outside engine/"
    "tests/test_planted.cpp|#include \"engine/detail/context.h\"|#include \"tests/support/window_fixture.h\"|a private engine header outside engine/"
    "overlay/planted.cpp|#include <mupdf/fitz.h>|MuPDF is included outside engine/"
    "ops/planted.cpp|#include <QDialog>|a widget header in a layer without widgets"
    "engine/planted.cpp|#include <QtPrintSupport/QPrinter>|a widget header in a layer without widgets"
    "ops/dialogs/planted.cpp|#include <QDialog>|pass")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 file)
    list(GET fields -1 expected)
    list(SUBLIST fields 1 -1 added)
    list(REMOVE_AT added -1)
    set(path ${COPY_DIR}/${file})
    set(original "")
    if(EXISTS ${path})
        file(READ ${path} original)
    endif()
    # The planted lines start on a line of their own, after every line the file has.
    string(REGEX MATCHALL "\n" line_ends "${original}")
    list(LENGTH line_ends line_count)
    if(NOT original STREQUAL "" AND NOT original MATCHES "\n$")
        math(EXPR line_count "${line_count} + 1")
        set(original_end "\n")
    else()
        set(original_end "")
    endif()
    math(EXPR first_line "${line_count} + 1")
    list(JOIN added "\n" planted)
    file(WRITE ${path} "${original}${original_end}${planted}\n")

    run_rules(outcome)
    if(expected STREQUAL "pass")
        if(NOT outcome STREQUAL "pass")
            message("Planting '${planted}' in ${file} should pass, but:\n${outcome}")
            math(EXPR failures "${failures} + 1")
        endif()
    else()
        string(FIND "${outcome}" "${file}:${first_line}: ${expected}" at)
        if(outcome STREQUAL "pass" OR at EQUAL -1)
            message("Planting '${planted}' in ${file} should fail with '${file}:${first_line}: ${expected}', "
                    "but the rules gave:\n${outcome}")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()

    if(original STREQUAL "")
        file(REMOVE ${path})
    else()
        file(WRITE ${path} "${original}")
    endif()
endforeach()

file(REMOVE_RECURSE ${COPY_DIR})
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) of the layer rules went wrong")
endif()
