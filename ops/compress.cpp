#include "ops/compress.h"

#include "engine/content_rewrite.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/file_facts.h"
#include "engine/replace_file.h"
#include "engine/save.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void fail(const QString& text) {
    throw engine::Error(text.toStdString());
}

// Replaces the contents of `path` with those of `source`.
void copy_bytes(const QString& source, const QString& path) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(QString("impossibile leggere %1: %2").arg(source, in.errorString()));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QString("impossibile scrivere %1: %2").arg(path, out.errorString()));
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            fail(QString("impossibile leggere %1: %2").arg(source, in.errorString()));
        if (out.write(bytes) != bytes.size())
            fail(QString("impossibile scrivere %1: %2").arg(path, out.errorString()));
    }
    if (!out.flush())
        fail(QString("impossibile scrivere %1: %2").arg(path, out.errorString()));
}

} // namespace

void compress_document(engine::Document& doc, const QString& source, const QString& target,
                       const engine::RewriteBudget& budget) {
    engine::ReplacementFile out(target);
    // Content MuPDF cannot rewrite, or cannot rewrite within the budget, is kept as it was.
    engine::rewrite_contents(doc, budget);
    engine::save_document(doc, out.path(), engine::SaveOptions{4, true, false, {}});
    const qint64 source_size = QFileInfo(source).size();
    if (QFileInfo(out.path()).size() >= source_size && source_size > 0 && !engine::was_repaired(doc))
        copy_bytes(source, out.path());
    out.commit();
}
