/*
 * Builds file names from page numbers or from a source's stem plus a suffix; whether a name is
 * already taken is not checked here.
 */
#include "ops/output_names.h"

#include <QFileInfo>

const QString MERGED_NAME = QStringLiteral("pdf_unito_zelkora.pdf");

QString extract_name(int first, int last) {
    return QString("estratto_pagine_%1_%2.pdf").arg(first).arg(last);
}

QString page_file_name(int page) {
    return QString("pagina_%1.pdf").arg(page);
}

QString compressed_name(const QString& path) {
    // "a.b.pdf" gives "a.b_compresso.pdf".
    return QFileInfo(path).completeBaseName() + "_compresso.pdf";
}

QString protected_name(const QString& path) {
    return QFileInfo(path).completeBaseName() + "_protetto.pdf";
}
