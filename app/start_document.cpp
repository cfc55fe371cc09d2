/*
 * Narrows the command line to one path, testing its ending before looking at the disk.
 */
#include "app/start_document.h"

#include <QFileInfo>

QString start_document(const QStringList& arguments) {
    if (arguments.size() < 2)
        return {};
    const QString& first = arguments.at(1);
    if (!first.endsWith(".pdf", Qt::CaseInsensitive) || !QFileInfo::exists(first))
        return {};
    return first;
}
