/*
 * Words a caught exception in Italian by its dynamic type: an engine error goes through
 * engine::describe, a filesystem error is rebuilt from its first path and code, and what is left
 * shows its own text.
 */
#include "engine/error_details.h"

#include "engine/error.h"
#include "engine/error_text.h"
#include "engine/file_failure.h"

#include <filesystem>
#include <new>

namespace {

QString engine_details(const engine::Error& error) {
    return engine::describe(error);
}

} // namespace

QString error_details(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const engine::Error*>(&failure))
        return engine_details(*error);
    if (const auto* error = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
        const QString path = QString::fromStdU16String(error->path1().u16string());
        // The exception does not tell reading from writing; as Read, a missing path is worded as a
        // missing file, not a missing folder.
        const engine::ErrorKind kind = engine::file_failure_kind(engine::FileAction::Read, error->code());
        const QString reason = engine::system_reason(error->code().value());
        // EACCES gives "permesso negato" both as kind and as reason, so it is said once.
        if (reason == engine::kind_text(kind))
            return QString("impossibile accedere a %1: %2").arg(path, reason);
        return QString("impossibile accedere a %1: %2 (%3)").arg(path, engine::kind_text(kind), reason);
    }
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return engine::kind_text(engine::ErrorKind::OutOfMemory);
    // The program's own failures are worded where they are raised.
    return QString::fromUtf8(failure.what());
}

void name_document(engine::Error& failure, const QString& path) {
    if (failure.file().empty())
        failure.set_file(path.toStdString());
}
