# The project's source rules, run as a test: each broken rule is reported with its file and line.
#  - Only engine/ includes MuPDF: every other layer reaches it through the engine's own headers.
# Usage: cmake -DSOURCE_DIR=<project> -P layer_rules.cmake
set(failures 0)

# A macro, not a function, so the count it keeps is the script's own.
macro(check_rule description glob_root pattern exclude_regex)
    file(GLOB_RECURSE files ${glob_root}/*.h ${glob_root}/*.cpp)
    foreach(file ${files})
        file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
        if(NOT "${exclude_regex}" STREQUAL "" AND relative MATCHES "${exclude_regex}")
            continue()
        endif()
        file(STRINGS ${file} lines)
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            if(line MATCHES "${pattern}")
                message("${relative}:${number}: ${description}: ${line}")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
    endforeach()
endmacro()

foreach(layer view ops overlay app cli tests bench fuzz)
    check_rule("MuPDF is included outside engine/" ${SOURCE_DIR}/${layer} "^[ \t]*#[ \t]*include[ \t]*[<\"]mupdf/" "")
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} line(s) break the layers")
endif()
