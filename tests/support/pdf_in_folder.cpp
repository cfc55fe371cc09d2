/*
 * Joins folder and name, has write_pdf fill that file and returns its path.
 */
#include "tests/support/pdf_in_folder.h"

#include <QDir>

QString write_pdf_in(const QString& folder, const QString& name, const QList<PageSpec>& pages) {
    const QString path = QDir(folder).filePath(name);
    write_pdf(path, pages);
    return path;
}
