#include "app/recent_files.h"

#include "app/app_settings.h"

#include <QFileInfo>

namespace {

const QString KEY = QStringLiteral("recent_files");

void store(const QStringList& files) {
    AppSettings().setValue(KEY, files);
}

} // namespace

QStringList recent_files() {
    QStringList files = AppSettings().value(KEY).toStringList();
    files.removeAll(QString());
    return files.mid(0, RECENT_FILES_KEPT);
}

void add_recent_file(const QString& path) {
    // A path given relative to the working folder would name another file in a later run.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recent_files();
    files.removeAll(absolute);
    files.prepend(absolute);
    store(files.mid(0, RECENT_FILES_KEPT));
}

void remove_recent_file(const QString& path) {
    QStringList files = recent_files();
    files.removeAll(path);
    store(files);
}

void clear_recent_files() {
    store({});
}
