#include "app/shared_routines.h"

#include "engine/error_details.h"
#include "app/prompt.h"

#include <QFileInfo>

void show_error(Prompt& prompt, QWidget* parent, const QString& title, const QString& details) {
    prompt.message(parent, MessageKind::Critical, title, QString("%1\n\nDettagli: %2").arg(title, details));
}

void show_error(Prompt& prompt, QWidget* parent, const QString& title, const std::exception& failure) {
    if (dynamic_cast<const OperationStopped*>(&failure))
        return;
    show_error(prompt, parent, title, error_details(failure));
}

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

void wipe_password(QString& password) {
    // fill() writes into this string's own buffer (detaching it first when it is shared, in which
    // case the other holder wipes its own copy).
    password.fill(QChar(u'\0'));
    password.clear();
}
