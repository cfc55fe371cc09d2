/*
 * Supplies test files: the path of a ready-made encrypted PDF, a writer for arbitrary bytes, and
 * damaged variants of a generated PDF. The variants are chosen by name, and an unknown name
 * throws, so a misspelt kind cannot pass as a tested one.
 */
#include "tests/support/fixtures.h"

#include "tests/support/raw_pdf.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

QString protected_pdf_path() {
    return QStringLiteral(ZELKORA_TEST_DATA "/protected.pdf");
}

QString write_file(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // A short write counts as a failure too, so no test runs on a partial fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write fixture " + path).toStdString());
    return path;
}

QByteArray damaged_pdf(const QString& kind, int pages) {
    const QByteArray valid = build_pdf(pages_of(pages));
    if (kind == "valid")
        return valid;
    if (kind == "bad xref offset") {
        QByteArray bytes = valid;
        // The 10 is the length of "startxref\n": all up to there is kept, and only the offset
        // after it changes.
        const qsizetype at = bytes.lastIndexOf("startxref\n") + 10;
        return bytes.left(at) + "999999\n%%EOF\n";
    }
    if (kind == "no trailer")
        return valid.left(valid.indexOf("xref\n"));
    if (kind == "truncated")
        return valid.left(valid.size() / 3);
    if (kind == "count too large") {
        QByteArray bytes = valid;
        // With 3 pages, "/Count 3" becomes "/Count 5" while the tree still lists three kids.
        return bytes.replace("/Count " + QByteArray::number(pages),
                             "/Count " + QByteArray::number(pages + 2));
    }
    if (kind == "no pages") // a tree claiming one page whose only kid is not in the file
        return pdf_from_objects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [9 0 R] /Count 1 >>"});
    if (kind == "header only")
        return valid.left(16);
    if (kind == "empty")
        return {};
    if (kind == "text")
        return "Questo non è un PDF, anche se il nome finisce in .pdf\n";
    if (kind == "binary") {
        QByteArray bytes(4096, '\0');
        // A fixed formula gives the same bytes on every run: 13, then 252, and so on.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) & 0xff);
        return bytes;
    }
    throw std::invalid_argument(kind.toStdString());
}
