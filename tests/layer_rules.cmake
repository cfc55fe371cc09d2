# The project's source rules: which folder's files may include what, in one table, checked on
# every test run; each include that breaks it is reported with its file and line.
# Usage: cmake -DSOURCE_DIR=<project> -DWIDGETS_HEADER_DIR=<.../QtWidgets>
#        -DPRINT_SUPPORT_HEADER_DIR=<.../QtPrintSupport> -P layer_rules.cmake
# tests/CMakeLists.txt includes this file too, for layer_rules_classify_tests(): the tests of the engine
# alone link the engine alone.
cmake_policy(VERSION 3.25)

# Each folder, then what its files may include: the folders of the layers below it (dependencies
# point one way: app → view, ops, overlay → engine), "mupdf" (MuPDF's headers, for engine/ alone:
# every other layer reaches it through the engine's own headers) and "widgets" (Qt Widgets and
# Print Support: engine/ and ops/ run without a window, on worker threads and in the command-line
# tool). engine/detail/ holds the engine's private headers, and so does every engine/ header whose
# opening comment says "Private to engine/": they hand out MuPDF's own objects.
# Tests are the layer they test: a test (or test support file) that includes nothing beyond the
# "tests of the engine" row is one, and may use the engine's private headers; any other test is
# a test of the program and may use every public header.
set(LAYER_RULES_TABLE
    "engine               engine engine/detail mupdf"
    "engine/detail        engine engine/detail mupdf"
    "ops                  ops engine"
    "ops/dialogs          ops/dialogs ops engine widgets"
    "prompt               prompt engine widgets"
    "view                 view engine widgets"
    "overlay              overlay prompt engine widgets"
    "app                  app view ops ops/dialogs overlay prompt engine widgets"
    "cli                  cli ops overlay engine"
    "bench                bench tests/support app view ops ops/dialogs overlay prompt engine widgets"
    "tests-of-the-engine  tests/support engine engine/detail"
    "tests                tests/support app view ops ops/dialogs overlay prompt engine widgets")
# The folders that hold tests, each file taking the row of the layer it tests.
set(LAYER_RULES_TEST_FOLDERS tests tests/support fuzz)

# The folder a path inside the project belongs to (the longest folder of the table that holds it),
# or "" for a path outside every folder.
function(layer_rules_folder path out)
    set(found "")
    foreach(folder engine/detail engine ops/dialogs ops prompt view overlay app cli bench tests/support tests fuzz)
        if(path MATCHES "^${folder}/")
            set(found ${folder})
            break()
        endif()
    endforeach()
    if(found STREQUAL "engine" AND path IN_LIST LAYER_RULES_PRIVATE_HEADERS)
        set(found engine/detail)
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# What may be included from files of `folder` (a row of the table).
function(layer_rules_allowed folder out)
    set(allowed "")
    foreach(row IN LISTS LAYER_RULES_TABLE)
        string(REGEX MATCHALL "[^ ]+" words "${row}")
        list(POP_FRONT words name)
        if(name STREQUAL folder)
            set(allowed ${words})
        endif()
    endforeach()
    set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

