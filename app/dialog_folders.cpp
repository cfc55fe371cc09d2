#include "app/dialog_folders.h"

#include "app/app_settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A settings key of its own for every kind: the separators of keys, and everything else that is
// not a letter or a digit, become underscores.
QString key_of(const QString& kind) {
    QString key = kind;
    for (QChar& c : key)
        if (!c.isLetterOrNumber())
            c = u'_';
    return "dialog_folders/" + key;
}

bool is_folder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString DialogFolders::start(const QString& kind) const {
    const QString document = document_ ? document_() : QString();
    if (!document.isEmpty()) {
        // Made absolute here: a document named on the command line is kept as typed.
        const QString folder = QFileInfo(document).absolutePath();
        if (is_folder(folder))
            return folder;
    }
    const QString remembered = AppSettings().value(key_of(kind)).toString();
    if (is_folder(remembered))
        return remembered;
    return QDir::homePath();
}

void DialogFolders::remember(const QString& kind, const QString& folder) {
    if (folder.isEmpty())
        return;
    AppSettings().setValue(key_of(kind), QFileInfo(folder).absoluteFilePath());
}
