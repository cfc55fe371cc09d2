#include "engine/replace_file.h"
#include "engine/work_progress.h"

#include "engine/error.h"
#include "engine/file_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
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
        throw_file_failure(FileAction::Write, target, std::make_error_code(std::errc::is_a_directory));
    QTemporaryFile file(info.absoluteDir().filePath("." + info.fileName() + ".XXXXXX.part"));
    file.setAutoRemove(false);
    // The toolkit reports only a text; the system's reason is still in errno where it sets one.
    errno = 0;
    if (!file.open())
        throw_file_failure(FileAction::Write, target, errno, file.errorString());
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
    // Work cancelled while its last write ran on leaves the target as it was; the new file goes
    // with this object.
    WorkScope::current().check();
    std::error_code error;
    // std::filesystem::rename replaces an existing target in one step (rename(2) on POSIX,
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows).
    std::filesystem::rename(native(path_), native(target_), error);
    if (error)
        throw_file_failure(FileAction::Write, target_, error);
    committed_ = true;
}

} // namespace engine
