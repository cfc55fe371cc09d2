#include "app/error_details.h"

#include "engine/error.h"
#include "engine/error_text.h"
#include "engine/file_failure.h"

#include <filesystem>
#include <new>

namespace {

// Opening a document words its failure in full but keeps only the engine's text, so what that
// text means is read from it again.
const std::string OPEN_FAILURE = "impossibile aprire il file come PDF: ";

QString engine_details(const engine::Error& error) {
    const std::string message = error.what();
    if (error.kind() == engine::ErrorKind::Described && message.rfind(OPEN_FAILURE, 0) == 0) {
        const std::string cause = message.substr(OPEN_FAILURE.size());
        engine::Error reread(cause, engine::kind_of_engine_message(cause));
        reread.set_file(error.file());
        return engine::describe(reread);
    }
    return engine::describe(error);
}

} // namespace

QString error_details(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const engine::Error*>(&failure))
        return engine_details(*error);
    if (const auto* error = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
        const QString path = QString::fromStdU16String(error->path1().u16string());
        return QString("impossibile accedere a %1: %2 (%3)")
            .arg(path, engine::kind_text(engine::file_failure_kind(engine::FileAction::Read, error->code())),
                 QString::fromLocal8Bit(error->code().message().c_str()));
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
