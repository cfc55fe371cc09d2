#include "engine/written_check.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_text.h"
#include "engine/replace_file.h"

namespace engine {

namespace {

std::function<void(const QString&)>& before_verify() {
    static std::function<void(const QString&)> hook;
    return hook;
}

[[noreturn]] void fail(const QString& why) {
    throw Error(QString("il file scritto non si riapre correttamente: %1").arg(why).toStdString());
}

} // namespace

int verify_written(const QString& path, const Secret& password) {
    if (before_verify())
        before_verify()(path);
    bool unlocked = false;
    int pages = 0;
    try {
        Document doc = Document::open(path);
        unlocked = !doc.needs_password() || doc.authenticate(password);
        if (unlocked)
            pages = doc.page_count();
    } catch (const Error& failure) {
        // The file checked is often the one beside the target that the user never sees, so the
        // sentence says what is wrong without naming it (a file system's own sentence stays whole).
        if (dynamic_cast<const FileError*>(&failure))
            fail(describe(failure));
        fail(describe(Error(failure.what(), failure.kind())));
    }
    if (!unlocked)
        fail("la password con cui è stato scritto non lo apre");
    return pages;
}

int verify_written(const ReplacementFile& out, const Secret& password) {
    // The file is read through the descriptor that wrote it: a name swapped meanwhile by someone
    // else changes nothing here, and the rename that follows refuses it.
    return verify_written(QString("/proc/self/fd/%1").arg(out.descriptor()), password);
}

void testing::set_before_verify(std::function<void(const QString& path)> hook) {
    before_verify() = std::move(hook);
}

} // namespace engine
