// Writes the fuzzer's seed corpus: small valid PDFs of the kinds the program meets (page sizes,
// rotations, crop boxes, nested and lying page trees, a protected file), into the folder given.

#include "tests/support/pdf_builder.h"
#include "tests/support/raw_pdf.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool write(const QDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_seeds <folder> <kept files folder>...\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    bool ok =
        write(dir, "plain.pdf", build_pdf(pages_of(3))) &&
        write(dir, "mixed.pdf",
              build_pdf({PageSpec{612, 792}, PageSpec{842, 595, 90},
                         PageSpec{612, 792, 0, QRectF(QPointF(50, 50), QPointF(400, 500))},
                         PageSpec{200, 300, 270}, PageSpec{3000, 3000, 180}})) &&
        write(dir, "nested.pdf",
              pdf_from_objects({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
                                "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 "
                                "/MediaBox [0 0 300 200] /Rotate 90 >>",
                                blank_page(120), "<< /Type /Page /Parent 3 0 R >>", blank_page(140, 3)})) &&
        write(dir, "cycle.pdf",
              pdf_from_objects({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 >>", blank_page(110),
                                "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 2 0 R] /Count 1 >>",
                                blank_page(120, 4)}));
    // The files the test suite keeps: damaged ones and what the fuzzer found before.
    for (int a = 2; a < argc; ++a) {
        const QDir data(QString::fromLocal8Bit(argv[a]));
        for (const QString& name : data.entryList(QDir::Files)) {
            QFile in(data.filePath(name));
            ok = ok && in.open(QIODevice::ReadOnly) && write(dir, "kept_" + name, in.readAll());
        }
    }
    if (!ok) {
        std::fprintf(stderr, "make_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