# Reads once what the rules need beside the sources: the engine's private headers and the names of
# Qt's widget headers (<QDialog>, <QPrinter>, … are the files without an extension in the modules'
# own include folders; the module folders themselves are named as <QtWidgets/…> or <QtWidgets>).
macro(layer_rules_load source_dir widgets_dir print_support_dir)
    set(LAYER_RULES_SOURCE_DIR ${source_dir})
    set(LAYER_RULES_PRIVATE_HEADERS "")
    file(GLOB engine_headers RELATIVE ${source_dir} ${source_dir}/engine/*.h)
    foreach(header ${engine_headers})
        file(STRINGS ${source_dir}/${header} opening LIMIT_COUNT 3)
        if(opening MATCHES "// Private to engine/")
            list(APPEND LAYER_RULES_PRIVATE_HEADERS ${header})
        endif()
    endforeach()
    set(LAYER_RULES_WIDGET_HEADERS "")
    foreach(folder ${widgets_dir} ${print_support_dir})
        file(GLOB entries RELATIVE ${folder} ${folder}/Q*)
        foreach(entry ${entries})
            if(NOT entry MATCHES "\\." AND NOT IS_DIRECTORY ${folder}/${entry})
                list(APPEND LAYER_RULES_WIDGET_HEADERS ${entry})
            endif()
        endforeach()
    endforeach()
    list(LENGTH LAYER_RULES_WIDGET_HEADERS widget_header_count)
    if(widget_header_count LESS 50)
        message(FATAL_ERROR "The Qt Widgets headers were not found in '${widgets_dir}'")
    endif()
endmacro()

# The includes of one file (relative to the project) that the table speaks of, as a list of
# "<line number>|<kind>|<the path included>|<the include line>": kind is a folder of the table, "mupdf", "widgets", or
# "outside" for a quoted path that leaves the project.
function(layer_rules_includes relative out)
    set(found "")
    get_filename_component(own_folder ${relative} DIRECTORY)
    # Read as text and split at line ends by hand: a list built by file(STRINGS) joins lines across
    # an unbalanced "[" (a string or comment holding one), which would hide includes and miscount.
    file(READ ${LAYER_RULES_SOURCE_DIR}/${relative} text)
    string(REPLACE "\\" "/" text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            continue()
        endif()
        set(quote "${CMAKE_MATCH_1}")
        set(path "${CMAKE_MATCH_2}")
        set(kind "")
        if(quote STREQUAL "\"" AND EXISTS ${LAYER_RULES_SOURCE_DIR}/${own_folder}/${path})
            # A path beside the including file ("page_tree.h", "../app/x.h") is the file it names.
            cmake_path(SET path NORMALIZE "${own_folder}/${path}")
            if(path MATCHES "^\\.\\./")
                set(kind outside)
            endif()
        endif()
        if(kind STREQUAL "")
            layer_rules_folder("${path}" kind)
        endif()
        if(kind STREQUAL "")
            if(path MATCHES "^mupdf/")
                set(kind mupdf)
            elseif(path MATCHES "^(QtWidgets|QtPrintSupport)(/|$)" OR path IN_LIST LAYER_RULES_WIDGET_HEADERS)
                set(kind widgets)
            endif()
        endif()
        if(NOT kind STREQUAL "")
            list(APPEND found "${number}|${kind}|${path}|${line}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The row a file of a test folder is checked against: "tests-of-the-engine" when everything it
# includes is in that row, its test support headers being tests of the engine themselves, else
# "tests". Sets LAYER_RULES_ENGINE_TESTS to the files of the test folders that are tests of the engine.
function(layer_rules_classify_tests)
    set(candidates "")
    foreach(folder ${LAYER_RULES_TEST_FOLDERS})
        file(GLOB files RELATIVE ${LAYER_RULES_SOURCE_DIR}
             ${LAYER_RULES_SOURCE_DIR}/${folder}/*.h ${LAYER_RULES_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND candidates ${files})
    endforeach()
    foreach(file ${candidates})
        layer_rules_includes(${file} includes_${file})
    endforeach()
    layer_rules_allowed(tests-of-the-engine allowed)
    # Until nothing changes: a file that includes a header of a test of the program is one too.
    set(changed TRUE)
    while(changed)
        set(changed FALSE)
        foreach(file ${candidates})
            foreach(entry IN LISTS includes_${file})
                string(REGEX MATCH "^[0-9]+\\|([^|]+)\\|([^|]*)\\|" _ "${entry}")
                set(kind ${CMAKE_MATCH_1})
                set(path ${CMAKE_MATCH_2})
                if(NOT kind IN_LIST allowed
                   OR (kind STREQUAL "tests/support" AND NOT path IN_LIST candidates
                       AND EXISTS ${LAYER_RULES_SOURCE_DIR}/${path}))
                    list(REMOVE_ITEM candidates ${file})
                    set(changed TRUE)
                    break()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(LAYER_RULES_ENGINE_TESTS ${candidates} PARENT_SCOPE)
endfunction()

function(layer_rules_check out_failures)
    layer_rules_classify_tests()
    set(failures 0)
    foreach(folder engine ops prompt view overlay app cli bench tests fuzz)
        file(GLOB_RECURSE files RELATIVE ${LAYER_RULES_SOURCE_DIR}
             ${LAYER_RULES_SOURCE_DIR}/${folder}/*.h ${LAYER_RULES_SOURCE_DIR}/${folder}/*.cpp)
        foreach(file ${files})
            layer_rules_folder(${file} own)
            set(row ${own})
            if(own IN_LIST LAYER_RULES_TEST_FOLDERS)
                set(row tests)
                if(file IN_LIST LAYER_RULES_ENGINE_TESTS)
                    set(row tests-of-the-engine)
                endif()
            endif()
            layer_rules_allowed(${row} allowed)
            layer_rules_includes(${file} includes)
            foreach(entry IN LISTS includes)
                string(REGEX MATCH "^([0-9]+)\\|([^|]+)\\|[^|]*\\|(.*)$" _ "${entry}")
                set(number ${CMAKE_MATCH_1})
                set(kind ${CMAKE_MATCH_2})
                set(line "${CMAKE_MATCH_3}")
                if(kind IN_LIST allowed)
                    continue()
                endif()
                if(kind STREQUAL "mupdf")
                    set(what "MuPDF is included outside engine/")
                elseif(kind STREQUAL "widgets")
                    set(what "a widget header in a layer without widgets")
                elseif(kind STREQUAL "engine/detail")
                    set(what "a private engine header outside engine/")
                elseif(kind STREQUAL "outside")
                    set(what "a path that leaves the project")
                else()
                    set(what "${own}/ includes ${kind}/, a layer above it or beside it")
                endif()
                message("${file}:${number}: ${what}: ${line}")
                math(EXPR failures "${failures} + 1")
            endforeach()
        endforeach()
    endforeach()
    set(${out_failures} ${failures} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    layer_rules_load(${SOURCE_DIR} "${WIDGETS_HEADER_DIR}" "${PRINT_SUPPORT_HEADER_DIR}")
    layer_rules_check(failures)
    if(failures GREATER 0)
        message(FATAL_ERROR "${failures} line(s) break the layers")
    endif()
endif()
