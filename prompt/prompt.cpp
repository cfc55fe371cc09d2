/*
 * Wraps the virtual file dialogs with a folder memory and, for opening, with files queued
 * beforehand. Each wrapper builds a key for the kind of dialog, looks up a starting folder, calls
 * the overload of its own name that takes that folder, and reports where the answer lies. The
 * memory pointer may be null: dialogs then start at home and nothing is recorded.
 */
#include "prompt/prompt.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

QString start_folder(const FolderMemory* folders, const QString& kind) {
    return folders ? folders->start(kind) : QDir::homePath();
}

void remember(FolderMemory* folders, const QString& kind, const QString& folder) {
    // An empty folder means the dialog was cancelled, so the folder remembered earlier stays.
    if (folders && !folder.isEmpty())
        folders->remember(kind, folder);
}

QString folder_of(const QString& file) {
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

} // namespace

QString Prompt::open_file(QWidget* parent, const QString& caption, const QString& filter) {
    if (!preselected_.isEmpty())
        return preselected_.takeFirst();
    // The filter is part of the key, so each filter keeps its own folder, apart from saving.
    const QString kind = "open " + filter;
    const QString path = open_file(parent, caption, filter, start_folder(dialog_folders, kind));
    remember(dialog_folders, kind, folder_of(path));
    return path;
}

QStringList Prompt::open_files(QWidget* parent, const QString& caption, const QString& filter) {
    // Hands over the whole queue and leaves it empty, so the next call shows a dialog.
    if (!preselected_.isEmpty())
        return std::exchange(preselected_, {});
    const QString kind = "open " + filter;
    const QStringList paths = open_files(parent, caption, filter, start_folder(dialog_folders, kind));
    // first() needs a non-empty list; one file's folder stands for the whole selection.
    if (!paths.isEmpty())
        remember(dialog_folders, kind, folder_of(paths.first()));
    return paths;
}

QString Prompt::save_file(QWidget* parent, const QString& caption, const QString& suggested,
                          const QString& filter) {
    const QString kind = "save " + filter;
    const QString path = save_file(parent, caption, suggested, filter, start_folder(dialog_folders, kind));
    remember(dialog_folders, kind, folder_of(path));
    return path;
}

QString Prompt::existing_folder(QWidget* parent, const QString& caption) {
    const QString kind = QStringLiteral("folder");
    const QString folder = existing_folder(parent, caption, start_folder(dialog_folders, kind));
    remember(dialog_folders, kind, folder);
    return folder;
}

QString Prompt::replace_files_text(int count) {
    return QString("La cartella contiene già %1 file con gli stessi nomi. Sostituirli?").arg(count);
}
