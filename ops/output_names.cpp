/*
 * Builds the Italian file names for merged, extracted, single-page, compressed and protected
 * files, and counts how many of a list already exist in a folder.
 */
#include "ops/output_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

const QString MERGED_NAME = QStringLiteral("pdf_unito_zelkora.pdf");

namespace ops {

QString extract_name(int first, int last) {
    return QString("estratto_pagine_%1_%2.pdf").arg(first).arg(last);
}

QString page_file_name(int page) {
    return QString("pagina_%1.pdf").arg(page);
}

QStringList page_file_names(int first, int last) {
    QStringList names;
    names.reserve(std::max(0, last - first + 1));
    // The range is 0-based and the names 1-based: 0 to 2 gives pagina_1.pdf to pagina_3.pdf. A
    // last before first gives an empty list.
    for (int page = first; page <= last; ++page)
        names << page_file_name(page + 1);
    return names;
}

int names_taken(const QString& folder, const QStringList& names) {
    // Hidden and system entries are listed too, because they occupy a name just the same.
    const QStringList present =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QSet<QString> there(present.begin(), present.end());
    int taken = 0;
    for (const QString& name : names)
        taken += there.contains(name) ? 1 : 0;
    return taken;
}

QString compressed_name(const QString& path) {
    // Only the last extension goes: "a.b.pdf" becomes "a.b_compresso.pdf".
    return QFileInfo(path).completeBaseName() + "_compresso.pdf";
}

QString protected_name(const QString& path) {
    return QFileInfo(path).completeBaseName() + "_protetto.pdf";
}

} // namespace ops
