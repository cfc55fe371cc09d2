/*
 * Builds the path of each data file from the program's own folder, so the working folder it was
 * started from makes no difference.
 */
#include "app/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString BASE_DIR() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString resolved = program.canonicalPath();
    // canonicalPath is empty when the file cannot be found; the folder with links unresolved then
    // serves.
    return resolved.isEmpty() ? program.absolutePath() : resolved;
}

QString ICON_PATH() {
    return QDir(BASE_DIR()).filePath("assets/zelkora_pdf_manager.ico");
}
QString PNG_ICON_PATH() {
    return QDir(BASE_DIR()).filePath("assets/zelkora_pdf_manager.png");
}
QString RELEASE_NOTES_PATH() {
    return QDir(BASE_DIR()).filePath("NOTE_DI_RILASCIO.txt");
}
QString LICENSE_PATH() {
    return QDir(BASE_DIR()).filePath("LICENZA_D_USO.txt");
}
