#include "engine/replace_file.h"

#include "engine/error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace engine {

namespace {

std::filesystem::path native(const QString& path) {
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

} // namespace

ReplacementFile::ReplacementFile(const QString& target) : target_(target) {
    const QFileInfo info(target);
    if (info.isDir())
        throw Error(QString("impossibile scrivere %1: è una cartella").arg(target).toStdString());
    QTemporaryFile file(info.absoluteDir().filePath("." + info.fileName() + ".XXXXXX.part"));
    file.setAutoRemove(false);
    if (!file.open())
        throw Error(QString("impossibile scrivere nella cartella di %1: %2").arg(target, file.errorString())
                        .toStdString());
    path_ = file.fileName();
    // A temporary file is private to its owner; the finished file gets the permissions the
    // target already had, or those of an ordinary new file.
    file.setPermissions(info.exists() ? info.permissions()
                                      : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther);
    file.close();
}

ReplacementFile::~ReplacementFile() {
    if (!committed_ && !path_.isEmpty())
        QFile::remove(path_);
}

void ReplacementFile::commit() {
    std::error_code error;
    // std::filesystem::rename replaces an existing target in one step (rename(2) on POSIX,
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows).
    std::filesystem::rename(native(path_), native(target_), error);
    if (error)
        throw Error(QString("impossibile scrivere %1: %2")
                        .arg(target_, QString::fromLocal8Bit(error.message().c_str()))
                        .toStdString());
    committed_ = true;
}

} // namespace engine
