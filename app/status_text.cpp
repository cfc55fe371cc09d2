/*
 * Builds the status line from its arguments alone, showing the file name without its folder.
 */
#include "app/status_text.h"

#include <QFileInfo>

QString status_text(const QString& path, int pages, bool dirty) {
    QString text = QString("Aperto: %1 — %2 pagine").arg(QFileInfo(path).fileName()).arg(pages);
    if (dirty)
        text += " — modificato";
    return text;
}
