#include "ops/compress.h"

#include "engine/content_rewrite.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/file_facts.h"
#include "engine/file_failure.h"
#include "engine/replace_file.h"
#include "engine/save.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

[[noreturn]] void fail(const QString& text) {
    throw engine::Error(text.toStdString());
}

// Replaces what `out` holds with the bytes of `source`, through `out`'s own descriptor: the file
// beside the target is never opened again by name, so nobody can swap that name for a link
// between the save and the copy.
void copy_bytes(const QString& source, engine::ReplacementFile& out) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(QString("impossibile leggere %1: %2").arg(source, in.errorString()));
    out.restart();
    QFile file;
    if (!file.open(out.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        fail(QString("impossibile scrivere %1: %2").arg(out.target(), file.errorString()));
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            fail(QString("impossibile leggere %1: %2").arg(source, in.errorString()));
        errno = 0;
        if (file.write(bytes) != bytes.size())
            engine::throw_file_failure(engine::FileAction::Write, out.target(), errno, file.errorString());
    }
    errno = 0;
    if (!file.flush())
        engine::throw_file_failure(engine::FileAction::Write, out.target(), errno, file.errorString());
}

} // namespace

namespace ops {

void compress_document(engine::Document& doc, const QString& source, const QString& target,
                       const engine::RewriteBudget& budget, bool pictures_as_they_are) {
    engine::ReplacementFile out(target);
    // Content MuPDF cannot rewrite, or cannot rewrite within the budget, is kept as it was.
    engine::rewrite_contents(doc, budget);
    engine::SaveOptions options{4, true, false, {}};
    options.object_streams = true;
    options.pictures_as_they_are = pictures_as_they_are;
    engine::write_document(doc, out, options);
    // A file whose bytes are damaged (MuPDF may find it only while the save reads every object), or
    // whose page tree had to be read anew, is never copied as it was: the copy would keep what
    // other readers reject.
    const bool damaged = engine::was_repaired(doc) || doc.page_tree_rewritten();
    const qint64 source_size = QFileInfo(source).size();
    if (out.size() >= source_size && source_size > 0 && !damaged)
        copy_bytes(source, out);
    out.commit();
}

} // namespace ops
