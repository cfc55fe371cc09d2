# Installs the build in BUILD_DIR below PREFIX, then checks what a desktop needs is there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

set(expected
    bin/zelkora-pdf-manager
    lib/zelkora-pdf-manager/zelkora-pdf-manager
    lib/zelkora-pdf-manager/NOTE_DI_RILASCIO.txt
    lib/zelkora-pdf-manager/LICENZA_D_USO.txt
    lib/zelkora-pdf-manager/assets/zelkora_pdf_manager.png
    share/applications/zelkora-pdf-manager.desktop
    share/metainfo/it.zelkora.pdfmanager.metainfo.xml
    share/man/man1/zelkora-pdf-manager.1
    share/man/man1/zelkora-pdf.1
    share/bash-completion/completions/zelkora-pdf
    share/icons/hicolor/scalable/apps/zelkora-pdf-manager.svg)
foreach(size 16 24 32 48 64 128 256 512)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/zelkora-pdf-manager.png)
endforeach()
foreach(file ${expected})
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# Each size's picture is of that size: the PNG header holds its width and height.
foreach(size 16 24 32 48 64 128 256 512)
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/zelkora-pdf-manager.png header
         LIMIT 24 HEX)
    string(SUBSTRING ${header} 32 8 width_hex)
    math(EXPR width "0x${width_hex}")
    if(NOT width EQUAL size)
        message(FATAL_ERROR "the ${size}x${size} icon is ${width} pixels wide")
    endif()
endforeach()

find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
                ${PREFIX}/share/metainfo/it.zelkora.pdfmanager.metainfo.xml
                RESULT_VARIABLE valid OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT valid EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${report}")
endif()

# The manual page is read without a warning from the formatter, at the width and in the locale
# man uses when nothing is set: a narrow terminal's COLUMNS, or a locale the machine lacks, would
# make warnings of their own.
find_program(MAN man)
execute_process(COMMAND ${PREFIX}/bin/zelkora-pdf --help RESULT_VARIABLE helped OUTPUT_VARIABLE help)
if(NOT helped EQUAL 0)
    message(FATAL_ERROR "zelkora-pdf --help: ${helped}")
endif()
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]* " commands "${help}")
list(LENGTH commands listed_commands)
if(listed_commands LESS 10)
    message(FATAL_ERROR "zelkora-pdf --help lists no commands:\n${help}")
endif()
if(MAN)
    foreach(page zelkora-pdf-manager zelkora-pdf)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
                                ${MAN} --warnings -l ${PREFIX}/share/man/man1/${page}.1
                        RESULT_VARIABLE read OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
        if(NOT read EQUAL 0 OR NOT warnings STREQUAL "")
            message(FATAL_ERROR "man page ${page}: ${warnings}")
        endif()
    endforeach()
    # The tool's page describes every command its help lists, each at the head of its entry.
    foreach(listed ${commands})
        string(STRIP "${listed}" command)
        string(FIND "${shown}" "\n       ${command} " at)
        if(at LESS 0)
            message(FATAL_ERROR "the manual page of zelkora-pdf lacks the command ${command}")
        endif()
    endforeach()
endif()

# The completion, sourced by bash, completes a command from the tool's own list, and an option of it.
foreach(case "mer|1|merge" "me|1|merge meta" "extract --pa|2|--pages --password-file")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 typed)
    list(GET case 1 word)
    list(GET case 2 expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${PREFIX}/bin:$ENV{PATH}" bash -c
                            "source '${PREFIX}/share/bash-completion/completions/zelkora-pdf' && complete -p zelkora-pdf >/dev/null && COMP_WORDS=(zelkora-pdf ${typed}) && COMP_CWORD=${word} && _zelkora_pdf && echo \"\${COMPREPLY[*]}\""
                    RESULT_VARIABLE completed OUTPUT_VARIABLE completion ERROR_VARIABLE complaint)
    string(STRIP "${completion}" completion)
    if(NOT completed EQUAL 0 OR NOT completion STREQUAL "${expected}" OR NOT complaint STREQUAL "")
        message(FATAL_ERROR "bash completes «zelkora-pdf ${typed}» as «${completion}» ${complaint}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
