#include "app/file_copy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

bool same_file(const QString& a, const QString& b) {
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

} // namespace

void copy_file_safely(const QString& source, const QString& target) {
    if (same_file(source, target))
        fail(QString("il file scelto è il documento mostrato: scegli un altro nome (%1)").arg(target));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(QString("impossibile leggere %1: %2").arg(source, in.errorString()));

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(QString("impossibile scrivere %1: %2").arg(target, out.errorString()));

    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            fail(QString("impossibile leggere %1: %2").arg(source, in.errorString()));
        if (out.write(bytes) != bytes.size())
            fail(QString("impossibile scrivere %1: %2").arg(target, out.errorString()));
    }
    // Nothing replaces the target unless every byte was written and flushed.
    if (!out.commit())
        fail(QString("impossibile scrivere %1: %2").arg(target, out.errorString()));
}
