/*
 * Asks for the path to save a PDF under and settles its ending before anything is written, so a
 * caller stops on empty text and otherwise writes to exactly the path returned.
 */
#include "app/shared_routines.h"

#include "prompt/prompt.h"

#include <QFileInfo>

QString ask_save(Prompt& prompt, QWidget* parent, const QString& suggested) {
    QString path = prompt.save_file(parent, "Salva PDF", suggested, "PDF (*.pdf)");
    if (path.isEmpty())
        return {};
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) {
        path += ".pdf";
        // The dialog confirmed replacing the name as typed, not this one.
        if (QFileInfo::exists(path) &&
            !prompt.question(
                parent, "Salva PDF",
                QString("Il file %1 esiste già.\nVuoi sostituirlo?").arg(QFileInfo(path).fileName())))
            return {};
    }
    return path;
}
