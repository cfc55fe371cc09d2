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
if(MAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
                            ${MAN} --warnings -l ${PREFIX}/share/man/man1/zelkora-pdf-manager.1
                    RESULT_VARIABLE read OUTPUT_QUIET ERROR_VARIABLE warnings)
    if(NOT read EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "man page: ${warnings}")
    endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
